// Stand-in for the console window: an interactive shell ($SHELL, else
// /bin/sh) in the current (job) folder, with the installation folder in
// front of PATH so that pliron and slabcomposer can be run there. Without
// a terminal it only says where to go, on standard error, and returns.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "kit.h"

int main() {
  const std::string install = kit::installFolder().string();
  if (::isatty(0) != 1) {
    char* here = ::getcwd(nullptr, 0);
    std::cerr << "console: no terminal attached; job folder " << (here ? here : "?")
              << ", programs in " << install << '\n';
    std::free(here);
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
