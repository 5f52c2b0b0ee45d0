// Time of a whole slabcomposer run (full mode: blocks and layer files) on a
// generated packed cell of 50 molecules of 6 atoms, files included.
#include <benchmark/benchmark.h>

#include <sstream>

#include "test_support.h"

namespace {

void BM_FullRunFewHundredAtoms(benchmark::State& state) {
  using namespace slabcomposer::test;
  TempDir dir;
  writeText(dir / "p1p.ins", packedCell(kMonoclinicCell, generatedAtoms(50, 6)));
  for (auto _ : state) {
    std::ostringstream out, err;
    if (slabcomposer::run({}, dir.path(), out, err) != slabcomposer::kExitOk)
      state.SkipWithError(err.str().c_str());
  }
}
BENCHMARK(BM_FullRunFewHundredAtoms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
