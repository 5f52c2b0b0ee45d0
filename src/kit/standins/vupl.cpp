// Stand-in for the crystal viewer vupl: `vupl <job> <digit>`, started in the
// job folder. Reads the four viewer files <job>.AGL (corners, face centres,
// normal points), .BGL (edges), .TGL (triangle fans around the face
// centres) and .NGL (face labels), and draws the crystal into <job>.svg in
// the job folder: the faces turned towards a fixed viewing direction (a
// convex polyhedron needs no others), shaded by their angle to the light,
// with their edges and each face's h k l label at its centre, on a white
// halo so that minus signs stay legible over the edges. A heading names the
// job, the method (from the title line of the face file haten.dat, which
// the crystal was built from) and the direction the crystal is seen from.
// The picture is written under a temporary name and replaces the earlier
// one only when complete; a write that fails (a full disk) leaves the
// earlier picture, names the file on standard error and exits 1.
// Prints the path of the picture and exits 0; a missing or empty file set
// gives a message on standard error and exit 1, and removes the picture of
// an earlier crystal, saying so.
//
// The label file holds one label per face with at least one corner, the
// triangle file only faces of three corners or more, both in plane order:
// when a face has one or two corners the two lists part. Each label is then
// paired with its face by plane: a label's h k l turn into the face's
// normal through the cell matrix of the latest computation, which the
// viewer files do not hold. It is fitted to the faces, starting from the
// cell of <job>.INS, and the pairing in plane order that fits best is kept.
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

#include "pending_file.h"
#include "program.h"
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
  std::vector<std::string> labels;  // as written, "(3I2)"
};

using Hkl = std::array<int, 3>;

// h, k and l of a label "(3I2)"; false for a blank or starred label.
bool labelIndices(const std::string& label, Hkl& hkl) {
  if (textio::fmt::trimmed(label).empty()) return false;
  for (int i = 0; i < 3; ++i)
    if (!textio::fixed::readInt(label, 1 + 2 * i, 2, hkl[i])) return false;
  return true;
}

// The label as shown: the indices apart, each with its own sign ("1 -1 0"
// for " 1-1 0"); an unreadable label as written.
std::string shownLabel(const std::string& label) {
  Hkl hkl{};
  if (!labelIndices(label, hkl)) {
    const std::string t = textio::fmt::trimmed(label);
    const std::size_t start = t.find_first_not_of(' ');
    return start == std::string::npos ? "" : t.substr(start);
  }
  return std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " + std::to_string(hkl[2]);
}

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
  for (const std::string& line : readLines(name)) c.labels.push_back(line);
}

// Newell's normal of a face whose corners turn counter-clockwise outside.
Vec faceNormal(const Crystal& c, const std::vector<int>& corners) {
  Vec normal = {0, 0, 0};
  for (std::size_t j = 0; j < corners.size(); ++j) {
    const Vec& a = c.atoms[corners[j] - 1];
    const Vec& b = c.atoms[corners[(j + 1) % corners.size()] - 1];
    normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
    normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
    normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return normal;
}

// ------------------------------------------------ labels paired with faces

using Matrix = std::array<double, 9>;  // row-major 3 x 3

Vec times(const Matrix& m, const Hkl& h) {
  Vec v{};
  for (int i = 0; i < 3; ++i) v[i] = m[3 * i] * h[0] + m[3 * i + 1] * h[1] + m[3 * i + 2] * h[2];
  return v;
}

// Solves the 9 x 9 system a x = b (Gaussian elimination, partial pivoting);
// `a` is positive definite here.
std::array<double, 9> solve(std::array<std::array<double, 9>, 9> a, std::array<double, 9> b) {
  for (int col = 0; col < 9; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 9; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    for (int r = col + 1; r < 9; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int k = col; k < 9; ++k) a[r][k] -= f * a[col][k];
      b[r] -= f * b[col];
    }
  }
  std::array<double, 9> x{};
  for (int r = 8; r >= 0; --r) {
    double sum = b[r];
    for (int k = r + 1; k < 9; ++k) sum -= a[r][k] * x[k];
    x[r] = sum / a[r][r];
  }
  return x;
}

