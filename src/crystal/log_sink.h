// Where the crystallographic routines append their run-log lines.
//
// The routines know nothing of the program's run log; the caller hands them
// a sink. vorfax's run log is one (shell::RunLog), so a failed write is
// reported as the run log's own fatal file error.
#pragma once

#include <string_view>

namespace crystal {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends one line. A sink whose write fails throws textio::FileError.
  virtual void line(std::string_view text) = 0;
};

}  // namespace crystal
