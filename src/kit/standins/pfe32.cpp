// Stand-in for the text editor: `pfe32 <file>` runs $VISUAL (else $EDITOR)
// on the file when one is set and a person's terminal is attached;
// otherwise it returns at once. The editor variable may hold options
// ("emacs -nw"); they are split at blanks, and the file name is passed as
// one argument of its own.
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string editorCommand() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || ::isatty(0) != 1 || ::isatty(1) != 1) return 0;
  std::string editor = editorCommand();
  if (editor.empty()) return 0;

  std::vector<std::string> words;
  std::istringstream split(editor);
  for (std::string w; split >> w;) words.push_back(w);
  if (words.empty()) return 0;
  words.push_back(argv[1]);

  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  return 0;  // no editor to run: nothing is shown, as for a missing editor
}
