/*
 * Saves the SIGXFSZ action it replaces so that a forked child can restore it, and turns an
 * exception escaping main into a message and exit status 1.
 */
#include "program.h"

#include <csignal>
#include <exception>
#include <string>

#include "pending_file.h"

namespace textio::program {

namespace {

struct sigaction foundFileSizeAction {};
bool fileSizeActionSaved = false;

}  // namespace

void ignoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  fileSizeActionSaved = ::sigaction(SIGXFSZ, &ignore, &foundFileSizeAction) == 0;
}

bool restoreFileSizeSignal() noexcept {
  return fileSizeActionSaved && ::sigaction(SIGXFSZ, &foundFileSizeAction, nullptr) == 0;
}

int escaped(std::string_view programName, std::ostream& err) noexcept {
  // Temporaries are removed first, before any output or allocation that could throw.
  pending::removeTemporaries();
  try {
    std::string what = "unexpected error";
    try {
      // Rethrows the exception being handled to read its message; called with none active, this
      // terminates.
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    err << programName << ": " << what << '\n' << std::flush;
  } catch (...) {
    // Nothing more can be said; the status still tells.
  }
  return 1;
}

}  // namespace textio::program
