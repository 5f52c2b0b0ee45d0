// A job folder (the current folder), the recording kit with vorfax's real
// dialogs, the run's context with its element table and run log, and the
// state of one face-analysis command: the common ground of the face tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/elements.h"
#include "context/vorfax_state.h"
#include "faces/face_state.h"
#include "fake_kit.h"
#include "resources.h"
#include "temp_dir.h"

namespace faces {

inline constexpr crystal::Cell kCell{10.0f, 12.0f, 8.0f, 90.0f, 95.0f, 90.0f};

// A block file in the slabcomposer layout from its atom lines.
inline std::string blockText(const std::vector<std::string>& atomLines,
                             const std::string& cellLine =
                                 "CELL 0.71069    10.0000   12.0000    8.0000    90.000    95.000    90.000") {
  std::string s = "TITL   1x 3_bc BLOCK\n" + cellLine + "\nLATT -1\nFVAR\n";
  for (const std::string& l : atomLines) s += l + "\n";
  return s + "HKLF 4\n";
}

struct FaceFixture : ::testing::Test {
  TempDir t;
  CurrentFolder here{t.path()};
  kit::FakeKit kit{&resources::all()};
  shell::Vorfax vx{kit};
  std::unique_ptr<FaceRun> run;

  FaceFixture() {
    vx.job.JNAME = "asp_QEV";
    vx.job.NJ = 7;
    vx.job.DRIVE = t.path() / "exe";
    crystal::SETRAD(vx.elements);
    vx.log.create();
    newRun();
  }

  // A fresh command state for the structure cell `cell`.
  void newRun(const crystal::Cell& cell = kCell) { run = std::make_unique<FaceRun>(vx, cell); }

  // The run log as written so far.
  std::string log() {
    vx.log.flush();
    return t.read("VORFAX.LOG");
  }
  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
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

  // Name and fractional coordinates of row i of the atom table.
  std::string name(int i) const {
    return std::string(crystal::nameText(run->atoms.tab().ATNM[static_cast<std::size_t>(i)]));
  }
  const std::array<float, 6>& at(int i) const {
    return run->atoms.tab().AT[static_cast<std::size_t>(i)];
  }
};

}  // namespace faces
