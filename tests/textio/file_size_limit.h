// A full disk for one piece of code: `body` runs in a forked child whose
// files may not grow beyond `limit` bytes, with SIGXFSZ ignored, so that a
// write past the limit fails (EFBIG) as a write to a full device does.
#pragma once

#include <sys/resource.h>

#include <csignal>

#include "child_run.h"

namespace testing_support {

// The child's exit status is what `body` returns (an exception: 99);
// -1 when the child did not end normally.
template <typename Body>
int runWithFileSizeLimit(rlim_t limit, Body body) {
  return runInChild(
      [limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
      },
      98, body);
}

}  // namespace testing_support
