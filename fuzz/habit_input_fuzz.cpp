// The HABIT input generator ("&RID2adozu") on its outside files: the
// atom-type table htypcon.dat as start-up reads it, the template
// habit_s.inp and the per-molecule files qev/qevNN_chg.log, qevNN.xyz and
// qevNN_aty.lst of molecules 1 and 2; the isolated-atom dialog is answered
// by console lines through the console kit. The parts of the input (cut at
// NUL bytes), in order: console lines, htypcon.dat, habit_s.inp, then the
// charge, coordinate and type files of molecule 1 and of molecule 2 (an
// empty part leaves that file out). A table without END ends the start, so
// the generator runs only on a table that ends. The generator ends with its
// outputs, a message, or the fatal file error of a line that does not read;
// the charge list it writes reads back as the face analysis reads it.
#include <fstream>
#include <sstream>

#include "console_kit.h"
#include "context/vorfax_state.h"
#include "faces/block_input.h"
#include "fuzz_support.h"
#include "resources.h"
#include "shell/atom_types.h"
#include "shell/commands.h"
#include "textio.h"

namespace {
enum Part { Console, AtomTypes, Template, Molecule1, Molecule2 = Molecule1 + 3, kParts = Molecule2 + 3 };
const char* const kMoleculeFiles[] = {"_chg.log", ".xyz", "_aty.lst"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), kParts);
  std::vector<std::pair<std::string, std::string>> files = {{"exe/l_j_17.dat", "lj\n"}};
  if (!p[Template].empty()) files.emplace_back("habit_s.inp", p[Template]);
  for (int molecule = 0; molecule < 2; ++molecule) {
    for (int k = 0; k < 3; ++k) {
      const std::string& contents = p[Molecule1 + 3 * molecule + k];
      if (!contents.empty()) {
        files.emplace_back("qev/qev0" + std::to_string(molecule + 1) + kMoleculeFiles[k], contents);
      }
    }
  }
  fuzz::lay(files);
  const fuzz::InFolder inScratch(fuzz::scratch());

  std::istringstream in(p[Console]);
  std::ostringstream out;
  kit::ConsoleKit kit(resources::all(), in, out, {"vorfax"}, false);
  shell::Vorfax vx(kit);
  vx.job.DRIVE = fuzz::scratch() / "exe";
  vx.log.create(".");
  try {
    std::istringstream table(p[AtomTypes]);
    if (!shell::readAtomTypeTable(table, "htypcon.dat", vx.pairs, vx.log,
                                  [](const std::string&) {})) {
      return 0;
    }
    vx.set.IRSET(shell::irs::PairCount) = vx.pairs.count;
    if (vx.pairs.count < 0 || vx.pairs.count > shell::AtomTypePairs::kCapacity) __builtin_trap();
    shell::habitInputCommand(vx);
  } catch (const textio::FileError&) {
    return 0;
  }
  // Every line of a charge list the generator wrote gives an atom its type
  // and charge; a list of no atom is empty.
  std::ifstream charges("ru_aty.lst");
  if (charges) {
    faces::ChargeList list;
    const faces::ChargeRead read = faces::readChargeList(charges, list);
    if (!read.ok && read.line != 0) __builtin_trap();
  }
  return 0;
}
