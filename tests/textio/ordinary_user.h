// An ordinary user's file rights for one piece of code: `body` runs in a
// forked child that, when the tests run as the superuser (who may write any
// file), first gives up the capabilities that override file permissions.
// The child keeps its user, so it still reaches the tests' own folders
// (a temporary folder of mode 0700 shuts out any other user).
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "child_run.h"

namespace testing_support {

// What runAsOrdinaryUser returns when the child could not give up the
// superuser's file rights.
inline constexpr int kNoOrdinaryUser = 97;

// Drops CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from the
// effective set, the one open() uses. The permitted set keeps them, as a
// program that lowered its rights for a while would: a check of write
// access must go by the effective rights (access() without AT_EACCESS
// would still find the superuser's).
inline bool dropFileOverrides() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const __u32 overrides =
      (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  data[0].effective &= ~overrides;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// The child's exit status is what `body` returns (an exception: 99);
// kNoOrdinaryUser when the child could not give up the superuser's rights,
// -1 when it did not end normally.
template <typename Body>
int runAsOrdinaryUser(Body body) {
  return runInChild([] { return ::geteuid() != 0 || dropFileOverrides(); }, kNoOrdinaryUser,
                    body);
}

}  // namespace testing_support
