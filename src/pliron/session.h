// pliron: the session that every dialogue of the program works on.
//
// The program is a question-and-answer calculator on the console. A Session
// holds the records that live for the whole run (the cell, the title, the
// metric tensors, the angle routines' list-file flag, the plane list of the
// morphology aid, the extinction conditions), the console streams and the
// list file PLIRON.LST, together with the readers of the four kinds of
// answer and the writers of console and list-file lines.
//
// Every line written, on the console and in PLIRON.LST, ends with CR LF.
// An input error (text where a number is read, the end of the input at any
// read) throws InputError; a file that cannot be opened or created throws
// textio::FileError. Both end the program with exit status 2 (runPliron).
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pending_file.h"
#include "textio.h"

namespace pliron {

// Line end of every line that pliron writes.
inline constexpr std::string_view kEol = "\r\n";

// Name of the cell input file and of the list file, looked for in the
// session's folder.
inline constexpr std::string_view kInputFile = "PLIRON.INP";
inline constexpr std::string_view kListFile = "PLIRON.LST";

// An answer that cannot be read: text where a number is expected, or the end
// of the input before a read has its values. Ends the program (status 2).
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- records

// Record `cell`: edges in angstrom, angles in degrees; zero at start.
struct Cell {
  float a = 0.0f, b = 0.0f, c = 0.0f;
  float alpha = 0.0f, beta = 0.0f, gamma = 0.0f;
};

// A metric tensor in the element order (1,1), (2,2), (3,3), (1,3), (2,3),
// (1,2): a², b², c², ac cos beta, bc cos alpha, ab cos gamma.
using Tensor = std::array<float, 6>;

// Record `out`: the list-file flag of the angle routines.
struct Out {
  int IOUT = 0;
};

// Record `inter`: the plane list and angle table of the morphology aid
// (the program numbers planes from 1; index 0 here holds plane 1).
struct Inter {
  static constexpr int kPlanes = 100;
  std::array<int, kPlanes> IH{}, IK{}, IL{};
  std::array<std::array<float, kPlanes>, kPlanes> ANG{};
  int NANG = 0;
};

// Condition table `icon`/`ncon`: per zone identifier 1..20 (index 0 is zone
// identifier 1) the condition code (0: none) and its modulus.
struct Conditions {
  static constexpr int kZones = 20;
  std::array<int, kZones> icon{}, ncon{};
};

// The list file PLIRON.LST: closed at start; `output` opens and closes it.
// A new list is written beside the earlier one, which it replaces only when
// closed: a session cut short (an input error, a file error, a signal)
// leaves the earlier list.
class ListFile {
 public:
  // Starts the file anew in `folder` (an open file is closed first);
  // throws textio::FileError when it cannot be created.
  void open(const std::filesystem::path& folder);
  // Closes the file, which then replaces the earlier one; nothing happens
  // when none is open. Throws textio::FileError naming PLIRON.LST when a
  // line could not be written: the earlier file then stays.
  void close();
  // Drops a list not yet closed: the earlier file stays as it was.
  void discard() noexcept { file_.discard(); }
  bool isOpen() const { return file_.isOpen(); }
  std::ostream& stream() { return file_.out(); }

 private:
  textio::PendingFile file_;
};

// The last zone and observed angle that the morphology aid's searches were
// given: an answer that supplies no value (a slash, empty fields) keeps
// them. Zero before the first search.
struct SearchAnswers {
  int u = 0, v = 0, w = 0;
  float observed = 0.0f;
};

// ---------------------------------------------------------------- session

struct Session {
  // `in`: the answers; `console`: questions, menus and results; `folder`:
  // where PLIRON.INP is read and PLIRON.LST written (the current folder).
  Session(std::istream& in, std::ostream& console,
          std::filesystem::path folder = ".");
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Records that live for the whole run, zero at start.
  Cell cell;
  std::string TITLE;  // record `til`: 50 characters once `input` has run
  Tensor tend{};      // direct metric tensor (Å²), written by `setup`
  Tensor tenr{};      // reciprocal metric tensor (Å⁻²), written by `setup`
  Out out;
  Inter inter;
  Conditions con;
  SearchAnswers searches;

  std::ostream& console;
  ListFile list;
  std::filesystem::path folder;

