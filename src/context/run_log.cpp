/*
 * Holds VORFAX.LOG as one output stream: create and reopen first drop any stream still held, then
 * open it for writing or appending, and each line, record or flush clears errno, writes, and
 * checks the stream, so a failed write becomes a fatal file error.
 */
#include "context/run_log.h"

#include "context/file_units.h"

namespace shell {

void RunLog::create(const std::filesystem::path& dir) {
  abandon();
  out_ = textio::files::openWrite(kName, unit::Log, dir);
}

void RunLog::reopen(const std::filesystem::path& dir) {
  abandon();
  out_ = textio::files::openAppend(kName, unit::Log, dir);
}

void RunLog::close() {
  if (out_.is_open()) textio::files::closeWritten(out_, kName, unit::Log);
}

void RunLog::abandon() {
  if (out_.is_open()) out_.close();
  out_.clear();
}

void RunLog::line(std::string_view text) {
  if (!out_.is_open()) return;
  // Zeroing errno first makes checkWrite report the reason of this write, not a leftover one.
  errno = 0;
  out_ << text << '\n';
  checkWrite();
}

void RunLog::flush() {
  if (!out_.is_open()) return;
  errno = 0;
  out_.flush();
  checkWrite();
}

void RunLog::checkWrite() {
  if (!out_) throw textio::files::writeError(kName, unit::Log, errno);
}

}  // namespace shell
