#include "shell/job_name.h"

#include "shell/vorfax_state.h"

namespace shell {

std::string jobNameFromArgument(std::string_view argument) {
  std::size_t n = argument.find_last_not_of(' ');
  n = (n == std::string_view::npos) ? 0 : n + 1;
  if (n > static_cast<std::size_t>(JobIdentity::kMaxName)) n = JobIdentity::kMaxName;
  return std::string(argument.substr(0, n));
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
  if (name.size() <= 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return tail == "_QEV";
}

}  // namespace shell
