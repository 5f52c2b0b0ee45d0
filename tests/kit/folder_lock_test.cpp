// The job folder's lock against a second vorfax: it holds when its file is
// removed under it, and a lock the system refuses for a reason other than
// another holder is told as that reason, not as a folder in use.
//
// This program stands in for the system's flock, so that a test can make
// it fail as a file system may (no locks available, an interrupted call);
// untold, it is the system's own.
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os_services.h"
#include "temp_folder.h"

namespace {

// The error the next flock gives instead of running, 0 for none.
int flockFailure = 0;

}  // namespace

extern "C" int flock(int fd, int operation) {
  if (flockFailure != 0) {
    errno = flockFailure;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

using kit::os::FolderLock;

TEST(FolderLock, HoldsWhenItsFileIsRemovedUnderIt) {
  TempFolder folder;
  {
    FolderLock first;
    ASSERT_EQ(first.acquire(), FolderLock::Result::Held);
    std::filesystem::remove(folder.path() / "vorfax.lock");
    FolderLock second;
    EXPECT_EQ(second.acquire(), FolderLock::Result::InUse);
    // The refused one holds nothing: the file it made is free, yet the
    // folder stays the first one's.
    EXPECT_TRUE(folder.has("vorfax.lock"));
    FolderLock third;
    EXPECT_EQ(third.acquire(), FolderLock::Result::InUse);
  }
  // The holder gone, the folder is free again.
  FolderLock after;
  EXPECT_EQ(after.acquire(), FolderLock::Result::Held);
}

TEST(FolderLock, OnlyAnotherHolderIsInUseEveryOtherRefusalSaysWhy) {
  const struct {
    int error;
    FolderLock::Result result;
  } cases[] = {
      {EWOULDBLOCK, FolderLock::Result::InUse},
      {ENOLCK, FolderLock::Result::Unavailable},
      {EINTR, FolderLock::Result::Unavailable},
      {EINVAL, FolderLock::Result::Unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    TempFolder folder;
    FolderLock lock;
    flockFailure = c.error;
    const FolderLock::Result result = lock.acquire();
    flockFailure = 0;
    EXPECT_EQ(result, c.result);
    if (c.result == FolderLock::Result::Unavailable) {
      EXPECT_EQ(lock.problem(),
                "vorfax.lock cannot be locked (" + std::string(std::strerror(c.error)) + ")");
    }
    // Refused, it holds nothing.
    FolderLock next;
    EXPECT_EQ(next.acquire(), FolderLock::Result::Held);
  }
}

}  // namespace
