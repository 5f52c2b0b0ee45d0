// Timing of the crystal shape on 100 planes: the corner search alone, and
// the whole "&Quavel" command from the face file to the copied viewer files.
// Built when Google Benchmark is found; not run by the tests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "context/vorfax_state.h"
#include "fake_kit.h"
#include "shape/polyhedron.h"
#include "shape/quavel.h"
#include "crystal/cell.h"
#include "shape/shape_state.h"
#include "temp_dir.h"
#include "textio.h"

namespace {

const crystal::Cell kCell = {9.5f, 11.0f, 13.5f, 84.0f, 101.0f, 93.0f};

// 50 planes of small indices and their opposites with their attachment
// energies, spread so that most planes are faces.
std::vector<std::pair<shape::Miller, float>> hundredPlanes() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> index(-3, 3);
  std::uniform_real_distribution<float> energy(10.0f, 13.0f);
  std::vector<std::pair<shape::Miller, float>> planes;
  auto known = [&](const shape::Miller& m) {
    for (const auto& p : planes)
      if (p.first == m) return true;
    return false;
  };
  while (planes.size() < 100) {
    const shape::Miller m = {index(rng), index(rng), index(rng)};
    const shape::Miller o = {-m[0], -m[1], -m[2]};
    if (m == o || known(m)) continue;
    const float e = energy(rng);
    planes.push_back({m, e});
    planes.push_back({o, e});
  }
  return planes;
}

std::string faceFile() {
  std::ostringstream out;
  out << "100 planes\n";
  for (const auto& [m, e] : hundredPlanes())
    out << textio::fmt::line("(3I4,F10.3)", m[0], m[1], m[2], e) << "\n";
  out << "  99   0   0     0.000\n";
  return out.str();
}

// The polyhedron steps alone, from the weighted plane list to the
// inter-face angles, the viewer records written to /dev/null.
void polyhedron(benchmark::State& state) {
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  auto planes = hundredPlanes();
  for (auto _ : state) {
    auto s = shape::ShapeState::create();
    crystal::Mat3 ort{};
    if (!crystal::MATL(kCell, ort, s->RECMAT)) std::abort();
    if (!crystal::doubleRecmat(kCell, s->doubleRecmat)) std::abort();
    s->planes.NPLANE = 100;
    for (std::size_t i = 0; i < planes.size(); ++i) {
      s->planes.IPLANE[i] = planes[i].first;
      s->planes.PLANEE[i] = 1.0f / planes[i].second;
    }
    s->files.open("bench");
    int IERR = 0;
    if (!shape::buildPolyhedron(vx, *s, IERR)) state.SkipWithError("too many corners");
    state.counters["corners"] = static_cast<double>(s->corners.kept.size());
  }
}
BENCHMARK(polyhedron)->Unit(benchmark::kMillisecond);

void wholeShape(benchmark::State& state) {
  const TempDir folder;
  const CurrentFolder here(folder.path());
  std::ofstream("haten.dat") << faceFile();
  kit::FakeKit kit;
  shell::Vorfax vx{kit};
  vx.job.JNAME = "bench";
  vx.job.NJ = 5;
  vx.set.IRSET(shell::irs::UseDummy) = 1;
  vx.log.create();
  int IERR = 0;
  for (auto _ : state) {
    shape::QUAVEL(vx, kCell, vx.job.NJ, IERR, vx.job.JNAME, vx.job.DRIVE);
    if (IERR != 0) state.SkipWithError("the crystal shape failed");
  }
  vx.log.close();
}
BENCHMARK(wholeShape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
