// kest's PLIRON.INP: any text is read, refused as not handled, or refused as
// unreadable; a readable one is ranked without error.
#include <sstream>

#include "fuzz_support.h"
#include "pliron/kest/kest_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(fuzz::text(data, size));
  kest::MorphologyInput input;
  std::string why;
  if (kest::readMorphologyInput(in, input, why) == kest::ReadResult::Ok) {
    bool usable = false, stoppedAtBudget = false;
    pliron::ScanRanges ranges;
    (void)kest::rankForms(input, usable, ranges, stoppedAtBudget);
  }
  return 0;
}
