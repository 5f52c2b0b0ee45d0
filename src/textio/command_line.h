// The command lines of the suite's programs: every program answers "-h" and
// "--help" with its usage, and refuses an argument it does not take with a
// line naming it and the usage, before it touches any file.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

// Exit statuses of a usage answer.
inline constexpr int kExitUsageShown = 0;      // the usage was asked for
inline constexpr int kExitUnknownArgument = 1;  // a command line the program does not take
inline constexpr int kExitUsageLost = 2;        // the usage could not be written

// A program's usage: its name and its text, lines separated by '\n'; `eol`
// ends every line written (pliron's console lines end with CR LF).
struct Usage {
  std::string_view program;
  std::string_view text;
  std::string_view eol = "\n";
};

// "-h" or "--help".
bool isHelpOption(std::string_view arg);

// One of `args` is a help option.
bool asksForHelp(const std::vector<std::string>& args);

// The usage on `out`; returns kExitUsageShown, or kExitUsageLost when `out`
// fails.
int showUsage(const Usage& usage, std::ostream& out);

// "<program>: <why>" and the usage on `err`; returns kExitUnknownArgument.
// Control characters of `why` (of an argument it quotes) are shown as '?'.
int refuseCommandLine(const Usage& usage, std::string_view why, std::ostream& err);

// "<program>: unknown argument: <arg>" and the usage on `err`; returns
// kExitUnknownArgument.
int refuseArgument(const Usage& usage, std::string_view arg, std::ostream& err);

// The command line of a program that takes no arguments, `args` without the
// program's name: nothing when it is empty (the program runs); else the exit
// status after the usage was shown (a help option anywhere on the line) or
// the first argument was refused.
std::optional<int> answerArguments(const Usage& usage, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err);

}  // namespace textio
