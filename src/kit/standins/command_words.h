// The program that a variable such as $VISUAL or $PAGER names, for the
// stand-ins that hand a file to the user's own program.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace standins {

// The words of the first of `variables` that is set and not blank (a program
// and its options, "emacs -nw", split at blanks), followed by `file` as one
// argument of its own. Empty when none is set.
inline std::vector<std::string> commandWords(std::initializer_list<const char*> variables,
                                             const std::string& file) {
  std::vector<std::string> words;
  for (const char* name : variables) {
    const char* v = std::getenv(name);
    if (v == nullptr) continue;
    std::istringstream split(v);
    for (std::string w; split >> w;) words.push_back(w);
    if (!words.empty()) break;
  }
  if (!words.empty()) words.push_back(file);
  return words;
}

// Replaces this process by `words` (the program is looked up on PATH).
// Returns only when it could not be started.
inline void execWords(std::vector<std::string>& words) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
}

}  // namespace standins
