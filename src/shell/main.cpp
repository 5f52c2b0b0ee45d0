// vorfax: the menu-driven main program of the crystal-morphology suite, run
// with the console kit.
#include "console_kit.h"
#include "end_signals.h"
#include "resources.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  kit::endsignals::install();
  static kit::ConsoleKit kit(resources::all(), argc, argv);
  static shell::Vorfax vx(kit);
  try {
    return shell::VORFAX(vx);
  } catch (const textio::FileError& e) {
    shell::fatalFileError(vx, e);
    return 1;
  }
}
