// Line and name helpers: measuring the line buffer, the trimmed-length write
// layout, and the letter-case rules applied before keywords and element
// symbols are compared.
//
// The line buffer LINE is owned by the shell and passed in. It is a line of
// 256 columns; a std::string shorter than that reads as blank-padded, and the
// routines that change it never make it longer than it was.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace crystal {

// Columns of the line buffer.
inline constexpr std::size_t kLineColumns = 256;

// A 4-character atom name, blank-padded (as in the atom table and the H-bond
// list).
using AtomName = std::array<char, 4>;

// The first four characters of `text`, blank-padded.
AtomName toAtomName(std::string_view text);
// The four characters of a name as text (blanks included).
inline std::string_view nameText(const AtomName& name) {
  return std::string_view(name.data(), name.size());
}

// The layout with which a line of exactly `count` characters is written, and
// that count.
struct TrailerLayout {
  std::string CFORM;
  int count = 0;
};

// count = length of `line` without trailing blanks (0 for a blank line);
// CFORM = "(A", the count right-justified in two columns, " )": "(A 7 )",
// "(A42 )". A line longer than 99 characters is still written whole: its
// layout carries the three-digit count, "(A123)". A blank line gets "(A 0 )",
// which writes an empty line whatever text it is given. Each layout writes
// the whole buffer cut to its count.
TrailerLayout TRAILER(std::string_view line);

// Columns 1-80 upper-cased (a-z only); the rest unchanged.
void LUCASE(std::span<char> line);
// Columns 1-255 lower-cased (A-Z only); column 256 unchanged.
void LCASE(std::span<char> line);
// Columns 1-30 upper-cased.
void SUC4(std::span<char> line);
// A name: character 1 upper-cased, character 2 lower-cased (CL1 -> Cl1);
// anything that is not a letter stays.
void ULCASE(std::span<char> name);
// A name: characters 1 and 2 upper-cased.
void UCASE(std::span<char> name);

// Length of a first word that starts in column 1: the position of the first
// blank among columns 1-20, minus 1; 0 when column 1 is blank; -1 when
// columns 1-20 hold no blank.
int CCOUNT(std::string_view line);

// Moves the text of the line to start in column 1 and returns the position of
// its first non-blank column among 1-255 (256 when all are blank). Columns
// position..255 move to 1..256-position as one block; the columns after the
// block keep what they held, and column 256 is never moved.
int LEADER(std::string& line);

}  // namespace crystal