// The plane normals of the structure's cell: M with M h the normal of
// plane h in the Cartesian frame of the crystal (c along z, b in the y-z
// plane), scaled to the size of the unit matrix. From the first "CELL" line
// of <job>.INS (wavelength, a, b, c, alpha, beta, gamma); the unit matrix
// when there is none. The crystal may have been built in a later cell (a
// block's), so this is where the fit starts, not its answer.
Matrix structureNormals(const std::string& job) {
  const Matrix unitMatrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::ifstream in(textio::files::resolve(job + ".INS"), std::ios::binary);
  if (!in) return unitMatrix;
  textio::LineReader lines(in);
  std::string line;
  while (lines.next(line) && !textio::fixed::startsWith(line, "CELL")) {
  }
  std::istringstream values(line.size() > 4 ? line.substr(4) : "");
  double wave = 0, a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0;
  if (!(values >> wave >> a >> b >> c >> al >> be >> ga) || a <= 0 || b <= 0 || c <= 0)
    return unitMatrix;
  // Double precision and the full pi, where crystal's MATL works in single
  // precision with 57.29578: not the same matrix, so the fit keeps this one.
  const double rad = 3.14159265358979 / 180.0;
  const double ca = std::cos(al * rad), sa = std::sin(al * rad), cb = std::cos(be * rad),
               cg = std::cos(ga * rad);
  const double ay = a * (cg - ca * cb) / sa, az = a * cb;
  const double ax2 = a * a - ay * ay - az * az;
  if (!(sa > 1e-6) || !(ax2 > 1e-12)) return unitMatrix;
  // The cell edges as columns: a = (ax, ay, az), b = (0, b sin alpha, b cos alpha),
  // c = (0, 0, c); the normals are the rows of its inverse.
  const double ax = std::sqrt(ax2), by = b * sa, bz = b * ca;
  const Matrix inverseTransposed = {1 / ax, -ay / (ax * by), (ay * bz - az * by) / (ax * by * c),
                                    0,      1 / by,          -bz / (by * c),
                                    0,      0,               1 / c};
  double size = 0;
  for (double x : inverseTransposed) size += x * x;
  Matrix m{};
  for (int i = 0; i < 9; ++i) m[i] = inverseTransposed[i] * std::sqrt(3.0 / size);
  return m;
}

// The matrix M that turns the indices of each paired label into the
// direction of its face's normal (M h parallel to n: the least squares of
// n x M h over unit normals), held near `start` where the faces leave it
// open (a box fixes only the directions of M's three columns). `labelOf[f]`
// is the label of face f, -1 for none. `cost` is the value of what was
// minimised, the measure of how well the pairing fits.
struct Fit {
  Matrix m;
  double cost = 0;
};

Fit fitCellMatrix(const Matrix& start, const std::vector<Vec>& normals, const std::vector<Hkl>& hkl,
                  const std::vector<bool>& readable, const std::vector<int>& labelOf) {
  constexpr double kHold = 0.01;  // weight of `start` against the faces
  std::vector<std::array<double, 9>> rows;
  for (std::size_t f = 0; f < normals.size(); ++f) {
    const int l = labelOf[f];
    if (l < 0 || !readable[l] || dot(normals[f], normals[f]) < 1e-16) continue;
    const Vec n = unit(normals[f]);
    const Hkl& h = hkl[l];
    // (n x M h)_i = n_j (M h)_k - n_k (M h)_j, (i, j, k) cyclic.
    for (int i = 0; i < 3; ++i) {
      const int j = (i + 1) % 3, k = (i + 2) % 3;
      std::array<double, 9> row{};
      for (int c = 0; c < 3; ++c) {
        row[3 * k + c] += n[j] * h[c];
        row[3 * j + c] -= n[k] * h[c];
      }
      rows.push_back(row);
    }
  }
  std::array<std::array<double, 9>, 9> normal{};
  std::array<double, 9> right{};
  for (int p = 0; p < 9; ++p) normal[p][p] = kHold, right[p] = kHold * start[p];
  for (const auto& row : rows)
    for (int p = 0; p < 9; ++p)
      for (int q = 0; q < 9; ++q) normal[p][q] += row[p] * row[q];
  Fit fit{solve(normal, right), 0.0};
  for (const auto& row : rows) {
    double r = 0;
    for (int p = 0; p < 9; ++p) r += row[p] * fit.m[p];
    fit.cost += r * r;
  }
  for (int p = 0; p < 9; ++p) fit.cost += kHold * (fit.m[p] - start[p]) * (fit.m[p] - start[p]);
  return fit;
}

// How badly label l fits face f under M: 1 - cos of the angle between the
// face's normal and M h (1 for a label without indices).
double misfit(const Matrix& m, const Vec& normal, const Hkl& h, bool readable) {
  if (!readable) return 1.0;
  const Vec v = times(m, h);
  const double lengths = std::sqrt(dot(v, v) * dot(normal, normal));
  return lengths > 0 ? 1.0 - dot(v, normal) / lengths : 1.0;
}

