// Reads the crystal back from the viewer files of a job folder: the corner
// positions of the atom file, each face's corners in turn from the
// triangle file, the edges of the edge file and the face labels of the
// label file.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shape::test {

using Point = std::array<double, 3>;

struct ViewerCrystal {
  std::vector<Point> atoms;            // every atom record, atom n at n - 1
  int vertices = 0;                    // the corner records lead the atom file
  std::vector<std::vector<int>> faces; // atom numbers of each face's corners in turn
  std::vector<int> centres;            // atom number of each face's centre
  std::vector<std::array<int, 2>> edges;  // vertex numbers of each edge's ends
  std::vector<std::string> labels;     // the records of the label file
};

// Each face's corners in turn, and its centre, from the records of a
// triangle file.
inline void readFaces(std::istream& tgl, ViewerCrystal& c) {
  for (std::string line; std::getline(tgl, line);) {
    std::istringstream in(line);
    int a = 0, b = 0, m = 0;
    in >> a >> b >> m;
    if (c.centres.empty() || c.centres.back() != m) {
      c.centres.push_back(m);
      c.faces.emplace_back();
    }
    c.faces.back().push_back(a);
  }
}

inline ViewerCrystal readViewerCrystal(const std::filesystem::path& dir, const std::string& job) {
  ViewerCrystal c;
  std::ifstream agl(dir / (job + ".AGL"));
  bool atoms = false;
  for (std::string line; std::getline(agl, line);) {
    if (line.rfind("FVAR", 0) == 0) {
      atoms = true;
    } else if (line.rfind("HKLF", 0) == 0) {
      break;
    } else if (atoms) {
      c.atoms.push_back({std::stod(line.substr(8, 10)), std::stod(line.substr(18, 10)),
                         std::stod(line.substr(28, 10))});
      if (line[0] == 'Q') c.vertices = static_cast<int>(c.atoms.size());
    }
  }
  std::ifstream tgl(dir / (job + ".TGL"));
  readFaces(tgl, c);
  std::ifstream bgl(dir / (job + ".BGL"));
  for (std::string line; std::getline(bgl, line);) {
    std::istringstream in(line);
    std::array<int, 2> e{};
    if (in >> e[0] >> e[1]) c.edges.push_back(e);
  }
  std::ifstream ngl(dir / (job + ".NGL"));
  for (std::string line; std::getline(ngl, line);) c.labels.push_back(line);
  return c;
}

}  // namespace shape::test
