// The slab face scans (result rows 13, 14 and 17): each slab file that the
// slab writer has just written is read back into the atom table, charged,
// sorted along the normal of its plane and probed by a probe sphere lowered
// along that normal onto a grid of 0.2 angstrom steps laid over the plane's
// lattice mesh.
#pragma once

#include <istream>

#include "crystal/atomsort.h"
#include "crystal/elements.h"
#include "faces/contact_search.h"
#include "faces/face_state.h"

namespace faces {

// Reads the slab file back (exactly the LATM atoms the slab writer of the
// pass wrote, in its order, with the charges its rows held), applies the
// charge list, sorts the atoms along the plane normal and probes the plane;
// fills result row 13, 14 or 17 and the hit file (and with "Calculate
// Field" the field map). Stops the command with code 2 when the slab file
// cannot be opened; a slab file with fewer atom lines, or an atom line
// without its four numbers, is a fatal file error. The driver has already
// advanced the progress bar.
Step slabScan(FaceRun& run, Slab slab);
// The same with the contact search and threads of `options`.
Step slabScan(FaceRun& run, Slab slab, const ScanOptions& options);

// Result of reading the atoms of a slab file.
struct SlabRead {
  enum class Status { Ok, TooFewLines, BadLine };
  Status status = Status::Ok;
  long line = 0;  // the line that was missing or could not be read
};

// Reads rows 0..LATM-1 from a slab file: four header lines, then one atom
// per line in the writer's order, the name in columns 1-4 (kept as written),
// and after it at least four numbers, the SFAC number and x, y, z. The
// radius is the van der Waals radius of the name's element. Charges and
// everything after the LATM-th atom line are left alone.
SlabRead readSlabAtoms(std::istream& in, crystal::AtomTable& table, int LATM,
                       const crystal::ElementTable& elements);

}  // namespace faces
