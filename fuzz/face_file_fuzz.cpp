// The crystal shape's inputs: the face file haten.dat, the symmetry files
// HABSYM.LST and HABSYM2.LST and the BFDH list pli_face.lst (the input's
// parts, cut at NUL bytes, in the order haten.dat, HABSYM.LST, pli_face.lst,
// choice, HABSYM2.LST). The choice part's first byte picks ASEM or BFDH,
// "Use Dummy", the cell, the verbose listings, "Use HABSYM2.LST" and
// whether the symmetry files are there at all (bit 32 leaves both out). The
// command ends with one of its result codes or the fatal file error of a
// face file that does not read; it never crashes or hangs.
//
// Harness precondition: the verbose listings grow with the planes by design
// (quiet_shape.h). Verbose runs are made only for lists that the symmetry
// expansion leaves at kVerbosePlanes planes or fewer, as a quiet run of the
// same input tells.
#include "fuzz_support.h"
#include "quiet_shape.h"

namespace {

// One run of the command on the laid files; the number of planes it built.
int runShape(unsigned choice, bool verbose) {
  shell::Settings set;
  set.reset();
  set.IRSET(shell::irs::Method) = (choice & 1u) ? 2 : 1;
  set.IRSET(shell::irs::UseDummy) = (choice & 2u) ? 1 : 0;
  set.IRSET(shell::irs::Verbose) = verbose ? 1 : 0;
  set.IRSET(shell::irs::UseHabsym2) = (choice & 16u) ? 1 : 0;
  const shell::Cell cell = (choice & 4u) ? shell::Cell{11.7207f, 6.3276f, 11.3916f, 90.0f, 94.273f, 90.0f}
                                          : shell::Cell{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  return fuzz::shapePlanes(set, cell, "job");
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
  if ((choice & 8u) && planes <= fuzz::kVerbosePlanes) runShape(choice, true);
  return 0;
}
