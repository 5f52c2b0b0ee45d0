// What every program of the suite does at its start and when an exception
// reaches its main.
#pragma once

#include <ostream>
#include <string_view>

namespace textio::program {

// SIGXFSZ ignored: a write beyond the file-size limit (ulimit -f) then fails
// with EFBIG and is reported as the write error it is, naming the file,
// instead of killing the program with a temporary left behind. Call first
// thing in main.
void ignoreFileSizeSignal();

// In a forked child before exec: SIGXFSZ as the program found it, so that
// the programs it runs get the usual action; false when
// ignoreFileSizeSignal() had not changed it. Async-signal-safe.
bool restoreFileSizeSignal() noexcept;

// For main's catch-all (call inside `catch (...)`): names the exception on
// `err` after the program's name, removes the pending temporaries and
// gives the exit status, 1.
int escaped(std::string_view programName, std::ostream& err) noexcept;

}  // namespace textio::program
