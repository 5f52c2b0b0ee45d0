// The H-bond list <job>_hb.lst: any text fills at most the list's capacity.
#include <sstream>

#include "crystal/hbond.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(fuzz::text(data, size));
  crystal::HBondList list;
  crystal::H_BCHK(in, list);
  if (list.count < 0 || list.count > crystal::HBondList::kCapacity) __builtin_trap();
  return 0;
}
