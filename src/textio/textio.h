// textio: the text layouts, readers and file layer shared by vorfax,
// slabcomposer and pliron.
//
//  - fmt:   writing records through edit-descriptor layouts such as
//           "(A12,3F8.3,3F9.2)", and free-form lines.
//  - LineReader / FreeReader: line input (one trailing CR dropped, lines cut
//           at a width) and free-form (list-directed) reading of numbers.
//  - fixed: fixed-column field reads on blank-padded lines.
//  - files: opening files in a job folder whatever the case of their names,
//           and the one exception type for a fatal file error.
#pragma once

#include <cstdint>
#include <ext/stdio_filebuf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

// ---------------------------------------------------------------- writing

// One value handed to a layout. Whole numbers go to I descriptors, reals
// (a float is held exactly as a double) to F descriptors, texts to A.
using Item = std::variant<std::int64_t, double, std::string>;

namespace fmt {

// Builds an Item from the usual C++ types (int, long, float, double,
// const char*, std::string, std::string_view, char).
template <typename T> Item item(const T& v);

// The records that `layout` produces for `items`, in order. Each `/` ends a
// record; the end of the layout ends the last one. Output stops at the first
// data descriptor for which no item is left. A layout whose items run past
// its end starts again at its last top-level parenthesised group (or the
// whole layout), beginning a new record, as Fortran does.
// Supported: A, Aw, Iw, Fw.d, nX, nH, 'quoted' and "quoted" texts, /, repeat
// counts (3F8.3, 2(I4,1X)), parenthesised groups, blanks between items.
// Fw.d: exactly d decimals, ties of the exact binary value rounded away from
// zero, a leading 0 only when the field has a column for it (Fw.0 always
// writes it: "0."), "-0.00" for a negative that rounds to zero and for a
// negative zero, w asterisks when the value does not fit,
// NaN and infinities as "NaN", "Infinity"/"Inf", "-Infinity"/"-Inf".
// Iw: right-justified, w asterisks on overflow.
// Aw: a shorter text is right-justified, a longer one keeps its leftmost w
// characters. nX: skipped columns become blanks only when something follows
// on the same record. F also takes a whole-number item. A malformed layout,
// an item that does not suit its descriptor (a real under I, a number under
// A, a text under F) and items left over for a layout with no data
// descriptor throw std::invalid_argument.
std::vector<std::string> records(std::string_view layout, const std::vector<Item>& items);

// All records joined by '\n', without a final line end.
std::string format(std::string_view layout, const std::vector<Item>& items);

// Writes every record followed by `eol` ("\n" in vorfax and slabcomposer
// files, "\r\n" in pliron).
void write(std::ostream& os, std::string_view layout, const std::vector<Item>& items,
           std::string_view eol = "\n");

// Convenience: line(layout, a, b, c) == format(layout, {item(a), item(b), item(c)}).
template <typename... Ts> std::string line(std::string_view layout, const Ts&... vs) {
  return format(layout, std::vector<Item>{item(vs)...});
}
template <typename... Ts>
void put(std::ostream& os, std::string_view eol, std::string_view layout, const Ts&... vs) {
  write(os, layout, std::vector<Item>{item(vs)...}, eol);
}

// Whether a value can be written before it is: kAllFit when `layout`
// writes every number of `items` in full, else the position (from 0) of the
// first number that its field cannot hold: one too wide for it (written as
// asterisks) or, under F, NaN or an infinity. A writer checks its values
// with it before it writes anything, and refuses the one that does not fit
// naming the file and line it came from. Throws as records() does.
inline constexpr std::size_t kAllFit = static_cast<std::size_t>(-1);
std::size_t firstMisfit(std::string_view layout, const std::vector<Item>& items);

// Convenience: fits(layout, a, b, c) == (firstMisfit(layout, {a, b, c}) == kAllFit).
template <typename... Ts> bool fits(std::string_view layout, const Ts&... vs) {
  return firstMisfit(layout, std::vector<Item>{item(vs)...}) == kAllFit;
}

// The check of a writer whose reader splits its lines at blanks (free-form
// reads): kAllFit when such a reader gets every number of `items` back as
// written, else the position (from 0) of the first that it does not. A
// number reads back when its field holds it in full (as firstMisfit asks)
// and the field begins with a blank, since a full field runs into what
// stands before it ("  10.0001000.000" is one number, "   1-100" too). A
// full field is read back only where the reader starts: at the start of its
// record, or at column `readFrom` + 1 when the reader drops the columns
// before it (the keyword "CELL" in columns 1-4). kWithinRecord as
// `readFrom`: the fields stand after others on their record, so each needs
// its blank. Throws as records() does. Writers whose readers take fixed
// columns check with firstMisfit.
inline constexpr std::size_t kWithinRecord = static_cast<std::size_t>(-1);
std::size_t firstUnreadable(std::string_view layout, const std::vector<Item>& items,
                            std::size_t readFrom = 0);

// Convenience: readsBack(layout, a, b, c) == (firstUnreadable(layout, {a, b, c}) == kAllFit),
// for a reader that starts at the start of each record.
template <typename... Ts> bool readsBack(std::string_view layout, const Ts&... vs) {
  return firstUnreadable(layout, std::vector<Item>{item(vs)...}) == kAllFit;
}

// A free-form line: one blank, then the items separated by single blanks;
// texts as they stand, whole numbers as digits, reals in plain decimal
// notation (shortest form that reads back to the same float, no exponent).
std::string freeLine(const std::vector<Item>& items);
template <typename... Ts> std::string free(const Ts&... vs) {
  return freeLine(std::vector<Item>{item(vs)...});
}

// A line written through the trimmed-length layout: `text` without its
// trailing blanks, whole, however long; a blank text gives an empty line.
std::string trimmed(std::string_view text);

// What a terminal is given of a text: every control character shown as
// '?', so that an escape sequence in a file or a typed line cannot drive
// it. Control characters are C0 (below a blank; the tab excepted, the line
// end too when asked), DEL, and C1: U+0080..U+009F written in UTF-8, and a
// byte 0x80..0x9F that is no part of a valid UTF-8 sequence (a terminal may
// take a lone 0x9B for CSI). Valid UTF-8 of any other code point, and any
// other byte, passes unchanged.
//
// Bytes are given one at a time; a byte that may belong to a UTF-8 sequence
// is held until the sequence completes or breaks, or until finish().
class ShownBytes {
 public:
  explicit ShownBytes(bool keepLineEnds) : keepLineEnds_(keepLineEnds) {}
  // Appends to `out` what `c` lets show.
  void put(char c, std::string& out);
  // Appends what is held (an unfinished sequence, byte by byte).
  void finish(std::string& out);

