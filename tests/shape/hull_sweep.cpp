// hull_sweep: random crystals of both methods through the crystal shape
// ("Quavel" with the recording kit), each against qhalf's half-space
// intersection of its planes, at two or three common factors of its
// weights. Every disagreement is printed with its seed, index and a
// reproducer; the last line reads "N passed, N failed".
//
//   hull_sweep [--seed S] [--count N] [--first I] [--keep DIR] [--report-only]
//
// --first I starts at index I (with --count 1, one crystal alone); --keep
// DIR leaves the job folder of every failing run in DIR/<seed>-<index>-<factor>;
// --report-only ends with status 0 whatever the crystals gave (a crash
// still fails).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "quavel_run.h"
#include "sweep_crystals.h"
#include "sweep_judge.h"

namespace shape::test::sweep {
namespace {

struct Options {
  unsigned long seed = 1;
  int count = 100;
  int first = 0;
  std::string keep;
  bool reportOnly = false;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--seed") o.seed = std::stoul(value());
    else if (a == "--count") o.count = std::stoi(value());
    else if (a == "--first") o.first = std::stoi(value());
    else if (a == "--keep") o.keep = value();
    else if (a == "--report-only") o.reportOnly = true;
    else throw std::invalid_argument("unknown argument " + a);
  }
  return o;
}

// The common factors a crystal is run at: ASEM multiplies its weights (one
// factor that makes them smaller, one larger), BFDH its cell's edges.
std::vector<double> factorsOf(const SweepCrystal& x, unsigned long seed, int index) {
  std::seed_seq seq{static_cast<unsigned>(seed), static_cast<unsigned>(index), 7u};
  std::mt19937_64 rng(seq);
  if (x.method == 2) return {1.0, 0.37, 2.9};
  const double smaller[] = {0.001, 0.01, 0.1, 0.37};
  const double larger[] = {3.7, 7.3, 1000.0};
  return {1.0, smaller[pick(rng, 0, 3)], larger[pick(rng, 0, 2)]};
}

std::string reproducer(const SweepCrystal& x, const CrystalCase& c) {
  std::ostringstream out;
  out.precision(9);
  out << "    method " << (x.method == 1 ? "ASEM" : "BFDH") << ", "
      << (x.expand ? "expanded by " + x.group.name + " (" + std::to_string(x.group.ops.size()) + " operations)"
                   : std::string("no expansion (Use Dummy)"))
      << "\n    cell " << c.cell[0] << " " << c.cell[1] << " " << c.cell[2] << " " << c.cell[3] << " "
      << c.cell[4] << " " << c.cell[5] << "\n";
  const std::string& list = x.method == 1 ? c.faceFile : c.bfdhList;
  out << "    " << (x.method == 1 ? "haten.dat" : "pli_face.lst") << ":\n";
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) out << "      | " << line << "\n";
  return out.str();
}

void keepFolder(const std::filesystem::path& from, const std::string& keep, const std::string& name) {
  const std::filesystem::path to = std::filesystem::path(keep) / name;
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
}

// What one crystal gave: the findings of each run (by its factor), those
// across the runs, and the reproducer.
struct CrystalVerdict {
  std::vector<std::pair<double, std::vector<Finding>>> runs;
  std::vector<Finding> across;
  bool entriesCompared = true;
  bool entriesDiffer = false;  // whether compared or not
  std::string reproducer;

  std::set<std::string> categories() const {
    std::set<std::string> out;
    for (const auto& [factor, found] : runs)
      for (const Finding& f : found) out.insert(f.category);
    for (const Finding& f : across) out.insert(f.category);
    return out;
  }
};

