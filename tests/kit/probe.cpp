// Test helper: writes how it was started into the file $KIT_PROBE_OUT (one
// "key=value" line each: every argument, the working folder, where its
// standard input and output lead, its session, the other descriptors it
// was given),
// then ends with the status $KIT_PROBE_EXIT.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string target(int fd) {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return ec ? std::string("?") : p.string();
}

// Where the descriptors above the standard ones lead, blank-separated
// (the listing's own descriptor left out).
std::string extraDescriptors() {
  std::string out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == "0" || name == "1" || name == "2") continue;
    const std::string where = target(std::stoi(name));
    if (where.rfind("/proc/", 0) == 0) continue;
    out += (out.empty() ? "" : " ") + where;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const char* out = std::getenv("KIT_PROBE_OUT");
  if (out == nullptr) return 99;
  const std::string fds = extraDescriptors();
  const std::string tmp = std::string(out) + ".part";
  {
    std::ofstream f(tmp);
    f << "argc=" << argc << '\n';
    for (int i = 1; i < argc; ++i) f << "arg=" << argv[i] << '\n';
    f << "cwd=" << std::filesystem::current_path().string() << '\n';
    f << "stdin=" << target(0) << '\n';
    f << "stdout=" << target(1) << '\n';
    f << "session=" << getsid(0) << '\n';
    f << "fds=" << fds << '\n';
  }
  std::puts("probe writes to its standard output");
  std::rename(tmp.c_str(), out);
  const char* status = std::getenv("KIT_PROBE_EXIT");
  return status != nullptr ? std::atoi(status) : 0;
}
