// The real vorfax as a running child process: its standard input a pipe
// the test writes to line by line, its standard output and error a pipe the
// test reads, so that a test can act (send a signal) while vorfax waits.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// The exit status of a VorfaxChild started with ordinary rights that could
// not give up the superuser's power over file permissions.
inline constexpr int kNoOrdinaryRights = 97;

class VorfaxChild {
 public:
  // Starts `program` in `jobDir` with VORFAX_HOME=`exeDir` and `args`. The
  // three ending signals and SIGXFSZ start with their default action
  // whatever the test runner left; `fileSizeLimit` (bytes) stands for a full
  // disk (vorfax itself keeps SIGXFSZ from ending it). With
  // `ordinaryRights`, vorfax runs as an ordinary user would as to file
  // permissions, even when the tests run as the superuser: the capabilities
  // that override them leave its bounding set, so that the exec does not
  // give them back; status kNoOrdinaryRights when they cannot be dropped.
  VorfaxChild(const std::string& program, const std::filesystem::path& jobDir,
              const std::filesystem::path& exeDir, const std::vector<std::string>& args,
              rlim_t fileSizeLimit = RLIM_INFINITY, bool ordinaryRights = false) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::string home = "VORFAX_HOME=" + exeDir.string();
    std::vector<char*> envp{home.data()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "VORFAX_HOME=", 12) != 0) envp.push_back(*e);
    }
    envp.push_back(nullptr);
    const std::string folder = jobDir.string();

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (fileSizeLimit != RLIM_INFINITY) {
        const rlimit r{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      if (ordinaryRights && ::geteuid() == 0) {
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
          if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) ::_exit(kNoOrdinaryRights);
        }
      }
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Input sent after vorfax has ended must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    input_ = in[1];
    output_ = out[0];
  }

  ~VorfaxChild() {
    if (running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {input_, output_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  VorfaxChild(const VorfaxChild&) = delete;
  VorfaxChild& operator=(const VorfaxChild&) = delete;

  pid_t pid() const { return pid_; }

  // Writes `line` and a line end to vorfax's input.
  void send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      closeInput();
    }
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }

  // Reads the output until it holds `part` (true) or `seconds` have passed
  // or the output ended (false).
  bool waitForOutput(const std::string& part, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (out.find(part) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || output_ < 0) return false;
      readSome(100);
    }
    return true;
  }

  void signal(int sig) { ::kill(pid_, sig); }

  // Waits (at most `seconds`) until vorfax has ended and its output is
  // read; false when it is still running.
  bool finish(int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (running()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (!readSome(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (readSome(0)) {
    }
    return true;
  }

  // After finish(): the exit status, or -1 when vorfax was ended by a signal
  // (then `killedBy` names it).
  int status = -1;
  int killedBy = 0;
  std::string out;

 private:
  bool running() {
    if (pid_ <= 0 || reaped_) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) != pid_) return true;
    reaped_ = true;
    if (WIFEXITED(st)) status = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) killedBy = WTERMSIG(st);
    return false;
  }

  // Reads what is there within `ms` milliseconds; false when nothing came.
  bool readSome(int ms) {
    if (output_ < 0) return false;
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(output_);
      output_ = -1;
      return false;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int input_ = -1;
  int output_ = -1;
};
