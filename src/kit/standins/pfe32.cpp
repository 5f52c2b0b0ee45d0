// Stand-in for the text editor: `pfe32 <file>`. With a person's terminal
// attached it runs $VISUAL (else $EDITOR) on the file, else Debian's
// `sensible-editor`, else `editor`, whichever is found first on PATH (no
// shell is involved). The editor variable may hold options ("emacs -nw");
// they are split at blanks, and the file name is passed as one argument of
// its own. When no editor is found, or the one named cannot be started, it
// says on the terminal which file it would have opened and how to set an
// editor. Without a terminal it returns at once. Always exit 0: vorfax goes
// on either way.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "command_words.h"

namespace {

// The user's editor for `file`: the editor variables first, then Debian's
// choosers of an editor. Empty when there is none.
std::vector<std::string> editorFor(const std::string& file) {
  std::vector<std::string> words = standins::commandWords({"VISUAL", "EDITOR"}, file);
  if (!words.empty()) return words;
  for (const char* chooser : {"sensible-editor", "editor"}) {
    const std::string path = standins::findOnPath(chooser);
    if (!path.empty()) return {path, file};
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  const std::string file = argv[1];
  // A script's run (no terminal) stays as quiet as it always was.
  if (::isatty(0) != 1 || ::isatty(1) != 1) return 0;
  std::vector<std::string> words = editorFor(file);
  if (words.empty()) {
    std::cerr << "pfe32: no editor found to open " << standins::fullPath(file)
              << "\n  set one, for example: export EDITOR=nano (or VISUAL), "
                 "then start vorfax again\n";
    return 0;
  }
  standins::execWords(words);
  std::cerr << "pfe32: cannot start " << words.front() << ": " << std::strerror(errno)
            << "; " << standins::fullPath(file) << " is not opened\n";
  return 0;
}
