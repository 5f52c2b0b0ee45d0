// "&RID2adozu" (the HABIT input generator) and "&Run_Habit" (the HABIT run).
#include "shell/habit.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "crystal/elements.h"
#include "crystal/lines.h"
#include "kit/kit.h"
#include "resources.h"
#include "context/file_units.h"
#include "shell/commands.h"
#include "pending_file.h"
#include "context/services.h"
#include "textio.h"

namespace shell {
namespace {

namespace atom_dlg = resources::isolated_atom;

constexpr const char* kTemplate = "habit_s.inp";
constexpr const char* kHabitInput = "habit.inp";
constexpr const char* kChargeList = "ru_aty.lst";
constexpr std::size_t kLineWidth = 256;

// Lines of habit_s.inp before the molecule list.
constexpr int kHeaderLines = 7;

// Why the generator stopped without output: the text of its message box.
// The atom-type advice, which tells that the input was made, never follows.
struct GeneratorStop {
  std::string message;
};

std::string noOutput(const std::string& why) {
  return joinLines({why, "habit.inp and ru_aty.lst not written"});
}

// The head of a refusal that names a line of the template.
std::string atLine(long line) {
  return std::string(kTemplate) + " line " + std::to_string(line) + ": ";
}

// A value bound for a field of habit.inp or ru_aty.lst: its edit
// descriptor, and where it came from (a file and line, the settings, the
// dialog) and what it is, which the refusal of a value that does not fit
// names.
struct Field {
  const char* edit;  // "F9.4"
  textio::Item value;
  std::string from = {};  // "qev/qev01_chg.log line 3"
  std::string what = {};  // "charge"; empty for a number of the template
};

// The line that the fields make for `file`, through the layout of their
// edit descriptors. A value that its field cannot hold in full (too wide,
// which would be written as asterisks, or not finite) stops the generator
// before the line is written, naming where the value came from. HABIT reads
// habit.inp in fixed columns; the face analysis reads ru_aty.lst at blanks
// after the name columns 1-4, so there a value that fills its field, and
// would run into the one before, stops the generator too.
std::string fittedLine(const char* file, const std::vector<Field>& fields) {
  std::string layout = "(";
  std::vector<textio::Item> items;
  for (const Field& f : fields) {
    layout += (items.empty() ? "" : ",") + std::string(f.edit);
    items.push_back(f.value);
  }
  layout += ")";
  constexpr std::size_t kNameColumns = 4;
  const std::size_t misfit = std::string_view(file) == kChargeList
                                 ? textio::fmt::firstUnreadable(layout, items, kNameColumns)
                                 : textio::fmt::firstMisfit(layout, items);
  if (misfit != textio::fmt::kAllFit) {
    const Field& f = fields[misfit];
    throw GeneratorStop{noOutput(f.from + ": " + (f.what.empty() ? "" : f.what + " ") +
                                 textio::fmt::freeLine({f.value}).substr(1) + " does not fit " +
                                 file + " (" + f.edit + ")")};
  }
  return textio::fmt::format(layout, items);
}

// A text file read line by line (lines cut at 256 columns, a trailing CR
// dropped). Not movable: the reader refers to the stream.
class Source {
 public:
  Source(std::string name, int unit)
      : name_(std::move(name)), unit_(unit), in_(textio::files::openRead(name_, unit_)),
        lines_(in_, kLineWidth) {}
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  const std::string& name() const { return name_; }

  // The next line, or false at the end of the file.
  bool tryNext(std::string& line) { return lines_.next(line); }

  // The next line; the end of the file stops the generator.
  std::string next() {
    std::string line;
    if (!lines_.next(line)) throw GeneratorStop{noOutput(name_ + " ends early")};
    return line;
  }

  // Passes over the heading: blank lines, then the first line that holds
  // anything.
  void skipHeading() {
    for (;;) {
      const std::string line = next();
      if (line.find_first_not_of(" \t") != std::string::npos) return;
    }
  }

