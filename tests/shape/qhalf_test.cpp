// The corners of the test crystals against qhull's half-space intersection.
#include <gtest/gtest.h>

#include "crystals.h"
#include "qhalf_check.h"
#include "quavel_run.h"
#include "viewer_reading.h"

namespace shape::test {
namespace {

TEST(HalfSpaceIntersection, TestCrystalsMatchQhalf) {
  if (!haveQhalf()) GTEST_SKIP() << "qhalf not found: install Debian's qhull-bin to run this check";
  for (const CrystalCase& c : crystalCases()) {
    SCOPED_TRACE(c.job);
    QuavelRun r(c);
    ASSERT_EQ(r.IERR, 0);
    expectSameAsHalfSpaceIntersection(readViewerCrystal(r.t.path(), c.job), halfSpaces(c),
                                      r.t.path());
  }
}

}  // namespace
}  // namespace shape::test
