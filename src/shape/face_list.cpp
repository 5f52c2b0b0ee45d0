#include "shape/face_list.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "context/file_units.h"
#include "context/services.h"
#include "crystal/metric/bfdh_list.h"
#include "shape/viewer_files.h"
#include "shape/symmetry.h"
#include "textio.h"

namespace shape {

namespace {

// The weight that the BFDH step gives every plane, as written.
constexpr const char* kBfdhWeightText = "       10.";

// One plane of pli_face.lst.
struct ListedPlane {
  Miller hkl;
  bool sameSpacing;  // marked as a further plane of the form before it
};

// Whether pli_face.lst is still as it was when kest failed at this start
// (an earlier list that kest did not replace, or none): then no crystal is
// built from it, and the run log and a box say why, with what kest said. A
// list written since, by the user, is taken.
bool isListOfAFailedStart(shell::Vorfax& vx) {
  const auto& failure = vx.kestFailure;
  if (!failure || textio::files::stamp(kBfdhList) != failure->list) return false;
  const std::string lines[] = {
      std::string(kBfdhList) +
          (failure->list ? " is not this start's list: no BFDH crystal built"
                         : " not found: no BFDH crystal built"),
      "kest ended with status " + std::to_string(failure->status) + " at this start: " +
          failure->said,
      "Start the job again once kest can write the list, or write one with Edit BFDH face list "
      "(h k l per line, an empty line at the end) and run Quavel again"};
  shell::logAndShowLines(vx, {lines[0], lines[1], lines[2]});
  return true;
}

// A word of a command line as it is typed into a shell: as it stands when
// it holds nothing the shell would take apart, else in single quotes.
std::string typedWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("/._+-,:@%=").find(c) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The planes of pli_face.lst, in list order; nothing when the list is
// missing or left by a failed start, a line does not begin with three
// integers or has an index beyond the list's limits (the box is shown).
std::optional<std::vector<ListedPlane>> readBfdhList(shell::Vorfax& vx) {
  if (isListOfAFailedStart(vx)) return std::nullopt;
  std::ifstream in = textio::files::openIfPresent(kBfdhList, unit::BfdhList);
  if (!in.is_open() && vx.groupWithoutKest != 0) {
    // Starting again would not help: kest is never run for this group. The
    // script lists the planes from the group's own operations; vorfax
    // starts no kest that would overwrite its list, and deletes the list
    // only at its end.
    const std::string lines[] = {
        "pli_face.lst not found: no BFDH crystal built",
        "Space group " + std::to_string(vx.groupWithoutKest) +
            " is one that SPG_A.LST marks as not handled: kest does not run for it, "
            "so its BFDH list is not made",
        "The suite's bfdh_list.py makes the list for any space group; in the job folder run",
        typedWord(shell::installPath(vx, "bfdh_list.py")) + " " +
            typedWord(shell::jobFileName(vx.job.JNAME + ".INS")) + " > pli_face.lst",
        "while vorfax runs or before it starts, or paste its output into the editor that "
        "Quavel opens; then choose Quavel again"};
    shell::logAndShowLines(vx, {lines[0], lines[1], lines[2], lines[3], lines[4]});
    return std::nullopt;
  }
  if (!in.is_open() && vx.spaceGroupLine.namesNoGroup()) {
    // Starting again cannot help until the line names a group.
    shell::messageBox(
        vx, shell::joinLines({"pli_face.lst not found: no BFDH crystal built",
                              vx.spaceGroupLine.where(vx.job.JNAME) +
                                  " names no space group (1 to 230), so kest made no list: mend "
                                  "the REM SG line and start the job again, or write h k l per "
                                  "line and an empty line at the end"}));
    return std::nullopt;
  }
  if (!in.is_open()) {
    shell::messageBox(vx, shell::joinLines({"pli_face.lst not found: no BFDH crystal built",
                                            "kest writes it when vorfax starts on a job whose "
                                            "space group SPG_A.LST lists: start the job again, or "
                                            "write h k l per line and an empty line at the end"}));
    return std::nullopt;
  }
  textio::LineReader lines(in);
  std::vector<ListedPlane> planes;
  std::string line;
  while (lines.next(line)) {
    const std::string text = textio::fmt::trimmed(line);
    if (text.size() < 3) break;
    Miller hkl{};
    std::string fault;
    if (textio::readFree(line, {&hkl[0], &hkl[1], &hkl[2]}) != textio::ReadStatus::Ok) {
      fault = "does not begin with h k l";
    } else if (!crystal::bfdh_list::holds(hkl[0], hkl[1], hkl[2])) {
      fault = "has an index beyond " + crystal::bfdh_list::limitsText();
    }
    if (!fault.empty()) {
      shell::messageBox(vx, shell::joinLines({textio::fmt::free(kBfdhList, "line",
                                                                  lines.lineNumber(), fault),
                                              "Mend it with Edit BFDH face list and run Quavel "
                                              "again"}));
      return std::nullopt;
    }
    planes.push_back({hkl, crystal::bfdh_list::endsWithSameSpacingMark(line)});
  }
  return planes;
}

// The planes for the face file: every form line, and each marked plane
// that the symmetry expansion to come does not make from the planes kept
// before it. Planes of one spacing that the point group does not relate
// (h k 0 and k h 0 in 4/m; h 0 l and -h 0 l in a monoclinic cell whose beta
// is 90) so all reach the crystal, while a form that the group makes whole
// gives its form line alone. Without the expansion ("Use Dummy", or no
// symmetry file) a marked plane is kept unless it is a kept plane or its
// opposite.
std::vector<Miller> planesForFaceFile(const shell::Vorfax& vx,
                                      const std::vector<ListedPlane>& listed) {
  const bool marked = std::any_of(listed.begin(), listed.end(),
                                  [](const ListedPlane& p) { return p.sameSpacing; });
  std::vector<SymmetryOp> ISYMM;
  if (marked && vx.set.IRSET(shell::irs::UseDummy) == 0) ISYMM = readOperationsQuietly(vx);
  std::vector<Miller> kept;
  std::set<Miller> made;  // what the expansion makes of the planes kept
  for (const ListedPlane& p : listed) {
    if (p.sameSpacing && made.contains(p.hkl)) continue;
    kept.push_back(p.hkl);
    for (const Miller& m : expansionOf(ISYMM, p.hkl)) made.insert(m);
  }
  return kept;
}

// The records after the 100th, which the plane list has no room for: they
// are counted, not read into it, up to the end record or the end of the
// file. A record that does not read as numbers ends the count, as it would
// have ended the reading; it is no file error here.
int countRecordsLeftOut(textio::FreeReader& reader) {
  int count = 0;
  Miller hkl{};
  float weight = 0.0f;
  while (reader.read({&hkl[0], &hkl[1], &hkl[2], &weight}) == textio::ReadStatus::Ok &&
         hkl[0] != 99) {
    ++count;
  }
  return count;
}

}  // namespace

FaceLabel planeLabel(const Miller& hkl) {
  return textio::fmt::line("(3I2)", hkl[0], hkl[1], hkl[2]);
}

FaceLabel faceFileLabel(const Miller& hkl) {
  return hkl[0] > -10 && hkl[0] < 10 ? planeLabel(hkl) : kBlankLabel;
}

bool rebuildFaceFileFromBfdhList(shell::Vorfax& vx, kit::fileset::FileSet& outputs) {
  shell::runEditor(vx, kBfdhList);
  const std::optional<std::vector<ListedPlane>> listed = readBfdhList(vx);
  if (!listed) return false;
  std::ostringstream out;
  out << textio::fmt::free("1 / d input file (leave this line)") << '\n';
  for (const Miller& p : planesForFaceFile(vx, *listed)) {
    textio::fmt::put(out, "\n", "(3I4,A10)", p[0], p[1], p[2], kBfdhWeightText);
    const Miller q = opposite(p);
    textio::fmt::put(out, "\n", "(3I4,A10)", q[0], q[1], q[2], kBfdhWeightText);
  }
  outputs.add(kFaceFile, out.str(), shell::unit::FaceFile);
  return true;
}

bool readFaceRecords(shell::Vorfax& vx, std::istream& in, ShapeState& state) {
  const bool asem = vx.set.IRSET(shell::irs::Method) == 1;
  PlaneList& p = state.planes;
  WeightRange& w = state.weights;
  w.EMAX = 0.0f;
  w.EMIN = 1000.0f;
  textio::LineReader lines(in);
  // The title line is passed over. An empty file reads as one of a title
  // alone: no records, and the shape's box says that no crystal is built,
  // as for a file of blanks or NULs.
  std::string title;
  lines.next(title);
  textio::FreeReader reader(lines);
  state.leftOut.records = 0;
  for (int record = 1;; ++record) {
    if (record > kMaxPlanes) {
      state.leftOut.records = countRecordsLeftOut(reader);
      break;
    }
    const auto I = static_cast<std::size_t>(p.NPLANE);
    p.FNAME[I] = kBlankLabel;
    Miller& hkl = p.IPLANE[I];
    float& weight = p.PLANEE[I];
    const textio::ReadStatus status = reader.read({&hkl[0], &hkl[1], &hkl[2], &weight});
    if (status == textio::ReadStatus::End) break;
    if (status != textio::ReadStatus::Ok) {
      throw textio::FileError(reader.error(), "HATEN.DAT", shell::unit::FaceFile);
    }
    if (asem && weight < 0.0f) {
      shell::messageBox(vx, "Slice Energy positive Check Habit output", kit::BoxIcon::Information);
      return false;
    }
    if (hkl[0] == 99) break;
    // A plane 0 0 0, or a weight of 0 that the inversion would make
    // infinite, gives no face: it is passed over, and the log says so.
    const bool nullPlane = hkl == Miller{0, 0, 0};
    if (nullPlane || (asem && weight == 0.0f)) {
      vx.log.free("Face record", record, "skipped:", hkl[0], hkl[1], hkl[2], weight,
                  nullPlane ? "is no plane" : "has weight 0");
      continue;
    }
    if (weight > w.EMAX) w.EMAX = weight;
    if (weight < w.EMIN) w.EMIN = weight;
    p.FNAME[I] = faceFileLabel(hkl);
    ++p.NPLANE;
  }
  return true;
}

}  // namespace shape
