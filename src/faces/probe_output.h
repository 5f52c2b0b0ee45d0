// What every probe scan of the face and slice analysis writes and computes
// alike: hit files, field-map records and the field value at a contact point.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "crystal/lines.h"
#include "crystal/types.h"

namespace faces {

// Hit file: a small SHELX-style file of the atoms a probe touched.
//   TITL  <title word>                 (written whole)
//   CELL 0.71069    a    b    c   alpha  beta gamma   "(A13,3F9.3,3F9.2)"
//   LATT -1
//   FVAR
//   one line per atom                  "(A4,'  1  ',3F9.3,' 11.0 .05')"
//   HKLF 4
// `title` is the whole first line ("TITL  block_a_hits").
void writeHitHeader(std::ostream& out, std::string_view title, const crystal::Cell& cell);
void writeHitAtom(std::ostream& out, const crystal::AtomName& name, float x, float y, float z);
void writeHitEnd(std::ostream& out);

// One field-map record: the values in the layout "(500F14.10)", so a record
// of more than 500 values goes on over further lines of 500. A record may be
// of any length.
void writeMapRecord(std::ostream& out, std::span<const float> values);

// The field value at a point: the sum, in table order over the atoms whose
// distance d from the point is at most `reach`, of charge / d² (d the
// single-precision distance, squared). An atom at distance 0 would divide by
// zero: its term is left out and counted in `zeroDistance`.
struct FieldValue {
  float value = 0.0f;
  int zeroDistance = 0;
};
FieldValue fieldAt(const crystal::Vec3& point, std::span<const crystal::Vec3> positions,
                   std::span<const float> charges, float reach);

// The hit-file name text: first character upper case and second lower case
// (CL1 -> Cl1), as the H-bond list compares names.
crystal::AtomName hitName(const crystal::AtomName& name);

}  // namespace faces
