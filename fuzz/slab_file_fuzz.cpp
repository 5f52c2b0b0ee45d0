// The slab files of the face analysis as the slab scans read them back: any
// text gives the atoms, or where the file ended or a line did not read. The
// first byte of the input is the number of atoms the scan expects. A read
// that gives the atoms takes each name from columns 1-4 of its line; one
// that ends early names the last line of the text, one that fails names an
// atom line.
#include <sstream>
#include <string>

#include "element_table.h"
#include "faces/slab_scan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static auto table = crystal::AtomTable::create();
  const std::string text = fuzz::text(data + 1, size - 1);
  const int LATM = data[0];
  std::istringstream in(text);
  const faces::SlabRead read = faces::readSlabAtoms(in, *table, LATM, fuzz::elements());
  const std::vector<std::string> lines = fuzz::lines(text);
  const long count = static_cast<long>(lines.size());
  const long header = 4;
  switch (read.status) {
    case faces::SlabRead::Status::Ok:
      if (read.line != 0 || count < header + LATM) __builtin_trap();
      for (int i = 0; i < LATM; ++i) {
        std::string line = lines[static_cast<std::size_t>(header + i)];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (table->ATNM[static_cast<std::size_t>(i)] != crystal::toAtomName(line)) __builtin_trap();
      }
      break;
    case faces::SlabRead::Status::TooFewLines:
      if (read.line != count || count >= header + LATM) __builtin_trap();
      break;
    case faces::SlabRead::Status::BadLine:
      if (read.line <= header || read.line > header + LATM || read.line > count) __builtin_trap();
      break;
  }
  return 0;
}
