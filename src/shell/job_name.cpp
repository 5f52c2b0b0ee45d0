#include "shell/job_name.h"

#include "context/vorfax_state.h"
#include "textio.h"

namespace shell {

std::string jobNameFromArgument(std::string_view argument) {
  return textio::fmt::trimmed(argument);
}

bool isValidJobName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(JobIdentity::kMaxName)) return false;
  if (name == "." || name == ".." || name.front() == '-') return false;
  for (char c : name) {
    if (c == '/' || c == '\0' || c == ' ' || c == '*' || c == '?') return false;
  }
  return true;
}

bool isMoleculeJob(std::string_view name) {
  return name.size() > 4 && textio::files::matches("*_QEV", name);
}

}  // namespace shell