  // A line that does not read as its layout: a fatal file error.
  textio::FileError bad(const std::string& what, const std::string& line) const {
    return textio::FileError(what + " in line " + std::to_string(lines_.lineNumber()) + " '" +
                                 line + "'",
                             name_, unit_);
  }

  long lineNumber() const { return lines_.lineNumber(); }

  // The file and the line last read, as a refusal names them.
  std::string here() const { return name_ + " line " + std::to_string(lineNumber()); }

 private:
  std::string name_;
  int unit_;
  std::ifstream in_;
  textio::LineReader lines_;
};

// The files of one molecule in qev/.
struct MoleculeFiles {
  explicit MoleculeFiles(const std::string& NN)
      : charges("qev/qev" + NN + "_chg.log", unit::MolCharges),
        coordinates("qev/qev" + NN + ".xyz", unit::MolCoordinates),
        types("qev/qev" + NN + "_aty.lst", unit::MolTypes) {
    charges.skipHeading();
    coordinates.skipHeading();
    types.skipHeading();
  }
  Source charges;
  Source coordinates;
  Source types;
};

// What the isolated-atom dialog gave for a single atom.
struct IsolatedAtom {
  int charge = 0;
  int habitType = 1;
  int atomType = 1;
};

// The atom line of the template (A4,I4): the label; the type is read only to
// check the line.
std::string readAtomLabel(Source& tpl, const std::string& line) {
  int type = 0;
  if (!textio::fixed::readInt(line, 5, 4, type)) throw tpl.bad("bad atom line", line);
  return textio::fixed::field(line, 1, 4);
}

// The value line of the template: four reals.
std::array<float, 4> readValues(Source& tpl, const std::string& line) {
  std::array<float, 4> v{};
  if (textio::readFree(line, {&v[0], &v[1], &v[2], &v[3]}) != textio::ReadStatus::Ok) {
    throw tpl.bad("bad value line", line);
  }
  return v;
}

// The force-field atom type of a coordinate line, layout
// (I6,2X,A4,F11.6,2F12.6,I6); the name and coordinates are checked only.
int readForceFieldType(Source& xyz, const std::string& line) {
  int number = 0, type = 0;
  float x = 0, y = 0, z = 0;
  using namespace textio::fixed;
  if (!readInt(line, 1, 6, number) || !readReal(line, 13, 11, 6, x) ||
      !readReal(line, 24, 12, 6, y) || !readReal(line, 36, 12, 6, z) ||
      !readInt(line, 48, 6, type)) {
    throw xyz.bad("bad coordinate line", line);
  }
  return type;
}

// The atom type of an atom-type line: the number after column 4.
int readAtomType(Source& types, const std::string& line) {
  int type = 0;
  if (textio::readFree(textio::fixed::field(line, 5, kLineWidth), {&type}) !=
      textio::ReadStatus::Ok) {
    throw types.bad("bad atom type line", line);
  }
  return type;
}

// The partial charge of a charge-file line; a line with no value after
// column 4 stops the generator.
float readCharge(Source& charges, const std::string& line) {
  float charge = 0.0f;
  switch (textio::readFree(textio::fixed::field(line, 5, kLineWidth), {&charge})) {
    case textio::ReadStatus::Ok: return charge;
    case textio::ReadStatus::End:
      throw GeneratorStop{noOutput("No charge in line " + std::to_string(charges.lineNumber()) +
                                   " of " + charges.name())};
    default: throw charges.bad("bad charge", line);
  }
}

// The generator, from the opened template to the complete outputs.
class HabitInputGenerator {
 public:
  explicit HabitInputGenerator(Vorfax& vx) : vx_(vx), tpl_(kTemplate, unit::HabitTemplate) {}

  void run() {
    textio::PendingFile habit(kHabitInput, unit::HabitInput);
    copyFromInstallation(vx_, "l_j_17.dat");
    copyFromInstallation(vx_, "l_j_103.dat");
    const int NMOL = copyHeader(habit.out());
    const std::vector<int> INMOL1 = copyMoleculeList(habit.out(), NMOL);
    checkAtomsFollow(INMOL1);
    textio::PendingFile ruAty(kChargeList, unit::ChargeList);
    for (int J = 1; J <= NMOL; ++J) writeMolecule(J, INMOL1[J - 1], habit.out(), ruAty.out());
    copyTail(habit.out());
    habit.commit();
    ruAty.commit();
  }

