// The real vorfax with the console kit, run as a child process for the
// scripted-run tests: test doubles of the outside programs that record their
// calls, and one run with a script of menu commands as standard input.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct VorfaxProcess {
  int status = -1;  // exit status; -1 when vorfax did not exit normally
  std::string out;  // standard output and standard error together
};

// Whether `text` holds `part`.
inline bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Writes the executable test double `exeDir/name`: it appends a line
// "<name> [arg] [arg]..." to `callsFile`, then runs the shell text `body` in
// its current folder.
inline void writeRecordingDouble(const std::filesystem::path& exeDir, const std::string& name,
                                 const std::filesystem::path& callsFile, const std::string& body) {
  const std::filesystem::path file = exeDir / name;
  std::filesystem::create_directories(exeDir);
  std::ofstream(file, std::ios::binary)
      << "#!/bin/sh\n"
         "{ printf '%s' '"
      << name << "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; echo; } >> '"
      << callsFile.string() << "'\n"
      << body;
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

// Runs the vorfax executable `program` in `jobDir` with VORFAX_HOME=`exeDir`
// and the arguments `args`; `script` is its standard input. The script and
// the output pass through script.txt and out.txt in `scratchDir`.
inline VorfaxProcess runVorfax(const std::string& program, const std::filesystem::path& jobDir,
                               const std::filesystem::path& exeDir,
                               const std::vector<std::string>& args, const std::string& script,
                               const std::filesystem::path& scratchDir) {
  const std::filesystem::path in = scratchDir / "script.txt", out = scratchDir / "out.txt";
  std::ofstream(in, std::ios::binary) << script;
  std::string cmd = "cd '" + jobDir.string() + "' && VORFAX_HOME='" + exeDir.string() + "' '" +
                    program + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " < '" + in.string() + "' > '" + out.string() + "' 2>&1";
  VorfaxProcess r;
  const int st = std::system(cmd.c_str());
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream result(out, std::ios::binary);
  std::ostringstream text;
  text << result.rdbuf();
  r.out = text.str();
  return r;
}

// Whether `done` becomes true within ten seconds (checked every 10 ms).
inline bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// The vorfax executable `program` kept running in `jobDir` with
// VORFAX_HOME=`exeDir`: its standard input is a pipe that the test writes
// menu commands into while it runs, its standard output and error are
// collected. `fileSizeLimit` bounds the files it writes (RLIMIT_FSIZE, with
// SIGXFSZ ignored so that a write beyond it fails with EFBIG).
class LiveVorfax {
 public:
  LiveVorfax(const std::string& program, const std::filesystem::path& jobDir,
             const std::filesystem::path& exeDir, const std::vector<std::string>& args,
             rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::signal(SIGPIPE, SIG_IGN);  // a vorfax that ended must not end the test
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env{"VORFAX_HOME=" + exeDir.string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("VORFAX_HOME=", 0) != 0) env.emplace_back(*e);
    }
    std::vector<char*> argv = pointers(words), envp = pointers(env);
    const std::string folder = jobDir.string();
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const rlimit size{fileSizeLimit, fileSizeLimit};
      if (fileSizeLimit != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &size);
      }
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      ::dup2(input[0], 0);
      ::dup2(output[1], 1);
      ::dup2(output[1], 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    in_ = input[1];
    const int from = output[0];
    reader_ = std::thread([this, from] {
      char piece[4096];
      for (ssize_t n; (n = ::read(from, piece, sizeof piece)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        const std::lock_guard<std::mutex> hold(mutex_);
        out_.append(piece, static_cast<std::size_t>(n));
      }
      ::close(from);
    });
  }
  ~LiveVorfax() { finish(); }
  LiveVorfax(const LiveVorfax&) = delete;
  LiveVorfax& operator=(const LiveVorfax&) = delete;

  // Writes `text` to vorfax's standard input.
  void send(const std::string& text) {
    for (std::size_t done = 0; in_ >= 0 && done < text.size();) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Everything vorfax has written so far.
  std::string output() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return out_;
  }

  // Kills vorfax outright (SIGKILL), as a crash would end it.
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  // Ends the input (the window's close request), waits for vorfax and
  // gives its exit status; -1 when it did not exit by itself.
  int finish() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (pid_ > 0) {
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
    return status_;
  }

 private:
  static std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int status_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string out_;
};
