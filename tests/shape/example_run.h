// The example job examples/aspirin run through the real vorfax with the
// console kit: start-up (kest leaves the BFDH face list), "Calc.&BFDH Xtal",
// "&Quavel" (the viewer stand-in draws the crystal), close. The editor
// keeps a copy of the face list it is shown; the launcher does nothing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"
#include "vorfax_process.h"

namespace shape::test {

struct ExampleRun {
  TempDir t;
  std::filesystem::path exe = t.path() / "exe", job = t.path() / "aspirin", rec = t.path() / "rec";
  VorfaxProcess process;

  ExampleRun() {
    namespace fs = std::filesystem;
    fs::create_directories(exe / "pelvan");
    fs::create_directories(rec);
    fs::copy(EXAMPLE_DIR, job);
    for (const char* name : {"kest", "vupl", "SPG_A.LST", "htypcon.dat"})
      fs::copy_file(fs::path(SUITE_EXE_DIR) / name, exe / name);
    t.write("exe/pelvan/dir1.def", job.string() + "\n");
    writeRecordingDouble(exe, "pfe32", rec / "calls.txt",
                         "cp \"$1\" '" + (rec / "faces.seen").string() + "'\n");
    writeRecordingDouble(exe, "Zelkor", rec / "calls.txt", "");
    process = runVorfax(VORFAX_EXE, job, exe, {"aspirin", "1"},
                        "Calc.BFDH Xtal\nQuavel\nclose\n", rec);
  }
};

}  // namespace shape::test
