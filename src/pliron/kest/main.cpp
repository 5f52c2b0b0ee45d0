// kest: BFDH face list for vorfax from PLIRON.INP in the current folder. It
// takes no arguments: -h or --help shows its usage, any other argument is
// refused with it.
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "end_signals.h"
#include "kest_input.h"
#include "program.h"

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  // SIGINT, SIGTERM and SIGHUP remove a list not yet complete: the earlier
  // pli_face.lst stays, and no temporary is left beside it.
  kit::endsignals::install();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status = textio::answerArguments(kest::kUsage, args, std::cout, std::cerr)) {
    return *status;
  }
  return kest::runKest(".", std::cerr);
} catch (...) {
  return textio::program::escaped("kest", std::cerr);
}
