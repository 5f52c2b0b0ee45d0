// Where the installation lies and where its outside programs are.
#include <cstdlib>
#include <system_error>

#include "kit.h"

namespace kit {

std::filesystem::path installFolder() {
  if (const char* home = std::getenv("VORFAX_HOME"); home != nullptr && *home != '\0')
    return std::filesystem::path(home);
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return self.parent_path();
}

std::string program(std::string_view name) {
  return (installFolder() / std::filesystem::path(name)).string();
}

}  // namespace kit
