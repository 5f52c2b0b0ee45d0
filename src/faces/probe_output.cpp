/*
 * Formats the text that the probe scans write, namely the hit-file header, atom lines and closing
 * line, and field-map records, and sums the field value at a contact point. A hit file is written
 * as its header, then one atom line per touched atom, then the end line.
 */
#include "faces/probe_output.h"

#include <cmath>
#include <vector>

#include "crystal/geometry.h"
#include "textio.h"

namespace faces {

void writeHitHeader(std::ostream& out, std::string_view title, const crystal::Cell& cell) {
  out << title << '\n';
  textio::fmt::put(out, "\n", "(A13,3F9.3,3F9.2)", "CELL 0.71069 ", cell[0], cell[1], cell[2],
                   cell[3], cell[4], cell[5]);
  out << "LATT -1\n" << "FVAR\n";
}

void writeHitAtom(std::ostream& out, const crystal::AtomName& name, float x, float y, float z) {
  textio::fmt::put(out, "\n", "(A4,'  1  ',3F9.3,' 11.0 .05')", crystal::nameText(name), x, y, z);
}

void writeHitEnd(std::ostream& out) { out << "HKLF 4\n"; }

void writeMapRecord(std::ostream& out, std::span<const float> values) {
  std::vector<textio::Item> items;
  items.reserve(values.size());
  for (float v : values) items.emplace_back(static_cast<double>(v));
  textio::fmt::write(out, "(500F14.10)", items);
}

FieldValue fieldAt(const crystal::Vec3& point, std::span<const crystal::Vec3> positions,
                   std::span<const float> charges, float reach) {
  FieldValue f;
  for (std::size_t l = 0; l < positions.size(); ++l) {
    const float d = crystal::CDIST(point, positions[l]);
    // Written as a negated test so that a NaN distance is skipped too, since NaN fails every
    // comparison.
    if (!(d <= reach)) continue;
    if (d == 0.0f) {
      ++f.zeroDistance;
      continue;
    }
    // Example: a charge of 0.5 at d = 2 adds 0.5 / 4 = 0.125.
    f.value += charges[l] / (d * d);
  }
  return f;
}

crystal::AtomName hitName(const crystal::AtomName& name) {
  crystal::AtomName copy = name;
  // Changes only the copy, so the caller's name keeps its original case.
  crystal::ULCASE(copy);
  return copy;
}

}  // namespace faces
