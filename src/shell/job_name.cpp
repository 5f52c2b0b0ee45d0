#include "shell/job_name.h"

#include "context/vorfax_state.h"
#include "textio.h"

namespace shell {

bool isControlCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

std::string shownJobName(std::string_view name) {
  std::string shown;
  for (char c : name) {
    if (!isControlCharacter(c)) {
      shown += c;
    } else {
      shown += '^';
      shown += static_cast<char>(static_cast<unsigned char>(c) ^ 0x40);
    }
  }
  return shown;
}

bool isValidJobName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(JobIdentity::kMaxName)) return false;
  if (name == "." || name == ".." || name.front() == '-') return false;
  for (char c : name) {
    if (c == '/' || c == ' ' || c == '*' || c == '?') return false;
    // A line break or tab would split the run log's heading and the lines
    // that name the job.
    if (isControlCharacter(c)) return false;
  }
  return true;
}

bool isMoleculeJob(std::string_view name) {
  return name.size() > 4 && textio::files::matches("*_QEV", name);
}

}  // namespace shell