// The pairing in plane order (faces keep their order among the labels, the
// labels left over belong to faces of one or two corners) with the least
// total misfit under M.
std::vector<int> bestPairing(const Matrix& m, const std::vector<Vec>& normals,
                             const std::vector<Hkl>& hkl, const std::vector<bool>& readable) {
  const std::size_t F = normals.size(), L = hkl.size();
  // cost[i][f]: the least misfit of faces 0..f-1 paired among labels 0..i-1.
  const double none = 1e300;
  std::vector<std::vector<double>> cost(L + 1, std::vector<double>(F + 1, none));
  for (std::size_t i = 0; i <= L; ++i) cost[i][0] = 0.0;
  for (std::size_t i = 1; i <= L; ++i)
    for (std::size_t f = 1; f <= std::min(i, F); ++f) {
      const double skip = cost[i - 1][f];
      const double pair = cost[i - 1][f - 1] + misfit(m, normals[f - 1], hkl[i - 1], readable[i - 1]);
      cost[i][f] = std::min(skip, pair);
    }
  std::vector<int> labelOf(F, -1);
  for (std::size_t i = L, f = F; f > 0; --i) {
    if (i > f && cost[i][f] == cost[i - 1][f]) continue;  // label i-1 has no drawn face
    labelOf[f - 1] = static_cast<int>(i - 1);
    --f;
  }
  return labelOf;
}

// The label of each face (an index into c.labels, -1 for none). As many
// labels as faces pair in turn. With more labels, a few first pairings each
// give a fit of the cell matrix, from which the best pairing in plane order
// follows; fit and pairing are refined in turn, and the pairing that fits
// best is kept.
std::vector<int> pairLabelsWithFaces(const Crystal& c, const std::string& job) {
  const std::size_t F = c.faces.size(), L = c.labels.size();
  std::vector<int> labelOf(F, -1);
  if (L < F) return labelOf;
  for (std::size_t f = 0; f < F; ++f) labelOf[f] = static_cast<int>(f);
  if (L == F) return labelOf;

  std::vector<Vec> normals;
  for (const auto& corners : c.faces) normals.push_back(faceNormal(c, corners));
  std::vector<Hkl> hkl(L);
  std::vector<bool> readable(L);
  for (std::size_t i = 0; i < L; ++i) readable[i] = labelIndices(c.labels[i], hkl[i]);
  const Matrix start = structureNormals(job);

  // First pairings: the best under the structure's own cell, and those
  // that leave the extra labels together before face `gap`.
  std::vector<std::vector<int>> firstPairings = {bestPairing(start, normals, hkl, readable)};
  const std::size_t extra = L - F;
  for (std::size_t gap = 0; gap <= F; ++gap) {
    std::vector<int> pairing(F);
    for (std::size_t f = 0; f < F; ++f) pairing[f] = static_cast<int>(f < gap ? f : f + extra);
    firstPairings.push_back(pairing);
  }
  double best = 1e300;
  for (std::vector<int>& pairing : firstPairings) {
    for (int round = 0; round < 4; ++round) {
      const Fit fit = fitCellMatrix(start, normals, hkl, readable, pairing);
      if (fit.cost < best) best = fit.cost, labelOf = pairing;
      const std::vector<int> refined = bestPairing(fit.m, normals, hkl, readable);
      if (refined == pairing) break;
      pairing = refined;
    }
  }
  return labelOf;
}

// ------------------------------------------------------------ the picture

