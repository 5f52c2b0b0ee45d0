#include "shape/symmetry.h"

#include <cmath>
#include <fstream>
#include <string>

#include "context/file_units.h"
#include "context/services.h"
#include "shape/face_list.h"
#include "textio.h"

namespace shape {

namespace {

// The inversion in the layout of one operation.
constexpr SymmetryOp ICENTRO{-1, 0, 0, 0, -1, 0, 0, 0, -1};

bool isVerbose(const shell::Vorfax& vx) { return vx.set.IRSET(shell::irs::Verbose) == 1; }

const char* symmetryFileName(const shell::Vorfax& vx) {
  return vx.set.IRSET(shell::irs::UseHabsym2) != 0 ? kSymmetryFile2 : kSymmetryFile;
}

// Reads the symmetry file line by line; a missing line or a line without
// the numbers asked for is a fatal file error naming the line.
class SymmetryFileReader {
 public:
  SymmetryFileReader(std::istream& in, std::string name) : lines_(in), name_(std::move(name)) {}

  std::string nextLine() {
    std::string LINE;
    if (!lines_.next(LINE)) {
      throw textio::FileError("end of file after line " + std::to_string(lines_.lineNumber()),
                              name_, shell::unit::Habsym);
    }
    return LINE;
  }

  // The operation count at the start of `LINE`, the line just read. A file
  // of no operations says nothing of the group: it is refused as a file
  // that cannot be read, not taken for an acentric group.
  int count(const std::string& LINE) {
    int NSYMM = 0;
    if (textio::readFree(LINE, {&NSYMM}) != textio::ReadStatus::Ok) {
      fail("bad operation count", LINE);
    }
    if (NSYMM < 1) fail("no operations (count " + std::to_string(NSYMM) + ")", LINE);
    return NSYMM;
  }

  // Three numbers of one matrix row, each rounded to the nearest integer,
  // halves away from zero.
  void row(int* out) {
    const std::string LINE = nextLine();
    float SY[3] = {};
    if (textio::readFree(LINE, {&SY[0], &SY[1], &SY[2]}) != textio::ReadStatus::Ok) {
      fail("bad matrix row", LINE);
    }
    for (int n = 0; n < 3; ++n) {
      if (!(std::fabs(SY[n]) < 1.0e9f)) fail("bad matrix entry", LINE);
      out[n] = static_cast<int>(std::lround(SY[n]));
    }
  }

 private:
  // `what` of the line just read.
  [[noreturn]] void fail(const std::string& what, const std::string& LINE) {
    throw textio::FileError(what + " in line " + std::to_string(lines_.lineNumber()) + " '" +
                                LINE + "'",
                            name_, shell::unit::Habsym);
  }
  textio::LineReader lines_;
  std::string name_;
};

Miller image(const SymmetryOp& op, const Miller& hkl) {
  Miller t{};
  for (int n = 0; n < 3; ++n) {
    t[n] = wrapIndex(std::int64_t{op[3 * n]} * hkl[0] + std::int64_t{op[3 * n + 1]} * hkl[1] +
                     std::int64_t{op[3 * n + 2]} * hkl[2]);
  }
  return t;
}

// Appends the planes of one pass behind the list; those beyond the 100th
// are dropped and counted.
void appendNewPlanes(PlaneList& p, const NewPlanes& added, int& dropped) {
  for (int j = 0; j < added.INCPLANE(); ++j) {
    if (p.NPLANE >= kMaxPlanes) {
      dropped += added.INCPLANE() - j;
      return;
    }
    const auto to = static_cast<std::size_t>(p.NPLANE);
    const auto from = static_cast<std::size_t>(j);
    p.IPLANE[to] = added.INPLANE[from];
    p.PLANEE[to] = added.PLANENE[from];
    p.FNAME[to] = added.NFNAME[from];
    ++p.NPLANE;
  }
}

void listVerbose(shell::Vorfax& vx, const ShapeState& state) {
  vx.log.free("Planes List / isymm");
  for (int i = 0; i < state.planes.NPLANE; ++i) {
    const Miller& hkl = state.planes.IPLANE[static_cast<std::size_t>(i)];
    vx.log.put("(3I4)", hkl[0], hkl[1], hkl[2]);
  }
  for (const SymmetryOp& m : state.symmetry.ISYMM) {
    vx.log.put("(9I4)", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]);
  }
}

}  // namespace