 private:
  void writeLine(std::ostream& out, std::string_view line) {
    out << textio::fmt::trimmed(line) << '\n';
  }

  // Lines 1-7; line 6 takes SCHG. Returns the number of molecules.
  int copyHeader(std::ostream& out) {
    int NMOL = 0;
    for (int i = 1; i <= kHeaderLines; ++i) {
      std::string line = tpl_.next();
      if (i == 5) {
        int i1 = 0, i2 = 0;
        if (textio::readFree(line, {&i1, &i2}) != textio::ReadStatus::Ok)
          throw tpl_.bad("bad line 5", line);
      } else if (i == 6) {
        int n = 0;
        float r1 = 0.0f, r2 = 0.0f;
        if (textio::readFree(line, {&n, &r1, &r2}) != textio::ReadStatus::Ok)
          throw tpl_.bad("bad line 6", line);
        line = fittedLine(kHabitInput, {{"I3", n, tpl_.here()},
                                        {"F8.3", r1, tpl_.here()},
                                        {"F8.3", vx_.set.RSET(rss::Schg), "Setup", "SCHG"}});
      }
      writeLine(out, line);
      if (i == kHeaderLines && textio::readFree(line, {&NMOL}) != textio::ReadStatus::Ok)
        throw tpl_.bad("bad line 7", line);
    }
    // No molecule gives no atom: an empty ru_aty.lst is no charge list.
    if (NMOL < 1) {
      throw GeneratorStop{noOutput(atLine(tpl_.lineNumber()) + "the number of molecules is " +
                                   std::to_string(NMOL) + ", below 1")};
    }
    if (NMOL > kMaxMolecules) {
      throw GeneratorStop{noOutput(std::string(kTemplate) + " lists " + std::to_string(NMOL) +
                                   " molecules; at most " + std::to_string(kMaxMolecules) +
                                   " are allowed")};
    }
    return NMOL;
  }

  // The molecule list: the atom count of each molecule.
  std::vector<int> copyMoleculeList(std::ostream& out, int NMOL) {
    std::vector<int> counts;
    for (int J = 1; J <= NMOL; ++J) {
      const std::string line = tpl_.next();
      int n = 0;
      if (textio::readFree(line, {&n}) != textio::ReadStatus::Ok)
        throw tpl_.bad("bad molecule line", line);
      if (n < 1) {
        throw GeneratorStop{noOutput(atLine(tpl_.lineNumber()) + "molecule " + std::to_string(J) +
                                     " has " + std::to_string(n) + " atoms, below 1")};
      }
      counts.push_back(n);
      writeLine(out, line);
    }
    return counts;
  }

  // The atoms of the molecule list must all be in the template, two lines
  // each after the list: a count beyond them would take the lines after the
  // atoms for atoms, or run past the end of the file. Checked before
  // anything is written, naming the molecule's line.
  void checkAtomsFollow(const std::vector<int>& counts) {
    const long listEnd = tpl_.lineNumber();
    long long needed = 0;
    for (int n : counts) needed += 2LL * n;
    Source rest(kTemplate, unit::HabitTemplate);
    std::string line;
    long long there = 0;
    for (long i = 0; i < listEnd; ++i) rest.tryNext(line);
    while (there < needed && rest.tryNext(line)) ++there;
    if (there >= needed) return;
    const long long atomsThere = there / 2;
    long long before = 0;  // atoms of the molecules before molecule J
    for (std::size_t j = 0; j < counts.size(); ++j) {
      if (before + counts[j] > atomsThere) {
        const long firstListLine = listEnd - static_cast<long>(counts.size()) + 1;
        throw GeneratorStop{noOutput(
            atLine(firstListLine + static_cast<long>(j)) + "molecule " + std::to_string(j + 1) +
            " has " + std::to_string(counts[j]) + " atoms, but the file ends after " +
            std::to_string(atomsThere - before) + " of them")};
      }
      before += counts[j];
    }
  }

