// The crystals of the viewer-file and half-space tests: what a job folder
// holds before "&Quavel" (face file or BFDH list, symmetry file, settings,
// cell), and the whole plane list of the crystal with each plane's central
// distance, worked out in the test from the cell alone.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/types.h"

namespace shape::test {

using Hkl = std::array<int, 3>;

// The eight diagonal sign matrices, identity first: a centric group.
inline const std::string kSignMatrices =
    " 8 sign matrices\n"
    " \n   1   0   0\n   0   1   0\n   0   0   1\n"
    " \n  -1   0   0\n   0   1   0\n   0   0   1\n"
    " \n   1   0   0\n   0  -1   0\n   0   0   1\n"
    " \n   1   0   0\n   0   1   0\n   0   0  -1\n"
    " \n  -1   0   0\n   0  -1   0\n   0   0   1\n"
    " \n  -1   0   0\n   0   1   0\n   0   0  -1\n"
    " \n   1   0   0\n   0  -1   0\n   0   0  -1\n"
    " \n  -1   0   0\n   0  -1   0\n   0   0  -1\n";

struct CrystalCase {
  std::string job;
  crystal::Cell cell;
  int method;             // 1 ASEM, 2 BFDH
  int useDummy;           // "Use Dummy": no symmetry expansion
  std::string faceFile;   // haten.dat (ASEM)
  std::string bfdhList;   // pli_face.lst (BFDH)
  std::string habsym;     // HABSYM.LST, empty for none
  // Every plane of the crystal and its central distance; a distance of 0
  // stands for the BFDH distance dmin / d of the plane list.
  std::vector<std::pair<Hkl, double>> planes;
};

inline std::vector<std::pair<Hkl, double>> withDistance(const std::vector<Hkl>& hkl, double d) {
  std::vector<std::pair<Hkl, double>> out;
  for (const Hkl& m : hkl) out.push_back({m, d});
  return out;
}

inline std::vector<Hkl> signsOf(const Hkl& m) {
  std::vector<Hkl> out;
  for (int s = 0; s < 8; ++s) {
    const Hkl v = {(s & 1) ? -m[0] : m[0], (s & 2) ? -m[1] : m[1], (s & 4) ? -m[2] : m[2]};
    bool seen = false;
    for (const Hkl& o : out) seen = seen || o == v;
    if (!seen) out.push_back(v);
  }
  return out;
}

inline const std::vector<Hkl> kSixFaces = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                           {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

inline std::string sixFacesFile(const char* extra = "") {
  return std::string("dummy faces\n") +
         "   1   0   0    10.000\n  -1   0   0    10.000\n   0   1   0    10.000\n"
         "   0  -1   0    10.000\n   0   0   1    10.000\n   0   0  -1    10.000\n" +
         extra + "  99   0   0     0.000\n";
}

inline std::vector<CrystalCase> crystalCases() {
  const crystal::Cell cubic = {10, 10, 10, 90, 90, 90};
  std::vector<CrystalCase> c;
  c.push_back({"cube", cubic, 1, 1, sixFacesFile(), "", "", withDistance(kSixFaces, 1.0)});

  CrystalCase trunc{"trunc", cubic, 1, 0,
                    "cube and octahedron\n 1 0 0 10.\n 0 1 0 10.\n 0 0 1 10.\n 1 1 1 15.\n",
                    "", kSignMatrices, withDistance(kSixFaces, 1.0)};
  for (const auto& p : withDistance(signsOf({1, 1, 1}), 1.5)) trunc.planes.push_back(p);
  c.push_back(trunc);

  c.push_back({"mono", {8, 10, 12, 90, 105, 90}, 1, 1, sixFacesFile(), "", "",
               withDistance(kSixFaces, 1.0)});
  c.push_back({"box", {5, 10, 20, 90, 90, 90}, 2, 1, "", "1 0 0\n0 1 0\n0 0 1\n\n", "",
               withDistance(kSixFaces, 0.0)});
  c.push_back({"octa", cubic, 1, 0, "octahedron\n 1 1 1 10.\n", "", kSignMatrices,
               withDistance(signsOf({1, 1, 1}), 1.0)});

  CrystalCase touch{"touch", cubic, 1, 1, sixFacesFile("   1   1   1    17.3205\n"), "", "",
                    withDistance(kSixFaces, 1.0)};
  touch.planes.push_back({{1, 1, 1}, 1.73205});
  c.push_back(touch);
  return c;
}

}  // namespace shape::test
