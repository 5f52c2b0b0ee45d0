// Where the installation lies: the folder of the outside programs and the
// installation data.
#include <cstdlib>
#include <system_error>

#include "kit.h"

namespace kit {

std::filesystem::path installFolder() {
  if (const char* home = std::getenv("VORFAX_HOME"); home != nullptr && *home != '\0') {
    std::filesystem::path folder(home);
    if (folder.is_relative()) {
      // A relative folder means the folder it names from here; once vorfax
      // has entered the job folder it would name another one. It is fixed
      // now, and handed on so that the programs we start agree.
      std::error_code ec;
      folder = std::filesystem::absolute(folder, ec);
      if (!ec) ::setenv("VORFAX_HOME", folder.c_str(), 1);
    }
    return folder;
  }
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path(ec);
  return self.parent_path();
}

}  // namespace kit
