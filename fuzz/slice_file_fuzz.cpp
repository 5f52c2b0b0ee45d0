// The slice analysis's structure file, then the slice itself: plane, probe
// paths, contacts, statistics and hit file. The first byte of the input
// picks the (h k l) of the slice, the rest is the file. A read either gives
// atoms or one of its refusals (or the fatal file error naming the file);
// the probing never crashes. Structures beyond 1000 angstrom are only read:
// their probe paths are long by design (one point per step of the path), not
// a hang.
#include <sstream>

#include "crystal/cell.h"
#include "element_table.h"
#include "faces/molecules.h"
#include "faces/slice_analysis.h"
#include "fuzz_support.h"
#include "slice_reach.h"
#include "textio.h"

namespace {

struct DiscardLog : crystal::LogSink {
  void line(std::string_view) override {}
};
constexpr const char* kFile = "slice.INS";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const faces::Indices kSlices[] = {{1, 0, 0}, {0, 1, 1}, {1, -1, 2}, {0, 0, 1},
                                           {-82, -82, 0}, {3, 0, -2}, {1, 1, 1}, {0, 5, 0}};
  const faces::Indices hkl = kSlices[data[0] % 8];
  std::istringstream in(fuzz::text(data + 1, size - 1));
  static auto table = crystal::AtomTable::create();
  faces::SliceRead read;
  try {
    read = faces::readSliceFile(in, kFile, *table, fuzz::elements());
  } catch (const textio::FileError& e) {
    if (!fuzz::namesFile(e, kFile)) __builtin_trap();
    return 0;
  }
  if (read.status != faces::SliceRead::Status::Ok || read.LATM == 0) return 0;
  const int n = read.LATM;
  const auto un = static_cast<std::size_t>(n);

  crystal::Mat3 ort{};
  crystal::Recmat recmat{};
  if (!crystal::MATL(read.BCELL, ort, recmat)) return 0;
  std::vector<crystal::Vec3> CAT(un);
  faces::cartesianPositions(*table, n, ort, CAT);
  if (!fuzz::withinReach(CAT)) return 0;
  DiscardLog log;
  const std::optional<crystal::Plane4> C = faces::slicePlane(hkl, ort, log);
  if (!C) return 0;

  std::vector<float> radius(un);
  for (std::size_t i = 0; i < un; ++i) radius[i] = table->AT[i][3];
  const std::vector<std::uint8_t> hits =
      faces::probeSlice(CAT, radius, *C, 1.5f, 0.2f, faces::ScanOptions{{}, 1});
  std::vector<int> INMOL(un);
  const std::vector<float> bond = faces::bondRadii(*table, n, fuzz::elements());
  (void)faces::numberMolecules(CAT, bond, INMOL);
  const crystal::HBondList hb;
  (void)faces::sliceStatistics(*table, n, hits, CAT, INMOL, *C, hb);
  std::ostringstream out;
  faces::writeSliceHits(out, read.BCELL, *table, n, hits, INMOL);
  return 0;
}
