#include "shell/structure_file.h"

#include "context/file_units.h"
#include "textio.h"

namespace shell {

namespace {

// The CELL line of the dummy structure file.
constexpr const char* kDummyCellLayout = "(A12,3F8.3,3F9.2)";
constexpr const char* kDummyCellHead = "CELL 0.71069";

// Columns 1-n of `line` blanked, as the readers do before a free-form read.
std::string blankColumns(const std::string& line, std::size_t n) {
  std::string s = line;
  for (std::size_t i = 0; i < n && i < s.size(); ++i) s[i] = ' ';
  return s;
}

void readOrFail(const std::string& line, std::initializer_list<textio::Target> targets,
                const std::string& fileName, int unit) {
  if (textio::readFree(line, targets) != textio::ReadStatus::Ok) {
    throw textio::FileError("bad number in '" + line + "'", fileName, unit);
  }
}

bool isSpaceGroupLine(const std::string& line) {
  using textio::fixed::startsWith;
  return startsWith(line, "REM SG") && !startsWith(line, "REM SG  ASUN") &&
         !startsWith(line, "REM SG  ORGN");
}

}  // namespace

StructureHeader readStructureHeader(std::istream& in, const std::string& fileName) {
  StructureHeader h;
  textio::LineReader lines(in, 256, textio::LineReader::Tabs::Separating);
  std::string line;
  while (lines.next(line)) {
    if (!textio::fixed::startsWith(line, "CELL")) continue;
    float wavelength = 0.0f;
    Cell& c = h.cell;
    readOrFail(blankColumns(line, 4), {&wavelength, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]},
               fileName, unit::Structure);
    h.cellFound = true;
    h.cellLine = lines.lineNumber();
    break;
  }
  if (!h.cellFound) return h;
  while (lines.next(line)) {
    if (!isSpaceGroupLine(line)) continue;
    readOrFail(blankColumns(line, 6), {&h.ISPGR}, fileName, unit::Structure);
    h.spaceGroupFound = true;
    break;
  }
  return h;
}

std::optional<Cell> readP4pCell(std::istream& in, const std::string& fileName, long* cellLine) {
  textio::LineReader lines(in, 256, textio::LineReader::Tabs::Separating);
  std::string line;
  while (lines.next(line)) {
    if (!textio::fixed::startsWith(line, "CELL")) continue;
    if (cellLine != nullptr) *cellLine = lines.lineNumber();
    Cell c{};
    readOrFail(blankColumns(line, 4), {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]}, fileName,
               unit::P4p);
    return c;
  }
  return std::nullopt;
}

bool dummyStructureHolds(const Cell& c) {
  return textio::fmt::fits(kDummyCellLayout, kDummyCellHead, c[0], c[1], c[2], c[3], c[4], c[5]);
}

void writeDummyStructure(std::ostream& out, const Cell& c) {
  using textio::fmt::put;
  put(out, "\n", "(A19)", "TITL Dummy INS file");
  put(out, "\n", kDummyCellLayout, kDummyCellHead, c[0], c[1], c[2], c[3], c[4], c[5]);
  put(out, "\n", "(A33)", "ZERR 4 0.001 0.001 0.001 0. 0. 0.");
  put(out, "\n", "(A4)", "FVAR");
  put(out, "\n", "(A6)", "HKLF 4");
}

void writeIdentitySymmetry(std::ostream& out) {
  using textio::fmt::put;
  put(out, "\n", "(A2)", " 1");
  put(out, "\n", "(A1)", " ");
  put(out, "\n", "(A12)", "   1   0   0");
  put(out, "\n", "(A12)", "   0   1   0");
  put(out, "\n", "(A12)", "   0   0   1");
}

}  // namespace shell
