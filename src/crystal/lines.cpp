/*
 * Helpers for fixed-width text lines. A line is read as blank-padded past the end of its string
 * through column(). The case routines change ASCII letters in place within a leading run of
 * columns. TRAILER, CCOUNT and LEADER measure the text or shift it left. None of them lengthens
 * the string.
 */
#include "crystal/lines.h"

#include <algorithm>
#include <cstdio>

namespace crystal {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Column `col` (from 1) of a blank-padded line.
char column(std::string_view line, std::size_t col) {
  return col <= line.size() ? line[col - 1] : ' ';
}

void upperColumns(std::span<char> line, std::size_t last) {
  const std::size_t n = std::min(line.size(), last);
  for (std::size_t i = 0; i < n; ++i) line[i] = upper(line[i]);
}

}  // namespace

AtomName toAtomName(std::string_view text) {
  AtomName name{' ', ' ', ' ', ' '};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), name.size()), name.begin());
  return name;
}

TrailerLayout TRAILER(std::string_view line) {
  const std::string_view buffer = line.substr(0, std::min(line.size(), kLineColumns));
  const std::size_t last = buffer.find_last_not_of(' ');
  TrailerLayout result;
  // Example: "AB  " has its last non-blank at index 1, so count 2 and layout "(A 2 )"; a count of
  // 123 takes the three-digit branch and gives "(A123)".
  result.count = last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
  char text[16];  // room for any int, so the compiler sees no truncation
  if (result.count <= 99) {
    std::snprintf(text, sizeof text, "(A%2d )", result.count);
  } else {
    std::snprintf(text, sizeof text, "(A%3d)", result.count);
  }
  result.CFORM = text;
  return result;
}

void LUCASE(std::span<char> line) { upperColumns(line, 80); }

void SUC4(std::span<char> line) { upperColumns(line, 30); }

void LCASE(std::span<char> line) {
  const std::size_t n = std::min<std::size_t>(line.size(), kLineColumns - 1);
  for (std::size_t i = 0; i < n; ++i) line[i] = lower(line[i]);
}

void ULCASE(std::span<char> name) {
  if (name.size() > 0) name[0] = upper(name[0]);
  if (name.size() > 1) name[1] = lower(name[1]);
}

void UCASE(std::span<char> name) { upperColumns(name, 2); }

int CCOUNT(std::string_view line) {
  for (std::size_t col = 1; col <= 20; ++col) {
    // Past the end of the string column() yields a blank, so "CELL" with no blank gives 4. A
    // result of -1 needs 20 non-blank characters actually present.
    if (column(line, col) == ' ') return static_cast<int>(col) - 1;
  }
  return -1;
}

int LEADER(std::string& line) {
  std::size_t position = kLineColumns;
  for (std::size_t col = 1; col < kLineColumns; ++col) {
    if (column(line, col) != ' ') {
      position = col;
      break;
    }
  }
  // Columns position..255 to 1..256-position; beyond the string the line is
  // blank, and blanks moved there change nothing.
  const std::size_t width = std::min(line.size(), kLineColumns);
  // Each source column to+position-1 is at or after its destination, so this in-place forward copy
  // never reads a column it has already overwritten. Example: "  AB" gives position 3 and becomes
  // "AB  "; an all-blank line gives 256 and moves nothing.
  for (std::size_t to = 1; to + position <= kLineColumns && to <= width; ++to) {
    line[to - 1] = column(line, to + position - 1);
  }
  return static_cast<int>(position);
}

}  // namespace crystal
