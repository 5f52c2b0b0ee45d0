// pliron as a whole: the first part of the input is PLIRON.INP, the rest
// (after a NUL byte) the console answers. The program ends with status 0 or
// 2 (input or file error) and never hangs. Every answer is taken as typed:
// a scan of the Miller indices, typed or from the cell, covers at most
// pliron's budget of index triples (a few seconds under the sanitizers),
// so no answer asks for a run longer than that.
#include <sstream>

#include "fuzz_support.h"
#include "pliron/pliron.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 2);
  fuzz::lay({{"PLIRON.INP", p[0]}});
  std::istringstream in(p[1]);
  std::ostringstream out, err;
  const int status = pliron::runPliron(in, out, err, fuzz::scratch());
  if (status != 0 && status != 2) __builtin_trap();
  return 0;
}
