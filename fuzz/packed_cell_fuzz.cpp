// slabcomposer's packed cell p1p.ins and its re-read block files: a read
// either gives a structure or ends in the file error naming the file.
#include "fuzz_support.h"
#include "slabcomposer/structure_reader.h"
#include "textio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::lay({{"p1p.ins", fuzz::text(data, size)}});
  for (const auto* rules : {&slabcomposer::kPackedCellRules, &slabcomposer::kRereadRules}) {
    try {
      (void)slabcomposer::readStructure("p1p.ins", fuzz::scratch(), *rules);
    } catch (const textio::FileError&) {
    }
  }
  return 0;
}
