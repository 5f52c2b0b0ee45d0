/*
 * Turns a program's arguments into a usage answer: a help option anywhere on the line wins and
 * writes the usage to `out`, while any other argument writes a refusal line and the usage to
 * `err`; every line ends with the usage's own `eol`.
 */
#include "command_line.h"

#include "textio.h"

namespace textio {

namespace {

// Each '\n'-separated piece is written followed by `eol`, so "a\nb" and "a\nb\n" both come out as
// two lines, with no empty third line.
void writeLines(std::string_view text, std::string_view eol, std::ostream& os) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    os << text.substr(0, end) << eol;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  os.flush();
}

}  // namespace

bool isHelpOption(std::string_view arg) { return arg == "-h" || arg == "--help"; }

bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (isHelpOption(a)) return true;
  }
  return false;
}

int showUsage(const Usage& usage, std::ostream& out) {
  writeLines(usage.text, usage.eol, out);
  // The stream is checked after writeLines has flushed it, so a failure on any line yields
  // kExitUsageLost.
  return out ? kExitUsageShown : kExitUsageLost;
}

int refuseCommandLine(const Usage& usage, std::string_view why, std::ostream& err) {
  err << usage.program << ": " << fmt::printable(why) << usage.eol;
  writeLines(usage.text, usage.eol, err);
  return kExitUnknownArgument;
}

int refuseArgument(const Usage& usage, std::string_view arg, std::ostream& err) {
  return refuseCommandLine(usage, "unknown argument: " + std::string(arg), err);
}

std::optional<int> answerArguments(const Usage& usage, const std::vector<std::string>& args,
                                   std::ostream& out, std::ostream& err) {
  if (args.empty()) return std::nullopt;
  // Help is looked for before refusing, so "x -h" shows the usage with status 0.
  if (asksForHelp(args)) return showUsage(usage, out);
  return refuseArgument(usage, args.front(), err);
}

}  // namespace textio
