// The start-up's structure file <job>.INS, and the P4P cell (the start-up's
// and the P4P command's) with the command's face lines: each read either succeeds or ends in the
// fatal file error naming the file.
#include <sstream>

#include "fuzz_support.h"
#include "shell/p4p_crystal.h"
#include "shell/structure_file.h"
#include "textio.h"

namespace {
// Runs a read of the file `name`; its fatal file error must name the file.
template <typename F> void guarded(const char* name, F&& read) {
  try {
    read();
  } catch (const textio::FileError& e) {
    if (!fuzz::namesFile(e, name)) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  guarded("job.INS", [&] {
    std::istringstream in(input);
    (void)shell::readStructureHeader(in, "job.INS");
  });
  guarded("crystal.p4p", [&] {
    std::istringstream in(input);
    if (shell::readP4pCell(in, "crystal.p4p", 0)) {
      std::ostringstream out;
      (void)shell::writeFaceFile(in, "crystal.p4p", out);
    }
  });
  return 0;
}
