// Folder and file services shared by every kit: the in-process listing,
// copy and delete that stand where the platform's own services stood.
// Names are looked up without regard to case, as the job files may come
// from a system that ignored case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kit::os {

// Changes the current folder; on failure fills `error` and returns false.
bool changeFolder(std::string_view folder, std::string& error);

// The current folder ("" when it cannot be told).
std::string currentFolder();

// Regular files matching `pattern` (`*` the only wildcard, any case), at
// most `room`, sorted; a folder part ("qev/...") is looked up in any case.
std::vector<std::string> listFiles(std::string_view pattern, std::size_t room);

// Copies `from` to `to` through a temporary file and a rename, keeping the
// permission bits of `from`; an existing case variant of `to` is replaced
// under its own name. false and `error` on failure.
bool copyFile(std::string_view from, std::string_view to, std::string& error);

// Deletes the regular files of the current folder matching `pattern`
// without regard to case (`*` the only wildcard). A pattern with a folder
// part is refused. Returns the number deleted; `error` tells a failure.
int deleteFiles(std::string_view pattern, std::string& error);

}  // namespace kit::os
