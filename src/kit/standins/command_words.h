// The program that a variable such as $VISUAL or $PAGER names, for the
// stand-ins that hand a file to the user's own program, and the small texts
// the stand-ins print when there is nothing to hand it to.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

// The path of the first executable file called `name` in the folders of
// $PATH; empty when there is none.
inline std::string findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Replaces this process by `words` (the program is looked up on PATH).
// Returns only when it could not be started.
inline void execWords(std::vector<std::string>& words) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
}

// `path` in single quotes for a POSIX shell, so that a line printed for the
// user to type works whatever the path holds.
inline std::string shellQuoted(const std::string& path) {
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `file` as a full path from the current folder.
inline std::string fullPath(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(file, ec);
  return ec ? file : p.lexically_normal().string();
}

}  // namespace standins
