// pliron as a whole: the first part of the input is PLIRON.INP, the rest
// (after a NUL byte) the console answers. The program ends with status 0 or
// 2 (input or file error) and never hangs. Answers with a number of three or
// more digits are passed over: a typed scan range that wide asks for
// millions of planes, whose run time is the user's request, not a hang.
#include <cctype>
#include <sstream>

#include "fuzz_support.h"
#include "pliron/pliron.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 2);
  int digits = 0;
  for (unsigned char c : p[1]) {
    digits = std::isdigit(c) ? digits + 1 : 0;
    if (digits >= 3) return 0;
  }
  fuzz::lay({{"PLIRON.INP", p[0]}});
  std::istringstream in(p[1]);
  std::ostringstream out, err;
  const int status = pliron::runPliron(in, out, err, fuzz::scratch());
  if (status != 0 && status != 2) __builtin_trap();
  return 0;
}
