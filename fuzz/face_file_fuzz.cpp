// The crystal shape's inputs: the face file haten.dat, the symmetry files
// HABSYM.LST and HABSYM2.LST and the BFDH list pli_face.lst (the input's
// parts, cut at NUL bytes, in the order haten.dat, HABSYM.LST, pli_face.lst,
// choice, HABSYM2.LST). The choice part's first byte picks ASEM or BFDH,
// "Use Dummy", the cell, the verbose listings, "Use HABSYM2.LST" and
// whether the symmetry files are there at all (bit 32 leaves both out). The
// command ends with one of its result codes or the fatal file error of a
// face file that does not read; it never crashes or hangs.
//
// Harness precondition: the verbose listing writes one line per plane for
// every corner candidate (n^4/6 lines for n planes: about 7 million and a
// minute for 80 planes), so its run time grows with the planes by design.
// Verbose runs are made only for lists that the symmetry expansion leaves
// at kVerbosePlanes planes or fewer, as a quiet run of the same input tells.
#include <memory>

#include "context/vorfax_state.h"
#include "fake_kit.h"
#include "fuzz_support.h"
#include "resources.h"
#include "shape/quavel.h"
#include "shape/shape_state.h"
#include "textio.h"

namespace {

constexpr int kVerbosePlanes = 16;

// One run of the command on the laid files; the number of planes it built.
int runShape(unsigned choice, bool verbose) {
  kit::FakeKit kit(&resources::all());
  shell::Vorfax vx(kit);
  vx.job.JNAME = "job";
  vx.job.NJ = 3;
  vx.log.create(".");
  vx.set.IRSET(shell::irs::Method) = (choice & 1u) ? 2 : 1;
  vx.set.IRSET(shell::irs::UseDummy) = (choice & 2u) ? 1 : 0;
  vx.set.IRSET(shell::irs::Verbose) = verbose ? 1 : 0;
  vx.set.IRSET(shell::irs::UseHabsym2) = (choice & 16u) ? 1 : 0;
  const shell::Cell cell = (choice & 4u) ? shell::Cell{11.7207f, 6.3276f, 11.3916f, 90.0f, 94.273f, 90.0f}
                                          : shell::Cell{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  const std::unique_ptr<shape::ShapeState> state = shape::ShapeState::create();
  int IERR = -1;
  try {
    shape::runQuavel(vx, cell, vx.job.JNAME, IERR, *state);
    if (IERR != shape::kShapeMade && IERR != shape::kSliceEnergyOrSymmetry &&
        IERR != shape::kTooManyCorners && IERR != shape::kNoFaceFile &&
        IERR != shape::kNoCrystal && IERR != shape::kViewerFieldMisfit) {
      __builtin_trap();
    }
  } catch (const textio::FileError&) {
  }
  return state->planes.NPLANE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 5);
  const unsigned choice = p[3].empty() ? 0u : static_cast<unsigned char>(p[3][0]);
  if (choice & 32u) {
    fuzz::lay({{"haten.dat", p[0]}, {"pli_face.lst", p[2]}});
  } else {
    fuzz::lay({{"haten.dat", p[0]},
               {"HABSYM.LST", p[1]},
               {"pli_face.lst", p[2]},
               {"HABSYM2.LST", p[4]}});
  }
  // The command works in the current folder.
  const fuzz::InFolder inScratch(fuzz::scratch());
  const int planes = runShape(choice, false);
  if ((choice & 8u) && planes <= kVerbosePlanes) runShape(choice, true);
  return 0;
}
