// Two users who share a job folder, for tests that run as the superuser
// (the only one who may act as others): the user, who owns the folder and
// runs the program, and a neighbour of the same group. The folder is
// group-writable and sticky, as a shared project folder is: the neighbour
// may add names to it, but may neither remove nor rename the user's files.
// The ids are the tests' own; no account needs to have them.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "child_run.h"

namespace testing_support {

inline constexpr uid_t kUser = 64101;
inline constexpr uid_t kNeighbour = 64102;
inline constexpr gid_t kSharedGroup = 64100;

// What runAsUser returns when the child could not become the user.
inline constexpr int kNoUser = 96;

template <typename Body>
int runAsUser(Body body);

// Whether the tests may act as the two users: as the superuser, where the
// ids can be taken (a user namespace may not map them) and the user can
// pass through the temporary folder to the tests' shared folders below it
// (one of mode 0700 shuts every other user out).
inline bool canActAsTwoUsers() {
  static const bool can =
      ::geteuid() == 0 && runAsUser([] {
        return ::access(std::filesystem::temp_directory_path().c_str(), X_OK) == 0 ? 0 : 1;
      }) == 0;
  return can;
}

// Gives `path`, and all below it when it is a folder, to `uid` of the
// shared group; a link is given itself, never what it leads to.
inline void giveTo(const std::filesystem::path& path, uid_t uid) {
  if (::lchown(path.c_str(), uid, kSharedGroup) != 0)
    throw std::filesystem::filesystem_error("lchown", path,
                                            std::error_code(errno, std::generic_category()));
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
    for (const auto& entry : std::filesystem::directory_iterator(path)) giveTo(entry.path(), uid);
}

// Makes `folder` and all below it the user's, and the folder a shared one
// (mode 1770: group-writable and sticky). The folders above it must let the
// user through.
inline void shareFolder(const std::filesystem::path& folder) {
  giveTo(folder, kUser);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_all |
                                           std::filesystem::perms::sticky_bit);
}

// Writes `text` as the new file `path` of the neighbour's, as the neighbour
// may in the shared folder (mode 0644: the user may read it).
inline void writeAsNeighbour(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  giveTo(path, kNeighbour);
}

// The owner of `path` (not followed).
inline uid_t ownerOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// Runs `body` in a forked child as the user, of the shared group alone; the
// child's exit status is what `body` returns (an exception: 99), kNoUser
// when it could not become the user, -1 when it did not end normally.
template <typename Body>
int runAsUser(Body body) {
  return runInChild(
      [] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(kSharedGroup) == 0 &&
               ::setuid(kUser) == 0;
      },
      kNoUser, body);
}

// What `body` returns (a text), run as the user (runAsUser); "status N"
// when the child ended otherwise.
template <typename Body>
std::string saidAsUser(Body body) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  const int status = runAsUser([&] {
    ::close(ends[0]);
    const std::string said = body();
    return ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 1;
  });
  ::close(ends[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  ::close(ends[0]);
  return status == 0 ? said : "status " + std::to_string(status);
}

}  // namespace testing_support
