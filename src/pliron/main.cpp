// pliron: the console program. It takes no arguments: -h or --help shows
// its usage, any other argument is refused with it.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "end_signals.h"
#include "pliron.h"
#include "program.h"

namespace {

// A console that is gone (a pipe whose reader has ended) ends pliron as the
// ending signals do: SIGPIPE removes a list file not yet complete. Where
// pliron was started with SIGPIPE ignored, the write error is reported at
// the end instead.
void endWhenTheConsoleIsGone() {
  struct sigaction found {};
  if (::sigaction(SIGPIPE, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) return;
  struct sigaction end {};
  end.sa_handler = [](int signal) { kit::endsignals::endNow(signal); };
  sigemptyset(&end.sa_mask);
  ::sigaction(SIGPIPE, &end, nullptr);
}

}  // namespace

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  // SIGINT, SIGTERM and SIGHUP remove a list file not yet complete: the
  // earlier PLIRON.LST stays.
  kit::endsignals::install();
  endWhenTheConsoleIsGone();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status = textio::answerArguments(pliron::kUsage, args, std::cout, std::cerr)) {
    return *status;
  }
  return pliron::runPliron(std::cin, std::cout, std::cerr);
} catch (...) {
  return textio::program::escaped("pliron", std::cerr);
}
