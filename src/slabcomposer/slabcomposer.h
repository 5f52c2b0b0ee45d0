// slabcomposer: turns the packed unit cell p1p.ins into the near-cubic block,
// the three face blocks and, in the full mode, the (110), (101), (011) and
// (111) layer files. It asks nothing; its progress goes to the console.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_set.h"

namespace slabcomposer {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;    // an input that cannot be sized or held, an unknown
                                   // argument, another run at work in the folder
constexpr int kExitFileError = 2;  // a missing or unreadable file

// The command line: no arguments for the full mode, the word VORFAX for the
// reduced mode (isReducedMode), "-h" or "--help" for this usage (status 0);
// any other argument is refused with it (status 1), and nothing is written.
extern const textio::Usage kUsage;

// One run in folder `dir` with the program's arguments (without the program
// name). Console lines go to `out`, error messages to `err`; returns the exit
// status. The files of the run replace the earlier ones only once all of
// them are written: a run that stops early leaves every earlier file. First
// the run puts back the earlier files of a run that was killed while it
// replaced them, with a console line, and removes what such runs left
// (file_set.h). `rename` puts each file in place.
int run(const std::vector<std::string>& args, const std::filesystem::path& dir,
        std::ostream& out, std::ostream& err,
        const kit::fileset::Rename& rename = kit::fileset::systemRename);

}  // namespace slabcomposer
