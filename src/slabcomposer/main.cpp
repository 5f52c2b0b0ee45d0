// slabcomposer: run it in the job folder, without arguments for the full mode
// or with the word VORFAX for the reduced mode; -h or --help shows the usage.
#include <iostream>
#include <string>
#include <vector>

#include "end_signals.h"
#include "slabcomposer.h"
#include "program.h"

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  // SIGINT, SIGTERM and SIGHUP remove the temporaries of the files not yet
  // in place: the earlier blocks and layers stay.
  kit::endsignals::install();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return slabcomposer::run(args, ".", std::cout, std::cerr);
} catch (...) {
  return textio::program::escaped("slabcomposer", std::cerr);
}