  void writeMolecule(int J, int N, std::ostream& habit, std::ostream& ruAty) {
    std::unique_ptr<MoleculeFiles> files;
    if (N > 1) {
      const std::string NN = moleculeNumber(J);
      checkChargeFile(NN);
      files = std::make_unique<MoleculeFiles>(NN);
    }
    for (int atom = 1; atom <= N; ++atom) {
      if (N == 1) writeSingleAtom(habit, ruAty);
      else writeMoleculeAtom(*files, habit, ruAty);
    }
  }

  // The charge file of molecule NN must open: missing, it gets the box of
  // a missing file; a folder or a file that cannot be opened is named with
  // what is wrong with it.
  void checkChargeFile(const std::string& NN) {
    const std::string name = "qev/qev" + NN + "_chg.log";
    const std::string why = textio::files::unreadableReason(name);
    if (why.empty() && isPresent(vx_, name)) return;
    if (why.empty() || why == textio::files::kNotFound) {
      throw GeneratorStop{noOutput("NO  qev" + NN + "_chg.log found")};
    }
    throw GeneratorStop{noOutput(name + " cannot be read: " + why)};
  }

  void writeMoleculeAtom(MoleculeFiles& f, std::ostream& habit, std::ostream& ruAty) {
    const std::string label = readAtomLabel(tpl_, tpl_.next());
    const int forceFieldType = readForceFieldType(f.coordinates, f.coordinates.next());
    const Field habitType{"I4",
                          habitAtomType(vx_.pairs, vx_.set.IRSET(irs::PairCount), forceFieldType,
                                        label),
                          "htypcon.dat (force-field type " + std::to_string(forceFieldType) +
                              ", " + f.coordinates.here() + ")",
                          "HABIT type"};
    const Field atomType{"I6", readAtomType(f.types, f.types.next()), f.types.here(),
                         "atom type"};
    std::array<float, 4> v = readValues(tpl_, tpl_.next());
    const std::string valuesFrom = tpl_.here();
    v[3] = readCharge(f.charges, f.charges.next());
    writeAtom(habit, ruAty, label, habitType, v, valuesFrom, f.charges.here(), atomType);
  }

  void writeSingleAtom(std::ostream& habit, std::ostream& ruAty) {
    const std::string label = readAtomLabel(tpl_, tpl_.next());
    const std::optional<IsolatedAtom> a = askIsolatedAtom(label);
    const std::string dialog = "Isolated atom " + textio::fmt::trimmed(label);
    if (!a) throw GeneratorStop{noOutput(dialog + ": no values given (dialog closed)")};
    std::array<float, 4> v = readValues(tpl_, tpl_.next());
    const std::string valuesFrom = tpl_.here();
    v[3] = static_cast<float>(a->charge);
    writeAtom(habit, ruAty, label, {"I4", a->habitType, dialog, "HABIT type"}, v, valuesFrom,
              dialog, {"I6", a->atomType, dialog, "atom type"});
  }

  // The lines of one atom: label and HABIT type, then the template's three
  // numbers and the charge, in habit.inp; label, atom type and charge in
  // ru_aty.lst. Every value is checked before any of them is written.
  void writeAtom(std::ostream& habit, std::ostream& ruAty, const std::string& label,
                 const Field& habitType, const std::array<float, 4>& v,
                 const std::string& valuesFrom, const std::string& chargeFrom,
                 const Field& atomType) {
    const std::string atomLine = fittedLine(kHabitInput, {{"A4", label}, habitType});
    const std::string valueLine = fittedLine(kHabitInput, {{"F9.4", v[0], valuesFrom},
                                                           {"F9.4", v[1], valuesFrom},
                                                           {"F9.4", v[2], valuesFrom},
                                                           {"F9.4", v[3], chargeFrom, "charge"}});
    const std::string chargeLine =
        fittedLine(kChargeList, {{"A4", label}, atomType, {"F10.4", v[3], chargeFrom, "charge"}});
    writeLine(habit, atomLine);
    writeLine(habit, valueLine);
    ruAty << chargeLine << '\n';
  }