 private:
  void putAlone(unsigned char u, std::string& out) const;
  bool keepLineEnds_;
  std::string held_;       // a UTF-8 sequence begun but not complete
  std::size_t missing_ = 0;  // its bytes still to come
};

// `text` as ShownBytes shows it, a line end as '?' too: the run log and the
// console show quoted input lines so.
std::string printable(std::string_view text);

// Whether a line holds something to read: a character that is neither a
// blank nor a control character (a line of NULs or tabs holds nothing).
bool holdsText(std::string_view line);

}  // namespace fmt

// ---------------------------------------------------------------- reading

// Reads lines from a stream. A UTF-8 byte-order mark at the start of the
// first line is dropped (an editor may put one before the first character
// of a file). One trailing CR is dropped from every line; a
// longer line is cut to its first `width` characters, or to kFreeLineCap
// characters when `width` is 0. A tab is kept as it is, or, for a reader
// of lines that hold a name or keyword in columns 1-4 before blank-separated
// fields, taken as a separator: within columns 1-4 it stands for the blanks
// up to column 4 (the name ends there), after them for one blank. The width
// then counts the blanks a tab stands for. Only the characters a line keeps
// are stored: the rest of a long line is read past, so that a file with no
// line end costs no memory. A line of more than kLineScanLimit characters (an endless
// device such as /dev/zero, a file of gigabytes without a line end) ends the
// input: it is given, cut, and the next call reports the end of input. A
// read that fails (the system reports an error, not the end) throws
// FileError naming the input (files::nameInput).
class LineReader {
 public:
  // The most characters a line keeps when the reader has no width of its
  // own. Lines of the system's files hold a few hundred characters at most.
  static constexpr std::size_t kFreeLineCap = 65536;
  // The most characters of one line that are read at all (64 MiB).
  static constexpr std::size_t kLineScanLimit = std::size_t{1} << 26;

  // What a tab in a line becomes; the columns that a name or keyword
  // takes at the start of a line whose tabs separate.
  enum class Tabs { Kept, Separating };
  static constexpr std::size_t kNameColumns = 4;

  explicit LineReader(std::istream& in, std::size_t width = 0, Tabs tabs = Tabs::Kept);
  // false at the end of input (nothing read).
  bool next(std::string& line);
  // Lines read so far.
  long lineNumber() const;

 private:
  std::istream& in_;
  std::size_t width_;
  Tabs tabs_;
  long count_ = 0;
  bool ended_ = false;  // a line ran past kLineScanLimit: nothing more is read
};

enum class ReadStatus {
  Ok,
  End,  // input ended before the read had all its values (short read)
  Bad,  // a value that does not read as the type asked for
};

// A target of a free-form read.
using Target = std::variant<int*, float*>;

