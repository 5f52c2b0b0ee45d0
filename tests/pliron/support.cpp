/*
 * Provides the fixtures for the pliron tests. TempDir makes a unique folder with mkdtemp and
 * deletes it, with everything in it, when it is destroyed. runInProcess drives runPliron over
 * string streams, while runProgram forks a binary whose standard streams are files in the test
 * folder; both fill a RunResult with the status and the captured text. The line, banner, menu and
 * header builders give the exact CR LF texts that the tests compare against. runProgram writes and
 * then removes .answers, .stdout and .stderr in the folder, so those names are not free for tests
 * to use.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "pliron.h"

namespace pliron::test {

namespace {
// Reads the whole file as raw bytes, so CR LF pairs survive; a file that cannot be opened yields
// an empty string rather than an exception.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

// mkdtemp rewrites the six X's in place, so the pattern must be a mutable std::string; a failure
// throws, so no TempDir exists without its folder.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pliron-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing when the folder is already gone or
// cannot be fully removed.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Binary mode writes "\r\n" unchanged, so input files such as PLIRON.INP get exactly the bytes
// given.
void TempDir::write(std::string_view name, std::string_view text) const {
  std::ofstream f(path_ / name, std::ios::binary);
  f << text;
}

std::string TempDir::read(std::string_view name) const { return slurp(path_ / name); }

bool TempDir::exists(std::string_view name) const {
  return std::filesystem::exists(path_ / name);
}

// For example "a\nb" becomes "a\r\nb"; a "\r\n" already present would become "\r\r\n", so callers
// pass bare LF text.
std::string crlf(std::string_view text) {
  std::string result;
  for (char ch : text) {
    if (ch == '\n') result += '\r';
    result += ch;
  }
  return result;
}

// The status is runPliron's return value, not a process exit code, and peakKiB stays 0.
RunResult runInProcess(const std::filesystem::path& folder, std::string_view answers) {
  std::istringstream in{std::string(answers)};
  std::ostringstream out, err;
  RunResult r;
  r.status = runPliron(in, out, err, folder);
  r.out = out.str();
  r.err = err.str();
  return r;
}

namespace {
// Runs in the forked child, hence _exit; 126 marks a limit that could not be set, apart from 127
// for setup failures. A limit of 0 sets neither bound.
void limitChild(std::size_t memoryLimit) {
  if (memoryLimit == 0) return;
#ifndef __SANITIZE_ADDRESS__
  const rlimit space{memoryLimit, memoryLimit};
  if (setrlimit(RLIMIT_AS, &space) != 0) _exit(126);
#endif
  const rlimit time{30, 30};
  if (setrlimit(RLIMIT_CPU, &time) != 0) _exit(126);
}
}  // namespace

// Answers go through a regular file rather than a pipe, so the child reads end of input once they
// run out and cannot block; argv[0] is the bare file name, and the const_casts only satisfy
// execv's char* signature.
RunResult runProgram(const std::filesystem::path& exe, const std::filesystem::path& folder,
                     std::string_view answers, const std::vector<std::string>& args,
                     std::size_t memoryLimit) {
  const std::filesystem::path inFile = folder / ".answers";
  const std::filesystem::path outFile = folder / ".stdout";
  const std::filesystem::path errFile = folder / ".stderr";
  {
    std::ofstream f(inFile, std::ios::binary);
    f << answers;
  }
  const std::string name = exe.filename().string();
  std::vector<char*> argv{const_cast<char*>(name.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Any failure to change folder or open the three files ends the child with 127, which the
    // caller sees as the status.
    if (chdir(folder.c_str()) != 0) _exit(127);
    int in = open(inFile.c_str(), O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    limitChild(memoryLimit);
    // execv returns only on failure, which then also reports 127.
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  // On Linux, ru_maxrss is in kilobytes, which is what peakKiB records.
  wait4(pid, &wstatus, 0, &usage);
  RunResult r;
  // A child ended by a signal, such as one raised by the processor-time limit, has no exit code
  // and is reported as -1.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.peakKiB = usage.ru_maxrss;
  r.out = slurp(outFile);
  r.err = slurp(errFile);
  // The scratch files are removed only after both outputs have been read back.
  std::filesystem::remove(inFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
  return r;
}

RunResult runBinary(const std::filesystem::path& folder, std::string_view answers) {
  return runProgram(PLIRON_EXE, folder, answers);
}

// For example, line("x") gives " x\r\n", matching the leading blank the program prints before each
// prompt.
std::string line(std::string_view text) { return " " + std::string(text) + "\r\n"; }

// The second line is 21 blanks followed by CR LF.
std::string banner() {
  return line("     PROGRAM PLIRON      ") + line(std::string(21, ' '));
}

std::string mainMenu() {
  return crlf(
      "\n\n\n"
      "     --------------- MAIN MENU --------------\n"
      "\n"
      "       Choose an option\n"
      "          1...... Calculate angles\n"
      "          2...... Morphological importance\n"
      "          3...... Aid to determining morphology\n"
      "          4...... Exit program\n"
      "           ...... default = 2 \n");
}

std::string angleMenu() {
  return crlf(
      "\n\n\n"
      "     ----------- ANGLE MENU -----------\n"
      "\n"
      "       Choose an option\n"
      "          1...... Angle between two planes\n"
      "          2...... Angle between two directions\n"
      "          3...... Angle between pole and direction\n"
      "          4...... General calculations for two indices\n"
      "          5...... A new calculation\n"
      "          6...... Return to the main menu\n"
      "\n"
      "\n");
}

std::string morphMenu() {
  return crlf(
      "\n\n\n"
      "     ------ MORPHOLOGICAL IMPORTANCE MENU ------\n"
      "\n"
      "       Choose an option\n"
      "          1..... Calculation of selective interplanar spacings\n"
      "          2..... Determine morphologically important forms\n"
      "          3..... Return to the main menu\n"
      "                 Default = 2 \n");
}

// Takes each cell value already formatted as the program prints it (for example "   4.00000") and
// places it after fixed labels; crlf converts the whole header at the end.
std::string resultsHeader(std::string_view a, std::string_view b, std::string_view c,
                          std::string_view alpha, std::string_view beta,
                          std::string_view gamma) {
  std::string s = "\n\n\n\n\n     PLIRON RUN" + std::string(40, ' ') + "\n\n\n";
  s += " \n\n     CELL PARAMETERS\n";
  s += "     a =    " + std::string(a) + "(ANGSTROMS)\n";
  s += "     b =    " + std::string(b) + "(ANGSTROMS)\n";
  s += "     c =    " + std::string(c) + "(ANGSTROMS)\n";
  s += "     alpha =" + std::string(alpha) + "(DEGREES)\n";
  s += "     beta  =" + std::string(beta) + "(DEGREES)\n";
  s += "     gamma =" + std::string(gamma) + "(DEGREES)\n";
  s += "\n\n\n";
  return crlf(s);
}

}  // namespace pliron::test
