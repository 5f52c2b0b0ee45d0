// The shell's command fixture (job folder, recording kit with vorfax's real
// dialogs, the run's context and log) with the element table and the state
// of one face-analysis command: the common ground of the face tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/elements.h"
#include "context/vorfax_state.h"
#include "faces/face_state.h"
#include "command_fixture.h"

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

struct FaceFixture : shell::CommandFixture {
  std::unique_ptr<FaceRun> run;

  FaceFixture() {
    vx.job.JNAME = "asp_QEV";
    vx.job.NJ = 7;
    crystal::SETRAD(vx.elements);
    newRun();
  }

  // A fresh command state for the structure cell `cell`.
  void newRun(const crystal::Cell& cell = kCell) { run = std::make_unique<FaceRun>(vx, cell); }

  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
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
