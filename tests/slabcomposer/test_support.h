// Helpers of the slabcomposer tests: a temporary job folder, file contents
// as lines, and an in-process run.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "slabcomposer.h"

namespace slabcomposer::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "slabcomposer-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string fixture(const std::string& name) {
  return std::string(SLABCOMPOSER_FIXTURES) + "/" + name;
}

inline std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a file; every line must end with LF.
inline std::vector<std::string> readLines(const fs::path& file) {
  const std::string text = readText(file);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << file << " does not end with a line end";
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline RunResult runIn(const fs::path& dir, const std::vector<std::string>& args = {}) {
  std::ostringstream out, err;
  const int status = run(args, dir, out, err);
  return {status, out.str(), err.str()};
}

// A packed cell with the given cell line and atom lines.
inline std::string packedCell(const std::string& cellLine, const std::vector<std::string>& atoms) {
  std::string text = "TITL test\n" + cellLine + "\nLATT -1\nFVAR 1.0\n";
  for (const auto& a : atoms) text += a + "\n";
  return text + "HKLF 4\n";
}

// An atom line of a packed cell: 8 fields when `fragment` is given, else 6.
inline std::string atomLine(const std::string& name, float x, float y, float z,
                            int fragment = -1) {
  char buf[120];
  if (fragment >= 0)
    std::snprintf(buf, sizeof buf, "%-4s  1 %10.5f %10.5f %10.5f  11.00000 0.05000 0.0 %d",
                  name.c_str(), x, y, z, fragment);
  else
    std::snprintf(buf, sizeof buf, "%-4s  1 %10.5f %10.5f %10.5f  11.00000 0.05000",
                  name.c_str(), x, y, z);
  return buf;
}

// A cell of `molecules` molecules of `perMolecule` atoms, fragment numbers 1
// up. Centroids lie within 0.05-0.95 and no sum of two or three of their
// coordinates comes within 0.02 of a whole number.
inline std::vector<std::string> generatedAtoms(int molecules, int perMolecule) {
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return 0.05f + 0.9f * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  auto nearWhole = [](float v) { return std::fabs(v - std::round(v)) < 0.02f; };
  std::vector<std::string> atoms;
  for (int m = 1; m <= molecules; ++m) {
    std::array<float, 3> c;
    do {
      c = {next(), next(), next()};
    } while (nearWhole(c[0] + c[1]) || nearWhole(c[0] + c[2]) || nearWhole(c[1] + c[2]) ||
             nearWhole(c[0] + c[1] + c[2]));
    // Atoms spread symmetrically about the centroid.
    for (int a = 0; a < perMolecule; ++a) {
      const float d = 0.01f * static_cast<float>(a - (perMolecule - 1) / 2.0f);
      atoms.push_back(atomLine("C" + std::to_string(a + 1), c[0] + d, c[1] - d, c[2] + d, m));
    }
  }
  return atoms;
}

// The monoclinic cell of the generated runs of a few hundred atoms.
inline constexpr const char* kMonoclinicCell = "CELL 0.71073 11.2 13.5 17.9 90 104.3 90";

}  // namespace slabcomposer::test
