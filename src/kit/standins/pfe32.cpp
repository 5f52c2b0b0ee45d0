// Stand-in for the text editor: `pfe32 <file>` runs $VISUAL (else $EDITOR)
// on the file when one is set and a person's terminal is attached;
// otherwise it returns at once. The editor variable may hold options
// ("emacs -nw"); they are split at blanks, and the file name is passed as
// one argument of its own.
#include <unistd.h>

#include "command_words.h"

int main(int argc, char** argv) {
  if (argc < 2 || ::isatty(0) != 1 || ::isatty(1) != 1) return 0;
  std::vector<std::string> words = standins::commandWords({"VISUAL", "EDITOR"}, argv[1]);
  if (words.empty()) return 0;
  standins::execWords(words);
  return 0;  // no editor to run: nothing is shown, as for a missing editor
}