// The method the crystal was built by, from the title line of the face
// file haten.dat that it was read from: the BFDH step, the P4P command and
// "Use Dummy" write their own titles; any other is HABIT's (ASEM).
std::string methodOfFaceFile() {
  std::ifstream in(textio::files::resolve("haten.dat"), std::ios::binary);
  std::string title;
  if (!in || !textio::LineReader(in).next(title)) return "not known (no haten.dat)";
  if (title.find("1 / d") != std::string::npos) return "BFDH";
  if (title.find("P4P") != std::string::npos) return "P4P (measured faces)";
  if (title.find("Dummy file") != std::string::npos) return "ASEM (dummy faces)";
  return "ASEM";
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
constexpr const char* kViewText =
    "Seen from x y z = 1 0.75 0.6 (Cartesian: z along c, up; x normal to b and c)";
const Vec kLight = unit({-0.2, 0.5, 1.0});
constexpr double kSize = 600.0, kMargin = 40.0;
// Face labels: bold, centred on the face centre; each stands on a white
// halo of its own shape, drawn under all labels and over all edges.
constexpr const char* kLabelFont =
    "font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\" "
    "text-anchor=\"middle\" dominant-baseline=\"middle\"";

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

  const std::vector<int> labelOf = pairLabelsWithFaces(c, job);
  if (c.labels.size() < c.faces.size())
    std::cerr << "vupl: " << c.labels.size() << " labels for " << c.faces.size()
              << " faces: the faces are drawn without labels\n";

  std::ostringstream faces, halos, labels, lines;
  std::set<std::pair<int, int>> visibleSides;
  for (std::size_t f = 0; f < c.faces.size(); ++f) {
    const std::vector<int>& corners = c.faces[f];
    const Vec normal = faceNormal(c, corners);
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
    const std::string label = labelOf[f] < 0 ? "" : shownLabel(c.labels[labelOf[f]]);
    if (!label.empty()) {
      const std::string at = screen(c.atoms[c.faceCentres[f] - 1]);
      const std::size_t comma = at.find(',');
      const std::string place =
          "x=\"" + at.substr(0, comma) + "\" y=\"" + at.substr(comma + 1) + "\">" + escaped(label);
      halos << "<text class=\"halo\" " << place << "</text>\n";
      labels << "<text class=\"label\" " << place << "</text>\n";
    }
  }
  for (const auto& e : c.edges) {
    if (!visibleSides.count({std::min(e[0], e[1]), std::max(e[0], e[1])})) continue;
    const std::string a = screen(c.atoms[e[0] - 1]), b = screen(c.atoms[e[1] - 1]);
    lines << "<line class=\"edge\" x1=\"" << a.substr(0, a.find(',')) << "\" y1=\""
          << a.substr(a.find(',') + 1) << "\" x2=\"" << b.substr(0, b.find(',')) << "\" y2=\""
          << b.substr(b.find(',') + 1) << "\"/>\n";
  }

  const std::string heading = "Job " + job + ", method " + methodOfFaceFile();
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"600\" "
         "viewBox=\"0 0 600 600\">\n"
      << "<title>" << escaped(heading) << "</title>\n"
      << "<rect width=\"600\" height=\"600\" fill=\"white\"/>\n"
      << "<g class=\"heading\" font-family=\"sans-serif\" font-size=\"13\">\n"
      << "<text class=\"title\" x=\"8\" y=\"18\" font-weight=\"bold\">" << escaped(heading)
      << "</text>\n"
      << "<text class=\"view\" x=\"8\" y=\"592\">" << kViewText << "</text>\n"
      << "</g>\n"
      << "<g class=\"faces\" stroke=\"none\">\n" << faces.str() << "</g>\n"
      << "<g class=\"edges\" stroke=\"black\" stroke-width=\"1.5\" stroke-linecap=\"round\">\n"
      << lines.str() << "</g>\n"
      << "<g class=\"halos\" " << kLabelFont
      << " fill=\"white\" stroke=\"white\" stroke-width=\"4\" stroke-linejoin=\"round\">\n"
      << halos.str() << "</g>\n"
      << "<g class=\"labels\" " << kLabelFont << ">\n" << labels.str() << "</g>\n"
      << "</svg>\n";
  return svg.str();
}

// The viewer files hold no crystal it can draw: the picture of an earlier
// crystal must not pass for this one, so it goes, and the console says so.
// Exit 1.
int noPicture(const std::filesystem::path& picture) {
  std::error_code failed;
  if (std::filesystem::remove(picture, failed)) {
    std::cerr << "vupl: " << picture.filename().string() << " of an earlier crystal removed\n";
  } else if (failed) {
    std::cerr << "vupl: cannot remove " << picture.string() << " of an earlier crystal\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) try {
  textio::program::ignoreFileSizeSignal();
  if (argc < 2 || argv[1][0] == '\0') {
    std::cerr << "vupl: no job name\n";
    return 1;
  }
  const std::string job = argv[1];
  const std::filesystem::path picture = std::filesystem::absolute(job + ".svg");
  Crystal crystal;
  try {
    readAtoms(job + ".AGL", crystal);
    readEdges(job + ".BGL", crystal);
    readTriangles(job + ".TGL", crystal);
    readLabels(job + ".NGL", crystal);
  } catch (const textio::FileError& e) {
    std::cerr << "vupl: " << e.file() << ": " << e.error() << "\n";
    return noPicture(picture);
  } catch (const BadFile& e) {
    std::cerr << "vupl: " << e.what() << "\n";
    return noPicture(picture);
  }
  if (crystal.vertices == 0 || crystal.faces.empty()) {
    std::cerr << "vupl: no crystal in the viewer files of " << job << "\n";
    return noPicture(picture);
  }
  // Drawn under a temporary name and put in place only when complete: a
  // full disk leaves the earlier picture, not an empty or cut one.
  try {
    textio::PendingFile out(picture.filename().string(), 0, picture.parent_path());
    out.out() << drawing(crystal, job);
    out.commit();
  } catch (const textio::FileError& e) {
    std::cerr << "vupl: cannot write " << picture.string() << ": " << e.error() << "\n";
    return 1;
  }
  std::cout << picture.string() << "\n";
  return 0;
} catch (...) {
  return textio::program::escaped("vupl", std::cerr);
}
