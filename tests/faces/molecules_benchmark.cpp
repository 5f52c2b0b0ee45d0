// Timing of the molecule numbering on the aspirin face block tiled to about
// 5300 atoms: the grid-based numbering against the all-pairs reference.
// Built with the project when Google Benchmark is present; never a test.
#include <benchmark/benchmark.h>

#include <fstream>

#include "crystal/cell.h"
#include "crystal/elements.h"
#include "faces/block_input.h"
#include "faces/molecules.h"
#include "molecules_oracle.h"

namespace {

struct Block {
  std::vector<crystal::Vec3> CAT;
  std::vector<float> r;
};

// block_a.ins of the example (1 x 3 x 3 cells), repeated `copies` times
// along a.
const Block& tiledBlock(int copies) {
  static Block b = [copies] {
    crystal::ElementTable el;
    crystal::SETRAD(el);
    faces::BlockAtoms atoms;
    std::ifstream in(EXAMPLE_DIR "/block_a.ins");
    faces::readBlockAtoms(in, atoms, el);
    crystal::Orthogonalisation o;
    (void)crystal::MATL(atoms.BCELL, o.ORT, o.RECMAT);
    const int n = atoms.LATM;
    auto& t = atoms.tab();
    for (int c = 1; c < copies; ++c) {
      for (int i = 0; i < n; ++i) {
        t.AT[c * n + i] = t.AT[i];
        t.AT[c * n + i][0] += static_cast<float>(c);
        t.ATNM[c * n + i] = t.ATNM[i];
      }
    }
    const int total = n * copies;
    Block out;
    out.CAT.resize(total);
    faces::cartesianPositions(t, total, o.ORT, out.CAT);
    out.r = faces::bondRadii(t, total, el);
    return out;
  }();
  return b;
}

void Grid(benchmark::State& state) {
  const Block& b = tiledBlock(7);
  std::vector<int> INMOL(b.CAT.size());
  for (auto _ : state) benchmark::DoNotOptimize(faces::numberMolecules(b.CAT, b.r, INMOL));
  state.counters["atoms"] = static_cast<double>(b.CAT.size());
}

void AllPairs(benchmark::State& state) {
  const Block& b = tiledBlock(7);
  std::vector<int> INMOL(b.CAT.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(faces::oracle::numberMoleculesAllPairs(b.CAT, b.r, INMOL));
  }
  state.counters["atoms"] = static_cast<double>(b.CAT.size());
}

void PartnersOnly(benchmark::State& state) {
  const Block& b = tiledBlock(7);
  for (auto _ : state) benchmark::DoNotOptimize(faces::BondPartners(b.CAT, b.r, 0.25f));
}

BENCHMARK(PartnersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(AllPairs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
