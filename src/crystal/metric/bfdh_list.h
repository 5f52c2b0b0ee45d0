// The BFDH face list pli_face.lst, as kest writes it and vorfax's crystal
// shape reads it: one plane a line, h k l in "(3I4)"; each form is its form
// line followed by the other planes of its spacing, each written
// "(3I4,2X,A)" with the mark below; an empty line ends the list. A reader of
// h k l alone takes a marked line as one more plane.
#pragma once

#include <string>
#include <string_view>

namespace crystal::bfdh_list {

inline constexpr const char* kFileName = "pli_face.lst";

// The layouts of a form line and of a further plane of its spacing.
inline constexpr const char* kFormLine = "(3I4)";
inline constexpr const char* kSameSpacingLine = "(3I4,2X,A)";

// The mark that ends the line of a plane sharing the spacing of the form
// line before it.
inline constexpr const char* kSameSpacingMark = "same spacing";

// Whether a line of the list ends with the mark, however an editing hand
// spaced it: any run of blanks and tabs counts as one blank, and trailing
// ones as none ("same<TAB>spacing" marks a plane as kest's own line does).
inline bool endsWithSameSpacingMark(std::string_view line) {
  std::string spaced;
  bool gap = false;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      gap = true;
      continue;
    }
    if (gap && !spaced.empty()) spaced += ' ';
    gap = false;
    spaced += c;
  }
  return spaced.ends_with(kSameSpacingMark);
}

// The indices a plane of the list may have, for kest that writes it and
// vorfax that reads it alike. Each line must give its h k l back to a reader
// that splits on blanks, so k and l keep a blank before them in their four
// columns; and vorfax writes each plane of the list and its opposite into
// the face file in the same "(3I4)" columns. Both hold h within -999 .. 999
// and k and l within -99 .. 99, and no more: -1000 fills no four columns,
// and -100 runs into the index before it.
inline constexpr int kLargestH = 999;
inline constexpr int kLargestKL = 99;

constexpr bool holds(long long h, long long k, long long l) {
  const auto within = [](long long index, long long largest) {
    return index >= -largest && index <= largest;
  };
  return within(h, kLargestH) && within(k, kLargestKL) && within(l, kLargestKL);
}

// The limits above as the messages that refuse a plane name them:
// "-999 .. 999 (h) or -99 .. 99 (k, l)".
inline std::string limitsText() {
  const auto range = [](int largest) {
    return "-" + std::to_string(largest) + " .. " + std::to_string(largest);
  };
  return range(kLargestH) + " (h) or " + range(kLargestKL) + " (k, l)";
}

}  // namespace crystal::bfdh_list
