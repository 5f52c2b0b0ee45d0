// Stand-in for the help viewer: `help [file]` shows the help text (the file
// named, else vorfax_help.txt in the installation folder) on the controlling
// terminal, through $PAGER when that is set; without a controlling terminal
// it does nothing. vorfax runs it hidden, with standard input and output on
// /dev/null, so the terminal is opened by its own name, /dev/tty.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>

#include "command_words.h"
#include "kit.h"

namespace {

// Writes all of `text` to `fd`.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Runs the pager `words` with the terminal as its standard input, output and
// error, and waits for it.
void runPager(std::vector<std::string>& words, int tty) {
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::dup2(tty, 2);
    standins::execWords(words);
    _exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file =
      argc > 1 ? argv[1] : (kit::installFolder() / "vorfax_help.txt").string();
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 0;

  std::vector<std::string> pager = standins::commandWords({"PAGER"}, file);
  if (!pager.empty()) {
    runPager(pager, tty);
  } else {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    else text << "Vorfax help: " << file << " not found\n";
    writeAll(tty, text.str());
  }
  ::close(tty);
  return 0;
}
