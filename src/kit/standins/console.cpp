// Stand-in for the console window: an interactive shell ($SHELL, else
// /bin/sh) in the current (job) folder, with the installation folder in
// front of PATH so that pliron and slabcomposer can be run there.
//
// vorfax starts the console without waiting for it, detached from its
// terminal (a shell reading the terminal beside vorfax's own menu would
// take its lines). Without a terminal the console therefore says, on
// standard error, how to do the same in a terminal of one's own: the job
// folder and the commands that run pliron and slabcomposer there.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "command_words.h"
#include "kit.h"

namespace {

void sayWhereToWork(const std::string& install) {
  char* here = ::getcwd(nullptr, 0);
  const std::string job = here != nullptr ? here : ".";
  std::free(here);
  std::cerr << "console: the terminal stays with vorfax. To run pliron and slabcomposer on"
               " this job, type in another terminal:\n"
            << "  cd " << standins::shellQuoted(job) << "\n"
            << "  export PATH=" << standins::shellQuoted(install) << ":\"$PATH\"\n"
            << "  pliron        (reads PLIRON.INP: a CELL line with the wavelength first)\n"
            << "  slabcomposer  (reads p1p.ins; \"slabcomposer VORFAX\" writes the blocks"
               " only)\n";
}

}  // namespace

int main() {
  const std::string install = kit::installFolder().string();
  if (::isatty(0) != 1) {
    sayWhereToWork(install);
    return 0;
  }
  const char* path = std::getenv("PATH");
  std::string newPath = install + (path != nullptr && *path != '\0' ? ":" + std::string(path) : "");
  ::setenv("PATH", newPath.c_str(), 1);

  const char* shell = std::getenv("SHELL");
  std::string program = shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
  char* args[] = {program.data(), nullptr};
  ::execv(args[0], args);
  return 0;
}
