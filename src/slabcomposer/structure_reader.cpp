#include "structure_reader.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "textio.h"

namespace slabcomposer {

const ReadRules kPackedCellRules{8, 6000, false};
const ReadRules kRereadRules{7, 0, true};

int CFIELDS(std::string& LINE) {
  LINE.resize(kLineWidth, ' ');
  for (std::size_t i = 0; i < kLineWidth - 1; ++i)
    if (static_cast<unsigned char>(LINE[i]) < 32) LINE[i] = ' ';
  int K = 0;
  for (std::size_t i = 0; i < kLineWidth - 1; ++i)
    if (LINE[i] == ' ' && static_cast<unsigned char>(LINE[i + 1]) > 32) ++K;
  return K;
}

void UCASE(std::string& LINE) {
  const std::size_t n = std::min(LINE.size(), kLineWidth - 1);
  for (std::size_t i = 0; i < n; ++i)
    if (LINE[i] >= 'a' && LINE[i] <= 'z') LINE[i] = static_cast<char>(LINE[i] - 'a' + 'A');
}

namespace {

using textio::fixed::startsWith;

// Reads lines of one file, each cut or padded to 80 columns.
class StructureLines {
 public:
  StructureLines(std::string_view name, std::istream& in) : name_(name), lines_(in, kLineWidth, textio::LineReader::Tabs::Separating) {}

  bool next(std::string& line) {
    if (!lines_.next(line)) return false;
    line.resize(kLineWidth, ' ');
    return true;
  }

  // Reads lines up to the one that starts with `keyword`; its absence is fatal.
  std::string skipTo(std::string_view keyword) {
    std::string line;
    while (next(line))
      if (startsWith(line, keyword)) return line;
    throw textio::FileError("end of file: no " + std::string(keyword) + " line", name_, 0);
  }

  // Free-form read of `text`; a short or bad read is fatal.
  void readNumbers(const std::string& text, const std::vector<textio::Target>& targets) {
    std::istringstream s(text);
    textio::LineReader lines(s);
    textio::FreeReader reader(lines);
    if (reader.read(targets) != textio::ReadStatus::Ok)
      throw textio::FileError("read error in line " + std::to_string(lines_.lineNumber()) +
                                  ": " + reader.error(),
                              name_, 0);
  }

  const std::string& name() const { return name_; }
  long lineNumber() const { return lines_.lineNumber(); }

 private:
  std::string name_;
  textio::LineReader lines_;
};

// Everything before the "CELL" line is skipped, except the counts line of a
// block when the rules ask for it.
Cell readCell(StructureLines& file, const ReadRules& rules, std::array<int, 3>& counts) {
  std::string line;
  while (file.next(line)) {
    if (rules.readCounts && startsWith(line, "REM IA IB IC")) {
      std::fill(line.begin(), line.begin() + 21, ' ');
      file.readNumbers(line, {&counts[0], &counts[1], &counts[2]});
    }
    if (startsWith(line, "CELL")) {
      std::fill(line.begin(), line.begin() + 4, ' ');
      float wavelength = 0;
      Cell A{};
      file.readNumbers(line, {&wavelength, &A[0], &A[1], &A[2], &A[3], &A[4], &A[5]});
      return A;
    }
  }
  throw textio::FileError("end of file: no CELL line", file.name(), 0);
}

// One atom line: name from columns 1-4, then SFAC number, x, y, z and, when
// the line has exactly the rules' number of fields, the last field as the
// fragment or molecule number (the fields between are not used).
void readAtom(StructureLines& file, std::string& line, const ReadRules& rules,
              AtomTable& atoms) {
  std::string name = line.substr(0, 4);
  std::fill(line.begin(), line.begin() + 4, ' ');
  const int fields = CFIELDS(line);
  float sfac = 0;
  std::array<float, 3> x{};
  int number = 0;
  std::vector<textio::Target> targets{&sfac, &x[0], &x[1], &x[2]};
  std::vector<float> unused;
  if (fields == rules.fieldsWithNumber) {
    unused.resize(static_cast<std::size_t>(rules.fieldsWithNumber - 5));
    for (float& u : unused) targets.push_back(&u);
    targets.push_back(&number);
  }
  file.readNumbers(line, targets);
  atoms.add(std::move(name), x, number);
}

}  // namespace

StructureFile readStructure(std::string_view name, const std::filesystem::path& dir,
                            const ReadRules& rules) {
  std::ifstream in = textio::files::openRead(name, 0, dir);
  return readStructure(name, in, rules);
}

StructureFile readStructure(std::string_view name, std::istream& in, const ReadRules& rules) {
  StructureLines file(name, in);
  StructureFile result;
  result.A = readCell(file, rules, result.counts);
  file.skipTo("FVAR");
  std::string line;
  long examined = 0;
  for (; rules.maxLines == 0 || examined < rules.maxLines; ++examined) {
    if (!file.next(line) || startsWith(line, "HKLF")) break;
    if (startsWith(line, "BX") || startsWith(line, "REM")) continue;
    readAtom(file, line, rules, result.atoms);
    result.atomLine.push_back(file.lineNumber());
  }
  if (examined == rules.maxLines) result.cutAtLimit = file.next(line) && !startsWith(line, "HKLF");
  for (int number : result.atoms.IFRAG) result.NFRAG = std::max(result.NFRAG, number);
  return result;
}

}  // namespace slabcomposer
