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

// `word` as one word of a shell command: in single quotes, each quote in it
// closed, escaped and opened again.
inline std::string shellWord(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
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
// `environment` (shell assignments "NAME='value' ...") is added to vorfax's.
inline VorfaxProcess runVorfax(const std::string& program, const std::filesystem::path& jobDir,
                               const std::filesystem::path& exeDir,
                               const std::vector<std::string>& args, const std::string& script,
                               const std::filesystem::path& scratchDir,
                               const std::string& environment = {}) {
  const std::filesystem::path in = scratchDir / "script.txt", out = scratchDir / "out.txt";
  std::ofstream(in, std::ios::binary) << script;
  std::string cmd = "cd " + shellWord(jobDir.string()) + " && " + environment +
                    " VORFAX_HOME=" + shellWord(exeDir.string()) + " " + shellWord(program);
  for (const std::string& a : args) cmd += " " + shellWord(a);
  cmd += " < " + shellWord(in.string()) + " > " + shellWord(out.string()) + " 2>&1";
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