  textio::LineReader lines;
  textio::FreeReader freeReader;
};

// ---------------------------------------------------------------- answers
// Each reader first flushes the console, so a question is complete before
// the program waits, and throws InputError at the end of the input.

// A one-character answer ("(A1)"): the first character of the next line; an
// empty line gives a blank.
char readChar(Session& s);

// The letters that differ from a question's default: Y/y on a "default=n"
// question, N/n on a "default=y" question. Every other character takes
// the default.
inline bool isYes(char c) { return c == 'Y' || c == 'y'; }
inline bool isNo(char c) { return c == 'N' || c == 'n'; }

// A count or menu choice from the first four columns ("(I4)"). The field
// ends early at a comma; blanks anywhere are ignored; a blank field reads 0;
// one sign may stand before the digits. Anything else is an input error.
int readI4(Session& s);

// A value from the first seven columns ("(F7.4)"): blanks ignored, a blank
// field reads 0, a number without a decimal point has four implied
// decimals (25 reads 0.0025).
float readF74(Session& s);

// Free-form numbers into the targets (int* for whole numbers, float* for
// reals), starting on the next line; slash and null values leave targets
// unchanged. Throws InputError on a bad value or the end of the input.
void readFree(Session& s, std::initializer_list<textio::Target> targets);

// The field parsers behind readI4 and readF74, on one line of text; false
// when the field holds something that is not a number of that kind.
bool parseI4(std::string_view line, int& value);
bool parseF74(std::string_view line, float& value);

// ---------------------------------------------------------------- writing

// A message line on the console: one blank, then the text exactly as
// given, then the line end.
void message(Session& s, std::string_view text);

// The records of a layout on the console.
void show(Session& s, std::string_view layout, const std::vector<textio::Item>& items = {});
// The records of a layout in the list file alone; nothing when it is closed.
void toList(Session& s, std::string_view layout, const std::vector<textio::Item>& items = {});
// A result: on the console and, when `iout` is 1, once more in the list file.
void result(Session& s, int iout, std::string_view layout,
            const std::vector<textio::Item>& items = {});

template <typename... Ts> void showf(Session& s, std::string_view layout, const Ts&... vs) {
  show(s, layout, {textio::fmt::item(vs)...});
}
template <typename... Ts> void listf(Session& s, std::string_view layout, const Ts&... vs) {
  toList(s, layout, {textio::fmt::item(vs)...});
}
template <typename... Ts>
void resultf(Session& s, int iout, std::string_view layout, const Ts&... vs) {
  result(s, iout, layout, {textio::fmt::item(vs)...});
}

// `output`: 1 opens the list file (a new, empty PLIRON.LST, which replaces
// an earlier one when closed); 0 and 2 close it (nothing when none is open).
void output(Session& s, int what);

// The results header of the list file: the title block "(/////5X,A50,// )"
// with TITLE, then the cell block of `cell`. List file only.
void writeTitleBlock(Session& s);
void writeCellBlock(Session& s);
void writeResultsHeader(Session& s);  // title block, then cell block

// The same cell block as a result of the importance report: on the console
// and, when `iout` is 1, in the list file.
void resultCellBlock(Session& s, int iout);

// The values that the cell block shows in full (F10.5), as the refusal of
// a cell beyond them names them.
inline constexpr std::string_view kCellBlockValues = "-999.99999 to 9999.99999";

// The first value of `cell` (0 for a .. 5 for gamma) that the cell block
// cannot show in full, or textio::fmt::kAllFit when it shows them all.
std::size_t firstValueBeyondCellBlock(const Cell& cell);

// A count of planes from the first four columns, asked with the two lines
// `question` and `limits`. 0 (also a blank answer) gives `byDefault`. A
// number that runs on past the fourth column is read whole, so 10000 is
// not taken for 1000. A count above `most` draws "At most <most> planes -
// try again", a negative one "At least 1 plane - try again", and the count
// is asked again.
int askPlaneCount(Session& s, std::string_view question, std::string_view limits,
                  int byDefault, int most);

// The list-file question of a calculation ("Write results to file ...
// default=y", as `question` spells it): unless the answer begins with N or
// n, opens a new PLIRON.LST. Returns the calculation's file flag, 1 when
// the list file is open, else 0.
int askListFile(Session& s, std::string_view question);

// The list-file question as above, followed, when the list file is opened,
// by the results header in it.
int offerListFile(Session& s, std::string_view question);

// ------------------------------------------------------------ cell input

// `input`: sets TITLE to "PLIRON RUN" and reads the cell from the first
// "CELL" line (wavelength, a, b, c, alpha, beta, gamma) among the first 1000
// lines of PLIRON.INP. A missing file throws textio::FileError; no cell line,
// a short or bad cell line throw InputError naming the file.
void input(Session& s);

}  // namespace pliron
