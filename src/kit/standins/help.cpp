// Stand-in for the help viewer: `help [file]` shows the help text (the file
// named, else vorfax_help.txt in the installation folder) on the controlling
// terminal, through $PAGER when that is set; without a controlling terminal
// it does nothing. vorfax runs it hidden, with standard input and output on
// /dev/null, so the terminal is opened by its own name, /dev/tty.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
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

// The most of the help file shown (1 MiB): the help text is a few pages,
// and a file that never ends, such as a device, must not run on for ever.
constexpr std::size_t kMostShown = std::size_t{1} << 20;

// Copies the help text from `in` to `fd`, in pieces, at most kMostShown bytes.
void copyToTerminal(std::istream& in, int fd) {
  std::string piece(65536, '\0');
  for (std::size_t shown = 0; shown < kMostShown;) {
    in.read(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), kMostShown - shown)));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return;
    writeAll(fd, piece.substr(0, got));
    shown += got;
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
    if (in) copyToTerminal(in, tty);
    else writeAll(tty, "Vorfax help: " + file + " not found\n");
  }
  ::close(tty);
  return 0;
}