  // Dialog 108, loaded afresh so that its defaults come back each time.
  // Nothing when it was closed without its OK button (the close request,
  // the end of input): the defaults it shows were never given.
  std::optional<IsolatedAtom> askIsolatedAtom(const std::string& label) {
    vx_.kit.WDialogLoad(atom_dlg::Dialog);
    vx_.kit.WDialogSelect(atom_dlg::Dialog);
    vx_.kit.WDialogPutString(atom_dlg::AtomLabel, label);
    return kit::valuesOnOk(vx_.kit, atom_dlg::Ok, [this] {
      IsolatedAtom a;
      a.charge = vx_.kit.WDialogGetInteger(atom_dlg::Charge);
      a.habitType = vx_.kit.WDialogGetInteger(atom_dlg::HabitType);
      a.atomType = vx_.kit.WDialogGetInteger(atom_dlg::TinkerType);
      return a;
    });
  }

  void copyTail(std::ostream& out) {
    std::string line;
    for (int n = 0; n < kMaxTailLines && tpl_.tryNext(line); ++n) writeLine(out, line);
  }

  Vorfax& vx_;
  Source tpl_;
};

void showAtomTypeAdvice(Vorfax& vx) {
  messageBox(vx, joinLines({"You can check atom types using",
                            "Edit_Habit.inp It is important that all H atoms",
                            "attached to N and O are set to type 2"}));
}

}  // namespace

int habitAtomType(const AtomTypePairs& pairs, int pairCount, int forceFieldType,
                  std::string_view label) {
  const int n = std::clamp(pairCount, 0, AtomTypePairs::kCapacity);
  bool paired = false;
  int type = 0;
  for (int i = 0; i < n; ++i) {
    if (pairs.IMM3P[static_cast<std::size_t>(i)] == forceFieldType) {
      type = pairs.IHAGP[static_cast<std::size_t>(i)];
      paired = true;
    }
  }
  if (paired) return type;
  const crystal::AtomName name = crystal::toAtomName(label);
  return 100 + crystal::ATNUM(name);
}

std::string moleculeNumber(int J) { return (J < 10 ? "0" : "") + std::to_string(J); }

void habitInputCommand(Vorfax& vx) {
  if (!isPresent(vx, kTemplate)) {
    messageBox(vx, joinLines({"NO habit_s.inp found ",
                              "Write the template habit_s.inp into the job folder,",
                              "and for each molecule of more than one atom",
                              "qev/qevNN_chg.log, qevNN.xyz and qevNN_aty.lst",
                              "(NN = 01, 02, ...), as the README describes"}));
    return;
  }
  try {
    HabitInputGenerator generator(vx);
    generator.run();
  } catch (const GeneratorStop& stop) {
    messageBox(vx, stop.message);
    return;
  }
  statusText(vx, part::Progress, "Habit input generated");
  showAtomTypeAdvice(vx);
}

void habitRunCommand(Vorfax& vx) {
  vx.kit.IOsDeleteFile("youngs.dat");
  if (vx.set.IRSET(irs::Youngs) == 1) {
    textio::OutputFile youngs = textio::files::openWrite("YOUNGS.DAT", unit::Youngs);
  }
  for (const char* data : {"htypcon.dat", "l_j_17.dat", "l_j_103.dat"}) {
    copyFromInstallation(vx, data);
  }
  if (!isPresent(vx, kHabitInput)) {
    messageBox(vx, "No habit.inp Use RID2Adozu etc.", kit::BoxIcon::Question,
               kit::BoxType::YesNo, 2);
    return;
  }
  statusText(vx, part::Progress, "Habit running");
  vx.kit.IOsCommand({installPath(vx, "habit")}, kit::CommandHidden | kit::CommandWait);
  statusText(vx, part::Progress, "Habit finished");
  vx.set.IRSET(irs::UseDummy) = 0;
}

}  // namespace shell