// Free-form (list-directed) reading. Every read starts on a fresh line and
// may take its values from several lines; what follows the last value it
// needs on a line is discarded. Separators: blanks, tabs, commas, semicolons
// and line ends; empty lines are skipped. A slash ends the read leaving the
// remaining targets unchanged; a null value (an empty place between two
// commas, or a comma before the first value; a semicolon counts as a comma)
// leaves its target unchanged; r*v stands for r copies of v, r* for r null
// values (r >= 1; copies beyond the last target are dropped). Whole numbers:
// an optional sign and digits within 32 bits. Reals: whole, with a decimal
// point, or with an exponent E, D or Q (either case) or a sign alone
// (1.5+2 is 150), rounded once to the nearest float; a value beyond the
// float range is Bad. A read with no targets takes one line, empty or not.
class FreeReader {
 public:
  explicit FreeReader(LineReader& lines);
  ReadStatus read(std::initializer_list<Target> targets);
  ReadStatus read(const std::vector<Target>& targets);
  // After a failed read: a short description ("end of input", "bad integer
  // 'x'", ...) and the offending text.
  const std::string& error() const { return error_; }

 private:
  LineReader& lines_;
  std::string error_;
};

// Reads free-form values from one text (as if it were the only input).
ReadStatus readFree(std::string_view text, std::initializer_list<Target> targets);

// -------------------------------------------------------- fixed columns
namespace fixed {

// Columns [col, col+width) of `line` (col counts from 1), short lines read
// as blank-padded.
std::string field(std::string_view line, int col, int width);

// An Iw field: a comma ends the field early, blanks are ignored, an empty
// field reads 0, one sign may stand before the digits. false on anything
// else (a letter, a decimal point, a tab, a sign with no digit after it).
bool readInt(std::string_view line, int col, int width, int& out);

// An Fw.0 field: a comma ends the field early, blanks are ignored, an empty
// field reads 0; a number with or without a decimal point or exponent (E, D,
// Q or a sign alone). false on anything else.
bool readReal(std::string_view line, int col, int width, float& out);

// An Fw.d field: as above, but a number typed without a decimal point has
// `decimals` implied decimals ("25" in F7.4 reads 0.0025).
bool readReal(std::string_view line, int col, int width, int decimals, float& out);

// True when `line` starts with `keyword` (compared as written).
bool startsWith(std::string_view line, std::string_view keyword);

}  // namespace fixed

// ---------------------------------------------------------------- files

// A fatal file error: what went wrong, the file and the unit number the
// system's documents give the file (0 when it has none). Thrown by the file
// layer, caught in main: vorfax shows the error box and exits 1, the console
// programs write the message to standard error and exit 2.
class FileError : public std::runtime_error {
 public:
  FileError(std::string error, std::string file, int unit);
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }
  int unit() const { return unit_; }

 private:
  std::string error_;
  std::string file_;
  int unit_;
};

// A file open for writing through the descriptor it was opened by, never
// by a name again: an std::ostream with std::ofstream's own buffer, so that
// buffering, flushing and closing, and their errors, are those of an
// std::ofstream.
class OutputFile : public std::ostream {
 public:
  // Not open, as a default std::ofstream.
  OutputFile();
  // Takes `fd`, open for writing, as a stream opened with `mode`
  // (std::ios::out and binary, with trunc or app): closed with the stream.
  // When no stream can be had over it, the stream is not open (failbit),
  // and `fd` is closed.
  OutputFile(int fd, std::ios::openmode mode);
  OutputFile(OutputFile&& other);
  OutputFile& operator=(OutputFile&& other);

  bool is_open() const { return buffer_.is_open(); }
  // Writes what is buffered and closes the descriptor; failbit when either
  // fails, as std::ofstream::close.
  void close();

 private:
  __gnu_cxx::stdio_filebuf<char> buffer_;
};

namespace files {

// Whether two names are the same when the letters A-Z are taken as a-z (the
// case that Windows ignores in file names).
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The existing file or folder whose name matches `name` without regard to
// case, relative to `dir` (each component of a relative `name` such as
// "qev/qev03_chg.log" is looked up in turn); when none exists, the path as
// the system spells it. An exact match wins over a case variant.
std::filesystem::path resolve(std::string_view name,
                              const std::filesystem::path& dir = ".");

// Whether a file of that name exists in any case.
bool exists(std::string_view name, const std::filesystem::path& dir = ".");

// What tells one version of a file from the next: the file itself (device
// and inode), its size, and the times of its last write and last change. A
// file replaced or written in between has another stamp.
struct Stamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t written = 0, changed = 0;  // nanoseconds since the epoch
  bool operator==(const Stamp&) const = default;
};

