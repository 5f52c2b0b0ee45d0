// The instance file pelvan/dir<digit>.def of the installation folder: one
// line, the job folder of launcher instance <digit>.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

// <DRIVE>/pelvan/dir<digit>.def
std::filesystem::path instanceFilePath(const std::filesystem::path& DRIVE, char digit);

// The job folder named by the first line of the instance file, trailing
// blanks dropped. A missing file, or one whose first line is missing or
// blank, is a fatal file error (textio::FileError).
std::string readInstanceFile(const std::filesystem::path& file);

// Replaces the instance file by one line, the folder, blank-filled to 256
// characters (a longer folder is written whole).
void writeInstanceFile(const std::filesystem::path& file, const std::string& folder);

}  // namespace shell
