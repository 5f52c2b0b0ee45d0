// vorfax: the menu-driven main program of the crystal-morphology suite, run
// with the console kit. -h or --help shows the usage and does nothing else;
// a start without arguments shows it on standard error before it asks for
// the job file; a job name without the launcher digit is refused with it.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "console_kit.h"
#include "end_signals.h"
#include "kit/kit.h"
#include "pending_file.h"
#include "program.h"
#include "resources.h"
#include "shell/startup.h"

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string usage = shell::usageText(kit::installFolder());
  if (textio::asksForHelp(args)) return textio::showUsage({"vorfax", usage}, std::cout);
  if (args.empty()) textio::showUsage({"vorfax", usage}, std::cerr);
  // A job name without its launcher digit names no job folder: the usage
  // says what is missing, before anything is touched.
  if (args.size() == 1) {
    return textio::refuseCommandLine(
        {"vorfax", usage}, "no launcher digit after the job name '" + args[0] + "'", std::cerr);
  }
  kit::endsignals::install();
  // An end on an unexpected exception leaves no temporary behind either.
  std::set_terminate([] {
    textio::pending::removeTemporaries();
    kit::endsignals::removeScratchFiles();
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
} catch (...) {
  // Whatever else escapes ends the run as a fatal error does: named on
  // standard error, temporaries and scratch files removed, status 1.
  kit::endsignals::removeScratchFiles();
  return textio::program::escaped("vorfax", std::cerr);
}
