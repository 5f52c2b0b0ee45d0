// The slab files of the face analysis as the slab scans read them back: any
// text gives the atoms, or where the file ended or a line did not read. The first byte
// of the input is the number of atoms the scan expects.
#include <sstream>

#include "element_table.h"
#include "faces/slab_scan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static auto table = crystal::AtomTable::create();
  std::istringstream in(fuzz::text(data + 1, size - 1));
  const faces::SlabRead read = faces::readSlabAtoms(in, *table, data[0], fuzz::elements());
  if (read.line < 0) __builtin_trap();
  return 0;
}