// The stamp of the file `name` (looked up as openRead looks it up, a link
// followed); nothing when no such file exists.
std::optional<Stamp> stamp(std::string_view name, const std::filesystem::path& dir = ".");

// Reads the file open as `fd` (for reading; a file, which ends) from its
// start to its end, handing each piece read to take(); false with errno set
// when a read fails.
bool readToEnd(int fd, const std::function<void(std::string_view)>& take);

// Opens an existing file for reading; throws FileError when it cannot.
std::ifstream openRead(std::string_view name, int unit,
                       const std::filesystem::path& dir = ".");

// Opens the character device or pipe that `path` names, itself or through
// a symbolic link (/dev/null, /dev/full), for writing as it is, as a stream
// opened with `mode`: the name is opened once, without creating or
// emptying anything, and the file so opened decides. A stream not open
// when the name leads to anything else (a file, a link to one, nothing),
// which is left as it was: such a name is never written through. Throws
// FileError(what (reason), path, unit) when a device or pipe there cannot
// be opened. Like any open for writing, it waits for a reader of a pipe.
OutputFile openDeviceOrPipe(const std::filesystem::path& path, int unit, std::string_view what,
                            std::ios::openmode mode);

// Opens for writing, replacing an existing case variant under its existing
// name, else creating the name as spelled; throws FileError when it cannot.
// Nothing is written through a link, symbolic or hard (a name that shares
// its file with another): such a name is removed and a new file takes its
// place, with the permission bits of the file that was there (but for
// openDeviceOrPipe). A file of the name's own is written in place, emptied
// only once its stream stands.
OutputFile openWrite(std::string_view name, int unit,
                        const std::filesystem::path& dir = ".");

// Opens for appending (created when missing); throws FileError when it cannot.
// A symbolic link of that name is replaced by a new file, as openWrite does;
// a file that shares its text with another name (a hard link) is created
// anew holding the same text, so that the other name keeps its text as it
// was.
OutputFile openAppend(std::string_view name, int unit,
                         const std::filesystem::path& dir = ".");

// Opens a file for reading that the caller may find missing: a file that
// does not exist or does not open gives a stream that is not open (the
// caller's own branch for a missing file), a folder in its place throws
// FileError naming it and `unit`. The stream is named as openRead names it.
std::ifstream openIfPresent(std::string_view name, int unit,
                            const std::filesystem::path& dir = ".");

// Why the file `name` (looked up as openRead looks it up) cannot be opened
// for reading: kNotFound when nothing of that name exists, "is a folder"
// for a folder, else the system's reason ("Permission denied"); empty when
// it opens. For the messages that tell a user what is wrong with a file.
inline constexpr std::string_view kNotFound = "not found";
inline constexpr std::string_view kIsFolder = "is a folder";
std::string unreadableReason(std::string_view name, const std::filesystem::path& dir = ".");

// Names the input `in` for its read errors: a read that fails underneath a
// LineReader (an I/O error, a folder read as a file) throws
// FileError("read error (...)", name, unit). openRead and openIfPresent
// name their streams; a stream opened otherwise is named here. An input
// not named is reported as "input".
void nameInput(std::istream& in, std::string name, int unit);

// The FileError of a write to `name` that failed with the system's error
// number `error`: "write error (No space left on device)", or "write error"
// alone when the system gave no reason (0).
FileError writeError(std::string_view name, int unit, int error);

// Closes a file opened by openWrite or openAppend; throws writeError(name,
// unit, ...) when a write or the close failed, with the system's reason:
// that of the close's own write of the buffered rest (a write that failed
// before leaves its lines in the buffer, and the close tries them again),
// else that of a write failure still in errno (a text written past the
// buffer in one write, closed right after it); none when neither tells.
void closeWritten(OutputFile& out, std::string_view name, int unit);

// Removes every case variant of `name` in `dir`; true when one was removed.
bool removeAll(std::string_view name, const std::filesystem::path& dir = ".");

// Regular files of `dir` whose names match `pattern` without regard to case;
// `*` is the only wildcard. Sorted by name.
std::vector<std::string> list(std::string_view pattern,
                              const std::filesystem::path& dir = ".");

// Case-insensitive match of a name against a pattern with `*`.
bool matches(std::string_view pattern, std::string_view name);

}  // namespace files

// ----------------------------------------------------------- inline bits
namespace fmt {
namespace detail {
template <typename T> constexpr bool always_false = false;
}
template <typename T> Item item(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    static_assert(detail::always_false<T>, "no layout item for bool");
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>) {
    return Item(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Item(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, char>) {
    return Item(std::string(1, v));
  } else {
    return Item(std::string(std::string_view(v)));
  }
}
}  // namespace fmt

}  // namespace textio
