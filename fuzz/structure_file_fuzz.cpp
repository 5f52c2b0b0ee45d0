// The start-up's structure file <job>.INS and P4P cell, and the P4P
// command's cell and face lines: each read either succeeds or ends in the
// fatal file error naming the file.
#include <sstream>

#include "fuzz_support.h"
#include "shell/p4p_crystal.h"
#include "shell/structure_file.h"
#include "textio.h"

namespace {
template <typename F> void guarded(F&& read) {
  try {
    read();
  } catch (const textio::FileError&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = fuzz::text(data, size);
  guarded([&] {
    std::istringstream in(input);
    (void)shell::readStructureHeader(in, "job.INS");
  });
  guarded([&] {
    std::istringstream in(input);
    (void)shell::readP4pCell(in, "job.p4p");
  });
  guarded([&] {
    std::istringstream in(input);
    if (shell::readP4pCellLine(in, "crystal.p4p")) {
      std::ostringstream out;
      (void)shell::writeFaceFile(in, "crystal.p4p", out);
    }
  });
  return 0;
}
