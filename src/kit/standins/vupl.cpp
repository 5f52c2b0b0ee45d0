// Stand-in for the crystal viewer vupl: `vupl <job> <digit>`, started in the
// job folder. Reads the four viewer files <job>.AGL (corners, face centres,
// normal points), .BGL (edges), .TGL (triangle fans around the face
// centres) and .NGL (face labels), and draws the crystal into <job>.svg in
// the job folder: the faces turned towards a fixed viewing direction (a
// convex polyhedron needs no others), shaded by their angle to the light,
// with their edges and each face's h k l label at its centre. Prints the
// path of the picture and exits 0; a missing or empty file set gives a
// message on standard error and exit 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "textio.h"

namespace {

using Vec = std::array<double, 3>;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec unit(const Vec& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

// The crystal as the viewer files describe it.
struct Crystal {
  std::vector<Vec> atoms;        // every atom record, numbered from 1 in file order
  int vertices = 0;              // the corner records come first
  std::vector<int> faceCentres;  // atom number of each face's centre, in file order
  std::vector<std::vector<int>> faces;  // each face's corners in turn (atom numbers)
  std::vector<std::array<int, 2>> edges;
  std::vector<std::string> labels;
};

struct BadFile : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::string> readLines(const std::string& name) {
  std::ifstream in = textio::files::openRead(name, 0);
  textio::LineReader reader(in);
  std::vector<std::string> lines;
  for (std::string line; reader.next(line);) lines.push_back(line);
  return lines;
}

// The atom records between "FVAR" and "HKLF": name in columns 1-4,
// x, y, z in three F10.4 fields from column 9.
void readAtoms(const std::string& name, Crystal& c) {
  bool inAtoms = false;
  for (const std::string& line : readLines(name)) {
    if (!inAtoms) {
      inAtoms = textio::fixed::startsWith(line, "FVAR");
      continue;
    }
    if (textio::fixed::startsWith(line, "HKLF")) break;
    float x = 0, y = 0, z = 0;
    if (!textio::fixed::readReal(line, 9, 10, 4, x) || !textio::fixed::readReal(line, 19, 10, 4, y) ||
        !textio::fixed::readReal(line, 29, 10, 4, z))
      throw BadFile(name + ": unreadable atom record: " + line);
    c.atoms.push_back({x, y, z});
    if (textio::fixed::field(line, 1, 1) == "Q") c.vertices = static_cast<int>(c.atoms.size());
  }
}

int atomNumber(const Crystal& c, const std::string& name, const std::string& line, int col,
               int width) {
  int n = 0;
  if (!textio::fixed::readInt(line, col, width, n) || n < 1 ||
      n > static_cast<int>(c.atoms.size()))
    throw BadFile(name + ": bad atom number in record: " + line);
  return n;
}

// Triangles (3I5): two corners and the face centre; the triangles of one
// face follow each other around its centre, so their first corners give
// the face's corners in turn.
void readTriangles(const std::string& name, Crystal& c) {
  for (const std::string& line : readLines(name)) {
    if (textio::fmt::trimmed(line).empty()) continue;
    const int first = atomNumber(c, name, line, 1, 5);
    atomNumber(c, name, line, 6, 5);
    const int centre = atomNumber(c, name, line, 11, 5);
    if (c.faceCentres.empty() || c.faceCentres.back() != centre) {
      c.faceCentres.push_back(centre);
      c.faces.emplace_back();
    }
    c.faces.back().push_back(first);
  }
}

void readEdges(const std::string& name, Crystal& c) {
  for (const std::string& line : readLines(name)) {
    if (textio::fmt::trimmed(line).empty()) continue;
    c.edges.push_back({atomNumber(c, name, line, 1, 4), atomNumber(c, name, line, 5, 4)});
  }
}

void readLabels(const std::string& name, Crystal& c) {
  for (const std::string& line : readLines(name)) {
    const std::string label = textio::fmt::trimmed(line);
    const std::size_t start = label.find_first_not_of(' ');
    c.labels.push_back(start == std::string::npos ? "" : label.substr(start));
  }
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
  return out;
}

// The viewer looks from this direction, which shows three faces of a cube,
// with z upwards on the picture; the light falls from above left.
const Vec kView = unit({1.0, 0.75, 0.6});
const Vec kLight = unit({-0.2, 0.5, 1.0});
constexpr double kSize = 600.0, kMargin = 40.0;

std::string drawing(const Crystal& c, const std::string& job) {
  const Vec right = unit(cross({0, 0, 1}, kView));
  const Vec up = cross(kView, right);
  double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
  for (int v = 0; v < c.vertices; ++v) {
    const double x = dot(c.atoms[v], right), y = dot(c.atoms[v], up);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const double span = std::max({maxX - minX, maxY - minY, 1e-6});
  const double scale = (kSize - 2 * kMargin) / span;
  auto screen = [&](const Vec& p) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(2);
    s << kSize / 2 + (dot(p, right) - (minX + maxX) / 2) * scale << ","
      << kSize / 2 - (dot(p, up) - (minY + maxY) / 2) * scale;
    return s.str();
  };

  const bool labelled = c.labels.size() == c.faces.size();
  if (!labelled)
    std::cerr << "vupl: " << c.labels.size() << " labels for " << c.faces.size()
              << " faces: the faces are drawn without labels\n";

  std::ostringstream faces, labels, lines;
  std::set<std::pair<int, int>> visibleSides;
  for (std::size_t f = 0; f < c.faces.size(); ++f) {
    const std::vector<int>& corners = c.faces[f];
    Vec normal = {0, 0, 0};  // Newell's normal: the corners turn counter-clockwise outside
    for (std::size_t j = 0; j < corners.size(); ++j) {
      const Vec& a = c.atoms[corners[j] - 1];
      const Vec& b = c.atoms[corners[(j + 1) % corners.size()] - 1];
      normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
      normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
      normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    if (dot(normal, normal) < 1e-16 || dot(normal, kView) <= 0) continue;
    const double light = std::max(0.0, dot(unit(normal), kLight));
    const int shade = static_cast<int>(std::lround(110 + 140 * light));
    faces << "<polygon class=\"face\" points=\"";
    for (std::size_t j = 0; j < corners.size(); ++j) {
      faces << (j ? " " : "") << screen(c.atoms[corners[j] - 1]);
      const int a = corners[j], b = corners[(j + 1) % corners.size()];
      visibleSides.insert({std::min(a, b), std::max(a, b)});
    }
    faces << "\" fill=\"rgb(" << shade * 3 / 5 << "," << shade * 4 / 5 << "," << shade << ")\"/>\n";
    if (labelled && !c.labels[f].empty()) {
      const std::string at = screen(c.atoms[c.faceCentres[f] - 1]);
      const std::size_t comma = at.find(',');
      labels << "<text class=\"label\" x=\"" << at.substr(0, comma) << "\" y=\""
             << at.substr(comma + 1) << "\">" << escaped(c.labels[f]) << "</text>\n";
    }
  }
  for (const auto& e : c.edges) {
    if (!visibleSides.count({std::min(e[0], e[1]), std::max(e[0], e[1])})) continue;
    const std::string a = screen(c.atoms[e[0] - 1]), b = screen(c.atoms[e[1] - 1]);
    lines << "<line class=\"edge\" x1=\"" << a.substr(0, a.find(',')) << "\" y1=\""
          << a.substr(a.find(',') + 1) << "\" x2=\"" << b.substr(0, b.find(',')) << "\" y2=\""
          << b.substr(b.find(',') + 1) << "\"/>\n";
  }

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"600\" "
         "viewBox=\"0 0 600 600\">\n"
      << "<title>" << escaped(job) << "</title>\n"
      << "<rect width=\"600\" height=\"600\" fill=\"white\"/>\n"
      << "<g class=\"faces\" stroke=\"none\">\n" << faces.str() << "</g>\n"
      << "<g class=\"edges\" stroke=\"black\" stroke-width=\"1.5\" stroke-linecap=\"round\">\n"
      << lines.str() << "</g>\n"
      << "<g class=\"labels\" font-family=\"sans-serif\" font-size=\"14\" "
         "text-anchor=\"middle\" dominant-baseline=\"middle\">\n"
      << labels.str() << "</g>\n"
      << "</svg>\n";
  return svg.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '\0') {
    std::cerr << "vupl: no job name\n";
    return 1;
  }
  const std::string job = argv[1];
  Crystal crystal;
  try {
    readAtoms(job + ".AGL", crystal);
    readEdges(job + ".BGL", crystal);
    readTriangles(job + ".TGL", crystal);
    readLabels(job + ".NGL", crystal);
  } catch (const textio::FileError& e) {
    std::cerr << "vupl: " << e.file() << ": " << e.error() << "\n";
    return 1;
  } catch (const BadFile& e) {
    std::cerr << "vupl: " << e.what() << "\n";
    return 1;
  }
  if (crystal.vertices == 0 || crystal.faces.empty()) {
    std::cerr << "vupl: no crystal in the viewer files of " << job << "\n";
    return 1;
  }
  const std::filesystem::path picture = std::filesystem::absolute(job + ".svg");
  std::ofstream out(picture, std::ios::binary);
  out << drawing(crystal, job);
  out.close();
  if (!out) {
    std::cerr << "vupl: cannot write " << picture.string() << "\n";
    return 1;
  }
  std::cout << picture.string() << "\n";
  return 0;
}
