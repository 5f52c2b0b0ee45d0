// pliron: session records, answer readers, console and list-file writers.
#include "session.h"

#include <cctype>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <utility>

namespace pliron {

Session::Session(std::istream& in, std::ostream& console_, std::filesystem::path folder_)
    : console(console_), folder(std::move(folder_)), lines(in), freeReader(lines) {}

// ---------------------------------------------------------------- list file

void ListFile::open(const std::filesystem::path& folder) {
  close();
  file_ = textio::files::openWrite(kListFile, 0, folder);
}

void ListFile::close() {
  if (file_.is_open()) file_.close();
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

// Columns 1..width of a fixed-column answer; a comma ends the field early.
std::string fieldOf(std::string_view line, int width) {
  std::string field = textio::fixed::field(line, 1, width);
  if (auto comma = field.find(','); comma != std::string::npos) field.resize(comma);
  return field;
}

// The field without its blanks.
std::string withoutBlanks(std::string_view field) {
  std::string packed;
  for (char ch : field)
    if (ch != ' ') packed += ch;
  return packed;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

char readChar(Session& s) {
  std::string line = nextAnswer(s);
  return line.empty() ? ' ' : line[0];
}

bool parseI4(std::string_view line, int& value) {
  std::string text = withoutBlanks(fieldOf(line, 4));
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
    if (pos == text.size()) return false;  // a sign with no digit after it
  }
  int result = 0;
  for (; pos < text.size(); ++pos) {
    if (!isDigit(text[pos])) return false;
    result = result * 10 + (text[pos] - '0');  // at most four digits
  }
  value = negative ? -result : result;
  return true;
}

bool parseF74(std::string_view line, float& value) {
  constexpr int kImpliedDecimals = 4;
  std::string text = withoutBlanks(fieldOf(line, 7));
  if (text.empty()) {
    value = 0.0f;
    return true;
  }
  std::size_t pos = 0;
  std::string sign;
  if (text[pos] == '+' || text[pos] == '-') sign = text[pos++];
  // Mantissa: digits with at most one decimal point.
  std::string digits;
  bool point = false;
  std::size_t pointAt = 0;
  for (; pos < text.size(); ++pos) {
    char ch = text[pos];
    if (isDigit(ch)) {
      digits += ch;
    } else if (ch == '.' && !point) {
      point = true;
      pointAt = digits.size();
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  // Exponent: E, D or Q in either case with an optional sign, or a sign alone.
  long exponent = 0;
  if (pos < text.size()) {
    char ch = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
    if (ch == 'E' || ch == 'D' || ch == 'Q') ++pos;
    else if (ch != '+' && ch != '-') return false;
    bool negativeExp = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negativeExp = text[pos++] == '-';
    if (pos == text.size()) return false;
    for (; pos < text.size(); ++pos) {
      if (!isDigit(text[pos])) return false;
      exponent = exponent * 10 + (text[pos] - '0');
    }
    if (negativeExp) exponent = -exponent;
  }
  // Without a decimal point the last four digits of the mantissa are decimals.
  if (!point) {
    while (digits.size() < kImpliedDecimals) digits.insert(0, "0");
    pointAt = digits.size() - kImpliedDecimals;
  }
  std::string decimal = sign + digits.substr(0, pointAt) + "." + digits.substr(pointAt) + "e" +
                        std::to_string(exponent);
  value = std::strtof(decimal.c_str(), nullptr);
  return true;
}

int readI4(Session& s) {
  std::string line = nextAnswer(s);
  int value = 0;
  if (!parseI4(line, value))
    throw InputError("bad integer '" + textio::fixed::field(line, 1, 4) + "'");
  return value;
}

float readF74(Session& s) {
  std::string line = nextAnswer(s);
  float value = 0.0f;
  if (!parseF74(line, value))
    throw InputError("bad real number '" + textio::fixed::field(line, 1, 7) + "'");
  return value;
}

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

void writeCellBlock(Session& s) {
  const Cell& c = s.cell;
  listf(s,
        "(1H //5X,'CELL PARAMETERS'/5X,'a =',4X,F10.5,'(ANGSTROMS)'/"
        "5X,'b =',4X,F10.5,'(ANGSTROMS)'/5X,'c =',4X,F10.5,'(ANGSTROMS)'/"
        "5X,'alpha =',F10.5,'(DEGREES)'/5X,'beta  =',F10.5,'(DEGREES)'/"
        "5X,'gamma =',F10.5,'(DEGREES)'///)",
        c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
}

void writeResultsHeader(Session& s) {
  writeTitleBlock(s);
  writeCellBlock(s);
}

}  // namespace pliron
