// vorfax: the menu-driven main program of the crystal-morphology suite, run
// with the console kit.
#include <cstdlib>
#include <exception>

#include "console_kit.h"
#include "end_signals.h"
#include "pending_file.h"
#include "resources.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  kit::endsignals::install();
  // An end on an unexpected exception leaves no temporary behind either.
  std::set_terminate([] {
    textio::pending::removeTemporaries();
    std::abort();
  });
  static kit::ConsoleKit kit(resources::all(), argc, argv);
  static shell::Vorfax vx(kit);
  try {
    return shell::VORFAX(vx);
  } catch (const textio::FileError& e) {
    shell::fatalFileError(vx, e);
    return 1;
  }
}
