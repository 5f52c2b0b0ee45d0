// Timing of the probe scans: one probe-grid and one plane-probe pass over the
// example's block a tiled to about 5300 atoms, with the contact search in
// table order and by the cell grid (on one and on two threads); and the
// eleven passes of the probe-radius series of "&Analyse Faces" on the
// example job. Built with the project when Google Benchmark is present;
// never a test.
#include <benchmark/benchmark.h>


#include <filesystem>
#include <fstream>
#include <memory>

#include "crystal/atomsort.h"
#include "crystal/cell.h"
#include "crystal/elements.h"
#include "faces/analyse.h"
#include "faces/block_input.h"
#include "faces/molecules.h"
#include "faces/plane_probe.h"
#include "faces/probe_grid.h"
#include "kit/fake_kit.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder, current while the benchmarks run.
struct Scratch {
  TempDir dir;
  CurrentFolder current{dir.path()};
};

// block_a.ins of the example (1 x 3 x 3 cells) repeated 7 times along a,
// sorted on x, with its molecules: the state a face scan of block a finds.
struct TiledBlock {
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  std::unique_ptr<faces::FaceRun> run;

  TiledBlock() {
    crystal::SETRAD(vx.elements);
    vx.log.create(".");
    faces::BlockAtoms atoms;
    std::ifstream in(EXAMPLE_DIR "/block_a.ins");
    faces::readBlockAtoms(in, atoms, vx.elements);
    run = std::make_unique<faces::FaceRun>(vx, atoms.BCELL);
    faces::BlockAtoms& b = run->atoms;
    b.BCELL = atoms.BCELL;
    for (int a = 0; a < 3; ++a) b.GS[a] = faces::STEP / b.BCELL[a];
    (void)crystal::MATL(b.BCELL, vx.ort.ORT, vx.ort.RECMAT);
    const int n = atoms.LATM;
    constexpr int kCopies = 7;
    for (int c = 0; c < kCopies; ++c) {
      for (int i = 0; i < n; ++i) {
        b.tab().AT[c * n + i] = atoms.tab().AT[i];
        b.tab().AT[c * n + i][0] += static_cast<float>(c);
        b.tab().AT[c * n + i][4] = (i % 3 == 0) ? -0.25f : 0.125f;
        b.tab().ATNM[c * n + i] = atoms.tab().ATNM[i];
      }
    }
    b.LATM = n * kCopies;
    crystal::SH_SORT(b.tab(), b.LATM, crystal::AtomValue::X);
    faces::cartesianPositions(b.tab(), b.LATM, vx.ort.ORT, b.CAT);
    const std::vector<float> r = faces::bondRadii(b.tab(), b.LATM, vx.elements);
    faces::numberMolecules(std::span(b.CAT.data(), b.LATM), r, std::span(b.INMOL.data(), b.LATM));
    run->PROBER = 1.5f;
    vx.set.RSET(shell::rss::ProbeOffset) = 6.0f;
    vx.set.RSET(shell::rss::ShortestEdge) = std::min({b.BCELL[0], b.BCELL[1], b.BCELL[2]});
  }
};

TiledBlock& block() {
  static Scratch scratch;
  static TiledBlock b;
  return b;
}

void ProbeGridPass(benchmark::State& state) {
  TiledBlock& b = block();
  const faces::ScanOptions options{static_cast<faces::ContactMethod>(state.range(0)),
                                   static_cast<int>(state.range(1))};
  for (auto _ : state) faces::probeGridScan(*b.run, faces::Face::Plus100, options);
  state.counters["atoms"] = b.run->atoms.LATM;
}

void PlaneProbePass(benchmark::State& state) {
  TiledBlock& b = block();
  const faces::ScanOptions options{static_cast<faces::ContactMethod>(state.range(0)),
                                   static_cast<int>(state.range(1))};
  for (auto _ : state) faces::planeProbeScan(*b.run, faces::Face::Plus100, options);
  state.counters["atoms"] = b.run->atoms.LATM;
}

// Arguments: method (0 grid, 1 table order), threads.
BENCHMARK(ProbeGridPass)->ArgNames({"in_order", "threads"})
    ->Args({1, 1})->Args({0, 1})->Args({0, 2})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlaneProbePass)->ArgNames({"in_order", "threads"})
    ->Args({1, 1})->Args({0, 1})->Args({0, 2})->Unit(benchmark::kMillisecond)->Iterations(1);

// "&Analyse Faces" with "Probe Radius Auto" on the example job: eleven passes,
// probe radius 1.5 to 3.5, each reading the three blocks, building their
// molecules and scanning the twelve faces.
void ProbeRadiusSeries(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Scratch job;
    for (const auto& e : fs::directory_iterator(EXAMPLE_DIR)) fs::copy(e.path(), job.dir.path() / e.path().filename());
    kit::FakeKit kit;
    shell::Vorfax vx(kit);
    crystal::SETRAD(vx.elements);
    vx.job.JNAME = "aspirin_QEV";
    vx.job.NJ = 11;
    vx.log.create(".");
    vx.set.IRSET(shell::irs::ProbeAuto) = 1;
    faces::BlockAtoms atoms;
    std::ifstream in("block_a.ins");
    faces::readBlockAtoms(in, atoms, vx.elements);
    state.ResumeTiming();
    int code = 0;
    faces::SUB_ANALYSE_F(vx, atoms.BCELL, code);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(ProbeRadiusSeries)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
