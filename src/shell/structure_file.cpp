#include "shell/structure_file.h"

#include "context/file_units.h"
#include "crystal/lines.h"
#include "textio.h"

namespace shell {

namespace {

// The CELL line of the dummy structure file. The start-up reads it back
// with the keyword columns 1-4 blanked, splitting the rest at blanks.
constexpr const char* kDummyCellLayout = "(A12,3F8.3,3F9.2)";
constexpr const char* kDummyCellHead = "CELL 0.71069";
constexpr std::size_t kKeywordColumns = 4;

// Columns 1-n of `line` blanked, as the readers do before a free-form read.
std::string blankColumns(const std::string& line, std::size_t n) {
  std::string s = line;
  for (std::size_t i = 0; i < n && i < s.size(); ++i) s[i] = ' ';
  return s;
}

void readOrFail(const std::string& line, std::initializer_list<textio::Target> targets,
                const std::string& fileName, int unit) {
  if (textio::readFree(line, targets) != textio::ReadStatus::Ok) {
    throw textio::FileError("bad number in '" + textio::fmt::printable(line) + "'", fileName,
                            unit);
  }
}

// The leading columns of a line as its keyword is compared: letters in
// upper case and a tab taken as a blank, so that "cell", "Rem sg" and
// "REM<tab>SG" read as "CELL" and "REM SG". Every column keeps its place.
std::string keywordColumns(const std::string& line) {
  std::string k = line.substr(0, 80);
  crystal::LUCASE(k);
  for (char& c : k) {
    if (c == '\t') c = ' ';
  }
  return k;
}

// "REM SG" and the space-group number, but not "REM SG  ASUN" or "REM SG
// ORGN": the word after "SG", whatever blanks or tabs stand before it.
bool isSpaceGroupLine(const std::string& line) {
  const std::string k = keywordColumns(line);
  if (!textio::fixed::startsWith(k, "REM SG")) return false;
  const std::size_t word = k.find_first_not_of(' ', 6);
  if (word == std::string::npos) return true;
  const std::string_view rest = std::string_view(k).substr(word);
  return !rest.starts_with("ASUN") && !rest.starts_with("ORGN");
}

}  // namespace

StructureHeader readStructureHeader(std::istream& in, const std::string& fileName) {
  StructureHeader h;
  textio::LineReader lines(in, 256, textio::LineReader::Tabs::Separating);
  std::string line;
  while (lines.next(line)) {
    if (!textio::fixed::startsWith(keywordColumns(line), "CELL")) continue;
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
    h.spaceGroupLine = lines.lineNumber();
    break;
  }
  return h;
}

std::optional<Cell> readP4pCell(std::istream& in, const std::string& fileName, int unit,
                                long* cellLine) {
  textio::LineReader lines(in, 256, textio::LineReader::Tabs::Separating);
  std::string line;
  while (lines.next(line)) {
    if (cellLine != nullptr) *cellLine = lines.lineNumber();
    // The blank after the keyword keeps out CELLSD and the like.
    if (!textio::fixed::startsWith(keywordColumns(line), "CELL ")) continue;
    Cell c{};
    if (textio::readFree(textio::fixed::field(line, 5, 256),
                         {&c[0], &c[1], &c[2], &c[3], &c[4], &c[5]}) != textio::ReadStatus::Ok) {
      throw textio::FileError(
          "cell line without six numbers '" + textio::fmt::printable(line) + "'", fileName, unit);
    }
    return c;
  }
  return std::nullopt;
}

bool dummyStructureHolds(const Cell& c) {
  using textio::fmt::item;
  return textio::fmt::firstUnreadable(kDummyCellLayout,
                                      {item(kDummyCellHead), item(c[0]), item(c[1]), item(c[2]),
                                       item(c[3]), item(c[4]), item(c[5])},
                                      kKeywordColumns) == textio::fmt::kAllFit;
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