int RDUPLIC(shell::Vorfax& vx, const PlaneList& planes, const Miller& ITPLANE, float weight,
            NewPlanes& added) {
  if (isVerbose(vx)) vx.log.free("rduplic ", ITPLANE[0], ITPLANE[1], ITPLANE[2]);
  int IHIT = 0;
  for (int i = 0; i < planes.NPLANE && IHIT == 0; ++i) {
    if (planes.IPLANE[static_cast<std::size_t>(i)] == ITPLANE) IHIT = 1;
  }
  for (const Miller& m : added.INPLANE) {
    if (IHIT == 0 && m == ITPLANE) IHIT = 1;
  }
  if (IHIT == 0) {
    added.INPLANE.push_back(ITPLANE);
    added.PLANENE.push_back(weight);
    added.NFNAME.push_back(planeLabel(ITPLANE));
  }
  if (isVerbose(vx)) vx.log.free("rduplic IHIT ", IHIT);
  return IHIT;
}

namespace {

// The first line (shown in the main window when `window` is given) with the
// operation count, then every operation: a free line and three matrix rows.
std::vector<SymmetryOp> readOperations(shell::Vorfax* window, std::istream& in, const char* name) {
  SymmetryFileReader file(in, name);
  const std::string first = file.nextLine();
  if (window != nullptr) shell::SOUT(*window, first, 1);
  const int NSYMM = file.count(first);
  std::vector<SymmetryOp> ISYMM;
  for (int i = 0; i < NSYMM; ++i) {
    file.nextLine();  // the free line before each matrix
    SymmetryOp op{};
    for (int r = 0; r < 3; ++r) file.row(&op[static_cast<std::size_t>(3 * r)]);
    ISYMM.push_back(op);
  }
  return ISYMM;
}

// The images of the planes read under every operation but the identity,
// behind the list.
void addImages(shell::Vorfax& vx, const std::vector<SymmetryOp>& ISYMM, PlaneList& p,
               int& dropped) {
  NewPlanes added;
  const int listed = p.NPLANE;
  for (int I = 0; I < listed; ++I) {
    for (std::size_t K = 1; K < ISYMM.size(); ++K) {
      RDUPLIC(vx, p, image(ISYMM[K], p.IPLANE[static_cast<std::size_t>(I)]),
              p.PLANEE[static_cast<std::size_t>(I)], added);
    }
  }
  appendNewPlanes(p, added, dropped);
}

// The opposite of every plane of the list, behind it.
void addOpposites(shell::Vorfax& vx, PlaneList& p, int& dropped) {
  NewPlanes added;
  for (int I = 0; I < p.NPLANE; ++I) {
    const Miller& hkl = p.IPLANE[static_cast<std::size_t>(I)];
    RDUPLIC(vx, p, opposite(hkl), p.PLANEE[static_cast<std::size_t>(I)],
            added);
  }
  appendNewPlanes(p, added, dropped);
}

}  // namespace

std::vector<SymmetryOp> readOperationsQuietly(const shell::Vorfax& vx) {
  std::ifstream in(textio::files::resolve(symmetryFileName(vx)));
  if (!in.is_open()) return {};
  try {
    return readOperations(nullptr, in, symmetryFileName(vx));
  } catch (const textio::FileError&) {
    return {};
  }
}

std::vector<Miller> expansionOf(const std::vector<SymmetryOp>& ISYMM, const Miller& plane) {
  std::vector<Miller> made = {plane, opposite(plane)};
  for (std::size_t K = 1; K < ISYMM.size(); ++K) {
    const Miller t = image(ISYMM[K], plane);
    made.push_back(t);
    made.push_back(opposite(t));
  }
  return made;
}

void SYMMOPS(shell::Vorfax& vx, int& IERR, ShapeState& state) {
  IERR = 0;
  state.leftOut.planes = 0;
  const char* name = symmetryFileName(vx);
  std::ifstream in = textio::files::openIfPresent(name, shell::unit::Habsym);
  if (!in.is_open()) {
    // The crystal is built from the planes as read; the log and a box say
    // why, since the crystal may then be lopsided or open.
    vx.log.free("Symmetry file", name, "not found: planes not expanded");
    const std::string file(name);
    shell::messageBox(vx, shell::joinLines({file + " not found: the planes were not expanded by "
                                                   "symmetry",
                                            "Put " + file + " with the symmetry operations of the "
                                                            "space group into the job folder and "
                                                            "run Quavel again"}));
    IERR = 1;
    return;
  }
  state.symmetry.ISYMM = readOperations(&vx, in, name);
  const std::vector<SymmetryOp>& ISYMM = state.symmetry.ISYMM;
  bool centric = false;
  for (const SymmetryOp& op : ISYMM) centric = centric || op == ICENTRO;
  vx.set.IRSET(shell::irs::Centric) = centric ? 1 : 0;
  in.close();

  int dropped = 0;
  addImages(vx, ISYMM, state.planes, dropped);
  if (isVerbose(vx)) listVerbose(vx, state);
  vx.log.free(centric ? "Centric SG" : "Acentric SG");
  if (!centric) addOpposites(vx, state.planes, dropped);
  state.leftOut.planes = dropped;
}

}  // namespace shape
