// The free-form and fixed-column readers on any text: a read either gives
// values or ends in End/Bad, never hangs, and the fixed fields never read
// outside the line.
#include <sstream>

#include "fuzz_support.h"
#include "textio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);

  // Free-form: reads of mixed targets until the input ends or goes bad.
  std::istringstream in(input);
  textio::LineReader lines(in, 80);
  textio::FreeReader reader(lines);
  int i1 = 0, i2 = 0;
  float r1 = 0.0f, r2 = 0.0f, r3 = 0.0f;
  for (int round = 0; round < 64; ++round) {
    const textio::ReadStatus st = (round % 3 == 0) ? reader.read({&i1, &r1, &i2})
                                  : (round % 3 == 1) ? reader.read({&r1, &r2, &r3})
                                                     : reader.read({});
    if (st == textio::ReadStatus::End) break;
    if (st == textio::ReadStatus::Bad && reader.error().empty()) __builtin_trap();
  }

  // Fixed columns: every line under a few field positions and widths.
  std::istringstream in2(input);
  textio::LineReader lines2(in2);
  std::string line;
  while (lines2.next(line)) {
    int iv = 0;
    float rv = 0.0f;
    for (int col : {1, 5, 10, 70, 200}) {
      for (int width : {1, 4, 7, 20}) {
        (void)textio::fixed::field(line, col, width);
        (void)textio::fixed::readInt(line, col, width, iv);
        (void)textio::fixed::readReal(line, col, width, rv);
        (void)textio::fixed::readReal(line, col, width, 4, rv);
      }
    }
  }
  return 0;
}
