// Helpers of the pliron tests: temporary folders, CR LF texts, and runs of
// the program in-process and as the real binary.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pliron::test {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void write(std::string_view name, std::string_view text) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Every "\n" of `text` as "\r\n".
std::string crlf(std::string_view text);

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  long peakKiB = 0;  // the program's largest resident size (programs run as processes)
};

// The program core on `answers`, in `folder`.
RunResult runInProcess(const std::filesystem::path& folder, std::string_view answers);

// The program `exe` run in `folder` with `answers` as its standard input
// (an empty input when there are none) and the arguments `args`. A
// `memoryLimit` other than 0 bounds its address space to that many bytes and
// its processor time to 30 seconds (AddressSanitizer builds reserve vast
// shadow memory: they run without the memory bound); a program killed by a
// limit has status -1.
RunResult runProgram(const std::filesystem::path& exe, const std::filesystem::path& folder,
                     std::string_view answers = {}, const std::vector<std::string>& args = {},
                     std::size_t memoryLimit = 0);

// The real pliron binary with `answers` piped to standard input, in `folder`.
RunResult runBinary(const std::filesystem::path& folder, std::string_view answers);

// Console texts that many runs share (CR LF line ends).
std::string banner();
std::string mainMenu();
std::string angleMenu();
std::string morphMenu();
// The results header of the list file for `cell` lines as printed.
std::string resultsHeader(std::string_view a, std::string_view b, std::string_view c,
                          std::string_view alpha, std::string_view beta,
                          std::string_view gamma);

// A prompt or message line: one blank, the text, CR LF.
std::string line(std::string_view text);

}  // namespace pliron::test
