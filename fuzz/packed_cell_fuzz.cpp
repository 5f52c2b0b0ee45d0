// slabcomposer on a packed cell: the first part of the input is p1p.ins, the
// second (after a NUL byte) the command line, one argument a line ("VORFAX"
// for the reduced mode, nothing for the full mode). The re-read rules of the
// block files are tried on p1p.ins itself; then the whole program runs: the
// block builder and, in the full mode, the layer extraction, which reads the
// blocks just written back. A read either gives a structure or ends in the
// file error naming the file; the program ends with one of its own statuses
// (0 done, 1 refused input, 2 file error), never crashes or hangs.
#include <sstream>

#include "fuzz_support.h"
#include "slabcomposer/slabcomposer.h"
#include "slabcomposer/structure_reader.h"
#include "textio.h"

namespace {

std::vector<std::string> commandLine(const std::string& text) {
  std::vector<std::string> args;
  std::istringstream in(text);
  for (std::string arg; std::getline(in, arg);) args.push_back(arg);
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 2);
  fuzz::lay({{"p1p.ins", p[0]}});
  for (const auto* rules : {&slabcomposer::kPackedCellRules, &slabcomposer::kRereadRules}) {
    try {
      (void)slabcomposer::readStructure("p1p.ins", fuzz::scratch(), *rules);
    } catch (const textio::FileError&) {
    }
  }
  std::ostringstream out, err;
  const int status = slabcomposer::run(commandLine(p[1]), fuzz::scratch(), out, err);
  if (status != slabcomposer::kExitOk && status != slabcomposer::kExitRefused &&
      status != slabcomposer::kExitFileError) {
    __builtin_trap();
  }
  // Every refusal and file error says why.
  if (status != slabcomposer::kExitOk && err.str().empty()) __builtin_trap();
  return 0;
}
