// pliron: the program as a function over its streams.
#pragma once

#include <filesystem>
#include <iosfwd>

#include "command_line.h"

namespace pliron {

// Runs the program: banner, cell input, main menu until the exit choice.
// `in` holds the answers, `out` is the console, `err` receives the message
// of an input or file error; PLIRON.INP and PLIRON.LST are in `folder`.
// Returns the exit status: 0 after the exit choice, 2 after an input or
// file error, a list file that could not be written whole, or a console
// that could not be written. A list file left open by an error never
// replaces the earlier PLIRON.LST.
int runPliron(std::istream& in, std::ostream& out, std::ostream& err,
              const std::filesystem::path& folder = ".");

// The usage that -h and --help show and that an argument, which pliron does
// not take, is refused with. Its lines end with CR LF, as every console line
// of pliron does.
extern const textio::Usage kUsage;

}  // namespace pliron
