#include "layer_extraction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <unordered_map>

#include "textio.h"

namespace slabcomposer {

namespace {

constexpr float kSameAtom = 0.001f;  // closer than this in x, y and z: one atom

// A layer parallel to a plane through two axes, made by moving molecules
// along one of them.
struct LayerPlane {
  std::string_view plane;  // "110"
  std::string_view file;   // "bl_110.ins"
  int p, q;                // centroid coordinates that decide the shift
  int shifted;             // coordinate the shift is subtracted from
};

constexpr LayerPlane k110{"110", "bl_110.ins", 0, 1, 0};
constexpr LayerPlane k101{"101", "bl_101.ins", 0, 2, 0};
constexpr LayerPlane k011{"011", "bl_011.ins", 1, 2, 1};

// One face block as the layer files are made from it.
struct ReadBlock {
  StructureFile file;
  MoleculeCentroids cents;
  int IMAX = 0;
};

// The block as this run wrote it, read back as its file.
ReadBlock readBlock(Face face, const kit::fileset::FileSet& files) {
  ReadBlock b;
  const std::string_view name = faceInfo(face).blockFile;
  std::istringstream in(files.text(name));
  b.file = readStructure(name, in, kRereadRules);
  b.IMAX = thresholdOf111(face, b.file.counts);
  b.cents = computeCentroids(b.file.atoms);
  return b;
}

// Every atom of the block, each molecule moved by its layer shift. Atoms
// without a centroid stay where they are.
void writeShiftedLayer(const ReadBlock& b, const LayerPlane& layer, kit::fileset::FileSet& files) {
  std::ostringstream os;
  writeLayerHeader(os, layer.plane, b.file.A);
  const AtomTable& atoms = b.file.atoms;
  for (std::size_t i = 0; i < atoms.LATM(); ++i) {
    std::array<float, 3> x = atoms.ATS[i];
    const int m = b.cents.ofAtom[i];
    if (m >= 0) {
      const auto& C = b.cents.CN[static_cast<std::size_t>(m)];
      x[layer.shifted] -= static_cast<float>(layerShift(C[layer.p], C[layer.q]));
    }
    writeLayerAtom(os, atoms.NCHEM[i], x);
  }
  os << "HKLF 4" << kEol;
  files.add(layer.file, os.str());
}

// Grid cell of a coordinate for the duplicate search: cells of 0.01, so two
// coordinates closer than 0.001 lie in the same or in neighbouring cells.
std::int64_t gridCell(float v) {
  const float c = std::floor(v * 100.0f);
  if (!(c > -1e15f)) return -1000000000000000LL;  // NaN and far-off values share
  if (!(c < 1e15f)) return 1000000000000000LL;    // an end cell
  return static_cast<std::int64_t>(c);
}

struct GridKey {
  std::int64_t i, j, k;
  bool operator==(const GridKey&) const = default;
};

struct GridKeyHash {
  std::size_t operator()(const GridKey& g) const {
    std::uint64_t h = static_cast<std::uint64_t>(g.i) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(g.j) + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(g.k) + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

bool sameAtom(const std::array<float, 3>& a, const std::array<float, 3>& b) {
  return std::fabs(a[0] - b[0]) < kSameAtom && std::fabs(a[1] - b[1]) < kSameAtom &&
         std::fabs(a[2] - b[2]) < kSameAtom;
}

}  // namespace

MoleculeCentroids computeCentroids(const AtomTable& atoms) {
  MoleculeCentroids c;
  for (int m : atoms.IFRAG)
    if (m > 0) c.number.push_back(m);
  std::sort(c.number.begin(), c.number.end());
  c.number.erase(std::unique(c.number.begin(), c.number.end()), c.number.end());
  c.CN.assign(c.number.size(), {0.0f, 0.0f, 0.0f});
  c.ICFRAG.assign(c.number.size(), 0);
  c.members.resize(c.number.size());
  c.ofAtom.assign(atoms.LATM(), -1);
  for (std::size_t i = 0; i < atoms.LATM(); ++i) {
    const int m = atoms.IFRAG[i];
    if (m <= 0) continue;
    const auto k = static_cast<std::size_t>(
        std::lower_bound(c.number.begin(), c.number.end(), m) - c.number.begin());
    c.ofAtom[i] = static_cast<int>(k);
    c.members[k].push_back(static_cast<int>(i));
    ++c.ICFRAG[k];
    for (int axis = 0; axis < 3; ++axis) c.CN[k][axis] += atoms.ATS[i][axis];
  }
  for (std::size_t k = 0; k < c.number.size(); ++k)
    for (float& v : c.CN[k]) v /= static_cast<float>(c.ICFRAG[k]);
  return c;
}

// Centroids come from coordinates of at most 10 columns, so the truncations
// below stay well within the integer range.
int layerShift(float p, float q) {
  const int J = static_cast<int>(q);
  int s = 0;
  const float T = p + q - static_cast<float>(J);
  if (static_cast<int>(p) == 0) {
    if (T > 1.0f) s += 1;
  } else {
    if (T > 2.0f) s += 1;
  }
  if (J > 0) s += J;
  return s;
}

int thresholdOf111(Face face, const std::array<int, 3>& counts) {
  const FaceInfo& f = faceInfo(face);
  return std::max(counts[f.inPlane[0]], counts[f.inPlane[1]]) - 1;
}

void writeLayerHeader(std::ostream& os, std::string_view plane, const Cell& A) {
  os << "TITL " << plane << " BLOCK" << kEol << "REM " << plane << " layer" << kEol;
  writeCellLine(os, A);
  os << "LATT -1" << kEol << "FVAR" << kEol;
}

void writeLayerAtom(std::ostream& os, const std::string& name, const std::array<float, 3>& x) {
  textio::fmt::put(os, kEol, "(A4,I5,3F10.5,A8)", name, 1, x[0], x[1], x[2], " 11. .05");
}

void write111Share(std::ostream& os, const AtomTable& atoms, const MoleculeCentroids& cents,
                   int IMAX) {
  for (std::size_t k = 0; k < cents.number.size(); ++k) {
    const auto& C = cents.CN[k];
    if (!(C[0] + C[1] + C[2] < static_cast<float>(IMAX))) continue;
    for (int i : cents.members[k])
      writeLayerAtom(os, atoms.NCHEM[static_cast<std::size_t>(i)],
                     atoms.ATS[static_cast<std::size_t>(i)]);
  }
}

std::vector<bool> markDuplicates(const std::vector<std::array<float, 3>>& ATS) {
  std::vector<bool> marked(ATS.size(), false);
  std::unordered_map<GridKey, std::vector<std::size_t>, GridKeyHash> grid;
  grid.reserve(ATS.size());
  for (std::size_t j = 0; j < ATS.size(); ++j) {
    const GridKey home{gridCell(ATS[j][0]), gridCell(ATS[j][1]), gridCell(ATS[j][2])};
    // Every atom already in the grid comes before atom j.
    for (int di = -1; di <= 1 && !marked[j]; ++di)
      for (int dj = -1; dj <= 1 && !marked[j]; ++dj)
        for (int dk = -1; dk <= 1 && !marked[j]; ++dk) {
          const auto it = grid.find({home.i + di, home.j + dj, home.k + dk});
          if (it == grid.end()) continue;
          for (std::size_t i : it->second)
            if (sameAtom(ATS[i], ATS[j])) {
              marked[j] = true;
              break;
            }
        }
    grid[home].push_back(j);
  }
  return marked;
}

std::string removeDuplicateAtoms(const std::string& bl111) {
  std::istringstream in(bl111);
  const StructureFile file = readStructure("bl_111.ins", in, kRereadRules);
  const std::vector<bool> marked = markDuplicates(file.atoms.ATS);
  std::ostringstream os;
  writeLayerHeader(os, "111", file.A);
  for (std::size_t i = 0; i < file.atoms.LATM(); ++i)
    if (!marked[i]) writeLayerAtom(os, file.atoms.NCHEM[i], file.atoms.ATS[i]);
  os << "HKLF 4" << kEol;
  return os.str();
}

void extractLayers(const Cell& A, kit::fileset::FileSet& files, std::ostream& console) {
  console << " Please Wait\n";
  std::ostringstream bl111;
  writeLayerHeader(bl111, "111", A);

  const ReadBlock a = readBlock(Face::A, files);
  writeShiftedLayer(a, k110, files);
  writeShiftedLayer(a, k101, files);
  write111Share(bl111, a.file.atoms, a.cents, a.IMAX);

  const ReadBlock b = readBlock(Face::B, files);
  writeShiftedLayer(b, k011, files);
  write111Share(bl111, b.file.atoms, b.cents, b.IMAX);

  const ReadBlock c = readBlock(Face::C, files);
  write111Share(bl111, c.file.atoms, c.cents, c.IMAX);
  bl111 << "HKLF 4" << kEol;

  files.add("bl_111.ins", removeDuplicateAtoms(bl111.str()));
}

}  // namespace slabcomposer
