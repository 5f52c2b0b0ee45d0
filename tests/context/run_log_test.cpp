#include "context/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "context/file_units.h"
#include "crystal/geometry.h"
#include "temp_dir.h"

namespace shell {
namespace {

// A run log whose file cannot take the lines: VORFAX.LOG is a link to
// /dev/full, so every write that reaches the file fails.
class FullLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_symlink("/dev/full", t.path() / RunLog::kName);
    log.create(t.path());
  }
  void TearDown() override { log.abandon(); }

  static void expectRunLogError(const textio::FileError& e) {
    EXPECT_EQ(e.file(), RunLog::kName);
    EXPECT_EQ(e.unit(), unit::Log);
  }

  TempDir t;
  RunLog log;
};

TEST_F(FullLog, LinesFromTheGeometryRoutinesFailAsTheRunLogs) {
  // PLANE writes its diagnostic line through the log itself; once the
  // buffered lines reach the file, the failure is the run log's.
  const std::array<crystal::Vec3, 3> planeX1{crystal::Vec3{1, 0, 0}, crystal::Vec3{1, 1, 0},
                                             crystal::Vec3{1, 0, 1}};
  try {
    for (int i = 0; i < 100000; ++i) (void)crystal::PLANE(planeX1, log);
    FAIL() << "no write error";
  } catch (const textio::FileError& e) {
    expectRunLogError(e);
  }
}

TEST_F(FullLog, FlushAndCloseReportTheFailedWrite) {
  log.line(" Vorfax run for asp");
  try {
    log.flush();
    FAIL() << "flush reported nothing";
  } catch (const textio::FileError& e) {
    expectRunLogError(e);
  }
  log.abandon();
  log.reopen(t.path());
  log.put("(A)", "one record");
  try {
    log.close();
    FAIL() << "close reported nothing";
  } catch (const textio::FileError& e) {
    expectRunLogError(e);
  }
  EXPECT_FALSE(log.isOpen());
}

TEST(RunLog, LinesAfterCloseAreDroppedAndAbandonNeverThrows) {
  TempDir t;
  RunLog log;
  log.create(t.path());
  log.free("AZERO1");
  log.close();
  log.line("dropped");
  EXPECT_EQ(t.read(RunLog::kName), " AZERO1\n");
  log.abandon();  // closed already: nothing happens
}

}  // namespace
}  // namespace shell
