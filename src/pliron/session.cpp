// pliron: session records, answer readers, console and list-file writers.
#include "session.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <utility>

namespace pliron {

Session::Session(std::istream& in, std::ostream& console_, std::filesystem::path folder_)
    : console(console_), folder(std::move(folder_)), lines(in), freeReader(lines) {}

// ---------------------------------------------------------------- list file

void ListFile::open(const std::filesystem::path& folder) {
  close();
  file_.open(kListFile, 0, folder);
}

void ListFile::close() {
  if (!file_.isOpen()) return;
  try {
    file_.commit();
  } catch (const textio::FileError&) {
    file_.discard();
    throw;
  }
}

void output(Session& s, int what) {
  if (what == 0 || what == 2)
    s.list.close();
  else
    s.list.open(s.folder);
}

// ---------------------------------------------------------------- answers

namespace {

// The next answer line; the end of the input is an input error.
std::string nextAnswer(Session& s) {
  s.console.flush();
  std::string line;
  if (!s.lines.next(line)) throw InputError("end of input");
  return line;
}

// The first `width` columns of an answer line read by `parse`; a field
// that holds no number of that kind is an input error quoting the field.
template <typename T>
T fieldValue(const std::string& line, bool (*parse)(std::string_view, T&), int width,
             const char* kind) {
  T value{};
  if (!parse(line, value))
    throw InputError(std::string("bad ") + kind + " '" + textio::fixed::field(line, 1, width) +
                     "'");
  return value;
}

// A fixed-column answer: the field of the next answer line.
template <typename T>
T readField(Session& s, bool (*parse)(std::string_view, T&), int width, const char* kind) {
  return fieldValue(nextAnswer(s), parse, width, kind);
}

}  // namespace

char readChar(Session& s) {
  std::string line = nextAnswer(s);
  return line.empty() ? ' ' : line[0];
}

bool parseI4(std::string_view line, int& value) {
  return textio::fixed::readInt(line, 1, 4, value);
}

bool parseF74(std::string_view line, float& value) {
  return textio::fixed::readReal(line, 1, 7, 4, value);
}

int readI4(Session& s) { return readField(s, parseI4, 4, "integer"); }

float readF74(Session& s) { return readField(s, parseF74, 7, "real number"); }

void readFree(Session& s, std::initializer_list<textio::Target> targets) {
  s.console.flush();
  switch (s.freeReader.read(targets)) {
    case textio::ReadStatus::Ok:
      return;
    case textio::ReadStatus::End:
      throw InputError("end of input");
    case textio::ReadStatus::Bad:
      throw InputError(s.freeReader.error());
  }
}

// ---------------------------------------------------------------- writing

void message(Session& s, std::string_view text) {
  s.console << ' ' << text << kEol;
}

void show(Session& s, std::string_view layout, const std::vector<textio::Item>& items) {
  textio::fmt::write(s.console, layout, items, kEol);
}

void toList(Session& s, std::string_view layout, const std::vector<textio::Item>& items) {
  if (s.list.isOpen()) textio::fmt::write(s.list.stream(), layout, items, kEol);
}

void result(Session& s, int iout, std::string_view layout, const std::vector<textio::Item>& items) {
  show(s, layout, items);
  if (iout == 1) toList(s, layout, items);
}

void writeTitleBlock(Session& s) { listf(s, "(/////5X,A50,// )", s.TITLE); }

namespace {

// The cell block: a line of one blank and an empty line, "CELL PARAMETERS"
// and the six values of `cell` one to a line, then three empty lines.
constexpr std::string_view kCellBlock =
    "(1H //5X,'CELL PARAMETERS'/5X,'a =',4X,F10.5,'(ANGSTROMS)'/"
    "5X,'b =',4X,F10.5,'(ANGSTROMS)'/5X,'c =',4X,F10.5,'(ANGSTROMS)'/"
    "5X,'alpha =',F10.5,'(DEGREES)'/5X,'beta  =',F10.5,'(DEGREES)'/"
    "5X,'gamma =',F10.5,'(DEGREES)'///)";

std::vector<textio::Item> cellItems(const Cell& c) {
  return {textio::fmt::item(c.a),     textio::fmt::item(c.b),    textio::fmt::item(c.c),
          textio::fmt::item(c.alpha), textio::fmt::item(c.beta), textio::fmt::item(c.gamma)};
}

}  // namespace

void writeCellBlock(Session& s) { toList(s, kCellBlock, cellItems(s.cell)); }

void resultCellBlock(Session& s, int iout) { result(s, iout, kCellBlock, cellItems(s.cell)); }

std::size_t firstValueBeyondCellBlock(const Cell& cell) {
  return textio::fmt::firstMisfit(kCellBlock, cellItems(cell));
}

void writeResultsHeader(Session& s) {
  writeTitleBlock(s);
  writeCellBlock(s);
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A count read as readI4 reads it, but whole where its digits run on past
// the fourth column. A count beyond the integers is the largest or the
// smallest integer, by its sign.
int readCount(Session& s) {
  const std::string line = nextAnswer(s);
  int n = fieldValue(line, parseI4, 4, "integer");
  if (line.size() > 4 && isDigit(line[3]) && isDigit(line[4])) {
    std::size_t end = 4;
    while (end < line.size() && isDigit(line[end])) ++end;
    if (!textio::fixed::readInt(line, 1, static_cast<int>(end), n))
      n = n < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  }
  return n;
}

}  // namespace

int askPlaneCount(Session& s, std::string_view question, std::string_view limits,
                  int byDefault, int most) {
  for (;;) {
    message(s, question);
    message(s, limits);
    const int n = readCount(s);
    if (n == 0) return byDefault;
    if (n < 0) {
      message(s, "At least 1 plane - try again");
    } else if (n > most) {
      message(s, "At most " + std::to_string(most) + " planes - try again");
    } else {
      return n;
    }
  }
}

int askListFile(Session& s, std::string_view question) {
  message(s, question);
  if (isNo(readChar(s))) return 0;
  output(s, 1);
  return 1;
}

int offerListFile(Session& s, std::string_view question) {
  const int iout = askListFile(s, question);
  if (iout == 1) writeResultsHeader(s);
  return iout;
}

}  // namespace pliron
