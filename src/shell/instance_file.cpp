#include "shell/instance_file.h"

#include "context/file_units.h"
#include "pending_file.h"
#include "textio.h"

namespace shell {

std::filesystem::path instanceFilePath(const std::filesystem::path& DRIVE, char digit) {
  return DRIVE / "pelvan" / (std::string("dir") + digit + ".def");
}

std::string readInstanceFile(const std::filesystem::path& file) {
  std::ifstream in = textio::files::openRead(file.filename().string(), unit::Instance,
                                             file.parent_path());
  // The folder is read whole: cutting a long path would name another folder.
  textio::LineReader lines(in);
  std::string line;
  if (!lines.next(line)) {
    throw textio::FileError("end of file", file.string(), unit::Instance);
  }
  line = textio::fmt::trimmed(line);
  if (line.empty()) throw textio::FileError("no folder named", file.string(), unit::Instance);
  return line;
}

void writeInstanceFile(const std::filesystem::path& file, const std::string& folder) {
  // Written aside: the earlier folder stays named until the new one is.
  textio::PendingFile out(file.filename().string(), unit::Instance, file.parent_path());
  std::string record = folder;
  if (record.size() < 256) record.resize(256, ' ');
  out.out() << record << '\n';
  try {
    out.commit();
  } catch (const textio::FileError& e) {
    throw textio::FileError(e.error(), file.string(), e.unit());
  }
}

}  // namespace shell
