// The free-form and fixed-column readers on any text: a read either gives
// values or ends in End/Bad, never hangs, and neither reads outside the text
// it is given. The texts lie in heap blocks of exactly their size, so that
// AddressSanitizer sees a read one byte past the end (a std::string's spare
// capacity and closing NUL would hide it).
#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>

#include "fuzz_support.h"
#include "textio.h"

namespace {

// A copy of a text in a heap block of exactly its length.
class ExactText {
 public:
  explicit ExactText(std::string_view text)
      : bytes_(new char[text.size()]), size_(text.size()) {
    std::copy(text.begin(), text.end(), bytes_.get());
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

}  // namespace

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

  // Free-form from one text, the whole input and each of its lines.
  const ExactText whole(input);
  (void)textio::readFree(whole.view(), {&i1, &r1, &i2, &r2, &r3});

  // Fixed columns: every line under a few field positions and widths.
  std::istringstream in2(input);
  textio::LineReader lines2(in2);
  for (std::string read; lines2.next(read);) {
    const ExactText exact(read);
    const std::string_view line = exact.view();
    (void)textio::readFree(line, {&r1, &i1, &r2});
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
