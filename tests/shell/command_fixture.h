// A job folder (the current folder) with an installation folder exe/ inside
// it, the recording kit with vorfax's real dialogs, and the run's context:
// the common ground of the tests of the larger menu commands.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_kit.h"
#include "resources.h"
#include "context/vorfax_state.h"
#include "temp_dir.h"

namespace shell {

struct CommandFixture : ::testing::Test {
  TempDir t;
  CurrentFolder here{t.path()};
  kit::FakeKit kit{&resources::all()};
  Vorfax vx{kit};

  CommandFixture() {
    vx.job.JNAME = "asp";
    vx.job.NJ = 3;
    vx.job.DRIVE = t.path() / "exe";
    std::filesystem::create_directories(vx.job.DRIVE);
    vx.log.create();
  }

  // The run log as written so far.
  std::string log() {
    vx.log.flush();
    return t.read("VORFAX.LOG");
  }

  std::vector<std::string> messageTexts() const {
    std::vector<std::string> m;
    for (const auto& r : kit.messages()) m.push_back(r.text);
    return m;
  }

  // The calls of the kit as text, in order, for the operations named.
  std::vector<std::string> callTexts(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> out;
    for (const auto& c : kit.calls()) {
      for (std::string_view n : names) {
        if (c.name == n) out.push_back(c.text());
      }
    }
    return out;
  }

  // Names of the files in the job folder (hidden ones included).
  std::vector<std::string> jobFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) {
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace shell
