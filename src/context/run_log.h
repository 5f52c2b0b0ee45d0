// The run log VORFAX.LOG: created in the job folder at start-up and kept open
// until the exit steps; every part of vorfax appends its listings to it.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "crystal/log_sink.h"
#include "textio.h"

namespace shell {

// Every write is checked: a write, flush or close that fails is a fatal file
// error naming VORFAX.LOG and its unit. The crystallographic routines write
// through the LogSink side, so their failures are reported the same way.
class RunLog : public crystal::LogSink {
 public:
  static constexpr const char* kName = "VORFAX.LOG";

  // Creates VORFAX.LOG in `dir`, replacing an earlier log (any case
  // variant). Throws textio::FileError when it cannot.
  void create(const std::filesystem::path& dir = ".");

  // Opens VORFAX.LOG in `dir` for appending, creating it when it has gone.
  void reopen(const std::filesystem::path& dir = ".");

  // Closes the log; throws textio::FileError when the last writes failed.
  void close();
  // Closes the log without a check, on the way out after a fatal error.
  void abandon();
  bool isOpen() const { return out_.is_open(); }

  // Appends one line (LF added). A line written while the log is closed is
  // dropped.
  void line(std::string_view text) override;

  // Appends a free-form line: one blank, then the items separated by blanks.
  template <typename... Ts> void free(const Ts&... vs) { line(textio::fmt::free(vs...)); }

  // Appends the records of a fixed layout, e.g. put("(3I3,A2,3I3,A2,F7.2)", ...).
  template <typename... Ts> void put(std::string_view layout, const Ts&... vs) {
    if (!out_.is_open()) return;
    errno = 0;
    textio::fmt::put(out_, "\n", layout, vs...);
    checkWrite();
  }

  void flush();

 private:
  // Throws the fatal file error, with the system's reason, when the stream
  // has failed in the write just made (errno cleared before it).
  void checkWrite();

  textio::OutputFile out_;
};

}  // namespace shell
