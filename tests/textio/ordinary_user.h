// An ordinary user for one piece of code: `body` runs in a forked child
// that, when the tests run as the superuser (who may write any file),
// takes the user "nobody" first.
#pragma once

#include <grp.h>
#include <unistd.h>

#include "child_run.h"

namespace testing_support {

// What runAsOrdinaryUser returns when no ordinary user could be taken.
inline constexpr int kNoOrdinaryUser = 97;

// The child's exit status is what `body` returns (an exception: 99);
// kNoOrdinaryUser when the child could not give up the superuser's rights,
// -1 when it did not end normally.
template <typename Body>
int runAsOrdinaryUser(Body body) {
  return runInChild(
      [] {
        constexpr uid_t kNobody = 65534;
        return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                                    ::setuid(kNobody) == 0);
      },
      kNoOrdinaryUser, body);
}

}  // namespace testing_support
