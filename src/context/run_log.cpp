#include "context/run_log.h"

#include "context/file_units.h"

namespace shell {

void RunLog::create(const std::filesystem::path& dir) {
  close();
  out_ = textio::files::openWrite(kName, unit::Log, dir);
}

void RunLog::reopen(const std::filesystem::path& dir) {
  close();
  out_ = textio::files::openAppend(kName, unit::Log, dir);
}

void RunLog::close() {
  if (out_.is_open()) out_.close();
}

void RunLog::line(std::string_view text) {
  if (!out_.is_open()) return;
  out_ << text << '\n';
}

void RunLog::flush() {
  if (out_.is_open()) out_.flush();
}

}  // namespace shell
