// An output file of the job folder written under a temporary name and moved
// over its own name only when it is complete: a command that stops half way
// (a fatal file error, a bad input line) leaves the earlier file as it was.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace shell {

class PendingFile {
 public:
  // Creates the temporary file beside `name` in the current (job) folder;
  // throws textio::FileError naming `name` and `unit` when it cannot.
  PendingFile(const char* name, int unit);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // A file not committed is dropped.
  ~PendingFile();

  std::ofstream& out() { return out_; }

  // Closes the file (a failed write is a fatal file error) and renames it
  // over `name`, replacing an existing case variant under its existing name.
  void commit();

 private:
  void drop();

  std::string name_;
  int unit_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::ofstream out_;
  bool committed_ = false;
};

}  // namespace shell
