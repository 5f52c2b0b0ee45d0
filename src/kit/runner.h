// The program runner under the console kit's IOsCommand and IOsExecute:
// outside programs started from an argument vector, never through a shell.
#pragma once

#include <filesystem>
#include <string>

#include "kit.h"

namespace kit {

struct RunResult {
  bool started = false;  // false: the program could not be started
  int status = 0;        // exit status when awaited (128 + signal when killed)
  std::string error;     // why it could not be started
  std::string errors;    // CommandKeepErrors: the start of its standard error
};

// Runs argv[0] with the arguments argv (no shell, no PATH search: argv[0] is
// a path) in `folder` (empty: the current folder). `flags` as IOsCommand.
// Hidden: stdin, stdout and stderr are /dev/null; with CommandKeepErrors
// (and CommandWait) stderr goes to a pipe that is read while the program
// runs: its first Kit::kCommandErrorRoom bytes come back in `errors`, the
// rest is read and dropped. Visible: stdout and stderr
// are inherited; stdin is inherited when it is a terminal and the program is
// awaited, else /dev/null (a script's input is never handed to a child).
// Not awaited: the program runs detached in a session of its own and is
// reaped without waiting for it.
RunResult runProgram(const Argv& argv, int flags, const std::filesystem::path& folder = {});

// Replaces this process by argv[0] (stdout and stderr flushed first; files
// other than 0, 1, 2 closed). Returns only when that failed, with the reason.
std::string execProgram(const Argv& argv);

}  // namespace kit
