// Time of the slice probes over a slab of about 5000 atoms, with the grid
// contact search and with the walk in table order (one thread each, and the
// grid on the default threads). Built with the project when Google Benchmark
// is found; never run as a test.
#include <benchmark/benchmark.h>

#include <random>

#include "faces/slice_analysis.h"

namespace {

using crystal::Vec3;

// A slab 40 x 40 A wide and 12 A thick at the density of an organic crystal
// (one atom per 3.8 cubic angstrom), probed along a slanted normal.
struct Slab {
  std::vector<Vec3> CAT;
  std::vector<float> radius;
  crystal::Plane4 C{0.28f, 0.0f, 0.96f, 5.0f};

  Slab() {
    std::mt19937 random(5000);
    std::uniform_real_distribution<float> wide(0.0f, 40.0f), thick(0.0f, 12.0f);
    const float radii[] = {1.2f, 1.7f, 1.52f, 1.55f};
    for (int i = 0; i < 5000; ++i) {
      CAT.push_back({wide(random), wide(random), thick(random)});
      radius.push_back(radii[random() % 4]);
    }
  }
};

void probe(benchmark::State& state, faces::ContactMethod method, int threads) {
  static const Slab slab;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        faces::probeSlice(slab.CAT, slab.radius, slab.C, 1.5f, 0.2f, {method, threads}));
  }
}

BENCHMARK_CAPTURE(probe, table_order, faces::ContactMethod::InOrder, 1)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(probe, grid, faces::ContactMethod::Grid, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(probe, grid_threads, faces::ContactMethod::Grid, 0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
