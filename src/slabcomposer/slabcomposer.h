// slabcomposer: turns the packed unit cell p1p.ins into the near-cubic block,
// the three face blocks and, in the full mode, the (110), (101), (011) and
// (111) layer files. It asks nothing; its progress goes to the console.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace slabcomposer {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;    // an input that cannot be sized or held
constexpr int kExitFileError = 2;  // a missing or unreadable file

// One run in folder `dir` with the program's arguments (without the program
// name). Console lines go to `out`, error messages to `err`; returns the exit
// status.
int run(const std::vector<std::string>& args, const std::filesystem::path& dir,
        std::ostream& out, std::ostream& err);

}  // namespace slabcomposer
