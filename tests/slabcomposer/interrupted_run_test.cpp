// Runs that stop before their end: the blocks and layer files of a run
// replace the earlier ones all together or not at all, and no temporary is
// left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>

#include "test_support.h"

namespace slabcomposer {
namespace {

using test::generatedAtoms;
using test::packedCell;
using test::readText;
using test::TempDir;
using test::writeText;
namespace fs = std::filesystem;

// The files a full run writes, each present beforehand with its own text.
const std::set<std::string> kOutputs = {"ncube_block.ins", "block_a.ins", "block_b.ins",
                                        "block_c.ins",     "bl_110.ins",  "bl_101.ins",
                                        "bl_011.ins",      "bl_111.ins"};

std::string earlier(const std::string& name) { return "earlier " + name + "\n"; }

// A job folder whose cell gives blocks of a few thousand atoms, with the
// earlier run's files in place.
void prepare(const TempDir& dir) {
  writeText(dir / "p1p.ins", packedCell(test::kMonoclinicCell, generatedAtoms(50, 6)));
  for (const std::string& name : kOutputs) writeText(dir / name, earlier(name));
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Every earlier file as it was (but `other`, put in place of one of them)
// and nothing else in the folder: no temporary, no file of the new run.
void expectEarlierSet(const TempDir& dir, const std::string& other) {
  std::set<std::string> expected = kOutputs;
  expected.insert("p1p.ins");
  EXPECT_EQ(filesIn(dir.path()), expected);
  for (const std::string& name : kOutputs) {
    if (name == other) continue;
    EXPECT_TRUE(readText(dir / name) == earlier(name)) << name << " replaced";
  }
}

// The program cut short by a signal. One of its files is a named pipe: the
// program writes it as it is, and it holds the run there once the pipe is
// full, because this test reads nothing from it. The signal is sent when the
// first bytes have reached the pipe, so every file of the run before that one
// has been written.
TEST(InterruptedRun, ASignalLeavesTheEarlierBlocksAndLayersAndNoTemporary) {
  const struct {
    int signal;
    const char* pipe;  // where the run is held
  } cases[] = {
      {SIGTERM, "block_b.ins"},  // ncube_block.ins and the a block written
      {SIGINT, "block_c.ins"},   // all blocks but c written
      {SIGHUP, "bl_011.ins"},    // every block, bl_110.ins and bl_101.ins written
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pipe);
    TempDir dir;
    prepare(dir);
    const fs::path pipe = dir / c.pipe;
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened before the program starts, so that it never waits for a
    // reader, and made as small as it can be.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETPIPE_SZ, 4096);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
      const int null = ::open("/dev/null", O_RDWR);
      if (::chdir(dir.path().c_str()) != 0 || null < 0) ::_exit(127);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(SLABCOMPOSER_EXE, "slabcomposer", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pollfd reached{fd, POLLIN, 0};
    const int ready = ::poll(&reached, 1, 120000);  // a hang guard only
    EXPECT_EQ(ready, 1) << "the run did not reach " << c.pipe;
    EXPECT_TRUE(reached.revents & POLLIN);
    ::kill(pid, ready == 1 ? c.signal : SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(fd);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal)
        << "wait status " << status << ", expected exit status " << 128 + c.signal;
    expectEarlierSet(dir, c.pipe);
  }
}

// A run that cannot write one of its files ends with the file error; the
// files written before it do not replace the earlier ones either.
TEST(InterruptedRun, AFileThatCannotBeWrittenLeavesTheEarlierSet) {
  for (const char* blocked : {"block_c.ins", "bl_110.ins", "bl_111.ins"}) {
    SCOPED_TRACE(blocked);
    TempDir dir;
    prepare(dir);
    fs::remove(dir / blocked);
    fs::create_directory(dir / blocked);
    const test::RunResult r = test::runIn(dir.path());
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_NE(r.err.find(blocked), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Slabcomposer Exit"), std::string::npos) << r.out;
    expectEarlierSet(dir, blocked);
  }
}

}  // namespace
}  // namespace slabcomposer
