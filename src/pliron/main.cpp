// pliron: the console program. It takes no arguments: -h or --help shows
// its usage, any other argument is refused with it.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "end_signals.h"
#include "pliron.h"
#include "program.h"

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  // SIGINT, SIGTERM and SIGHUP remove a list file not yet complete: the
  // earlier PLIRON.LST stays.
  kit::endsignals::install();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status = textio::answerArguments(pliron::kUsage, args, std::cout, std::cerr)) {
    return *status;
  }
  return pliron::runPliron(std::cin, std::cout, std::cerr);
} catch (...) {
  return textio::program::escaped("pliron", std::cerr);
}