// Runs the crystal at each of its factors and judges every run, and the
// corner entries across them where the exact crystals let them be judged.
CrystalVerdict judgeCrystal(const SweepCrystal& x, const Options& opt, int index) {
  CrystalVerdict v;
  std::vector<std::pair<double, std::map<Hkl, int>>> entries;
  // The entries must agree across the factors where the exact crystals
  // agree at the shape's tolerance, and none has a feature near it: a
  // common factor rounds the weights apart, which may tip such a feature.
  bool comparable = true;
  std::optional<std::set<Hkl>> faces;
  for (const double factor : factorsOf(x, opt.seed, index)) {
    const CrystalCase c = jobOf(x, factor);
    if (v.reproducer.empty()) v.reproducer = reproducer(x, c);
    const std::unique_ptr<ShapeState> state = ShapeState::create();
    QuavelRun r(c, state.get());
    const Outcome o = outcomeOf(r, c.job);
    const ExactHull hull = qhalfHull(halfSpaces(c), r.t.path());
    const std::vector<Finding> found = judgeSweepRun(c, o, hull, *state, r.t.path());
    const AtTheTolerance at = atTheTolerance(c, hull);
    comparable = comparable && !at.near && (!faces || *faces == at.faces);
    faces = at.faces;
    if (!refused(o)) {
      std::map<Hkl, int> listing;
      for (const auto& [m, n] : faceListing(o.log)) listing[m] = n;
      entries.push_back({factor, listing});
    }
    if (!found.empty() && !opt.keep.empty()) {
      char name[96];
      std::snprintf(name, sizeof name, "%lu-%d-%g", opt.seed, index, factor);
      keepFolder(r.t.path(), opt.keep, name);
    }
    v.runs.push_back({factor, found});
  }
  v.entriesCompared = comparable;
  const std::optional<Finding> differ = entriesAcrossFactors(entries);
  v.entriesDiffer = differ.has_value();
  if (differ && comparable) v.across.push_back(*differ);
  return v;
}

void printFailure(const SweepCrystal& x, const CrystalVerdict& v, unsigned long seed, int index) {
  std::cout << "FAIL seed " << seed << " index " << index << " [" << x.family << "] " << x.note << "\n";
  for (const auto& [factor, found] : v.runs)
    for (const Finding& f : found)
      std::cout << "  x" << weightText(factor, 4) << " " << f.category << ": " << f.detail << "\n";
  for (const Finding& f : v.across) std::cout << "  " << f.category << ": " << f.detail << "\n";
  std::cout << "  reproduce: hull_sweep --seed " << seed << " --first " << index << " --count 1\n"
            << v.reproducer;
}

int runSweep(const Options& opt) {
  if (std::system("command -v qhalf >/dev/null 2>&1") != 0) {
    std::cerr << "hull_sweep: qhalf not found (Debian's qhull-bin)\n";
    return 2;
  }
  int passed = 0, failed = 0, uncompared = 0, uncomparedDiffer = 0;
  std::map<std::string, int> byCategory, failedOfFamily, ofFamily;
  const auto start = std::chrono::steady_clock::now();
  for (int index = opt.first; index < opt.first + opt.count; ++index) {
    const SweepCrystal x = sweepCrystal(opt.seed, index);
    ++ofFamily[x.family];
    const CrystalVerdict v = judgeCrystal(x, opt, index);
    const std::set<std::string> categories = v.categories();
    if (!v.entriesCompared) ++uncompared;
    if (!v.entriesCompared && v.entriesDiffer) {
      ++uncomparedDiffer;
      std::cout << "NOT COMPARED seed " << opt.seed << " index " << index << " [" << x.family << "] "
                << x.note << ": the entries differ across factors on a crystal with a feature near the "
                   "tolerance\n";
    }
    if (categories.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    ++failedOfFamily[x.family];
    for (const std::string& cat : categories) ++byCategory[cat];
    printFailure(x, v, opt.seed, index);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "\nseed " << opt.seed << ", crystals " << opt.first << " to " << opt.first + opt.count - 1
            << ", " << seconds << " s\n";
  for (const auto& [family, n] : ofFamily)
    std::cout << "  " << family << ": " << n << " crystals, " << failedOfFamily[family] << " failed\n";
  for (const auto& [cat, n] : byCategory) std::cout << "  " << cat << ": " << n << "\n";
  std::cout << "  entries not compared across factors (a feature near the tolerance): " << uncompared
            << ", of which they differ: " << uncomparedDiffer << "\n";
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 || opt.reportOnly ? 0 : 1;
}

}  // namespace
}  // namespace shape::test::sweep

int main(int argc, char** argv) {
  try {
    return shape::test::sweep::runSweep(shape::test::sweep::parse(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "hull_sweep: " << e.what() << "\n";
    return 2;
  }
}
