// The BFDH face list pli_face.lst, as kest writes it and vorfax's crystal
// shape reads it: one plane a line, h k l in "(3I4)"; each form is its form
// line followed by the other planes of its spacing, each written
// "(3I4,2X,A)" with the mark below; an empty line ends the list. A reader of
// h k l alone takes a marked line as one more plane.
#pragma once

namespace crystal::bfdh_list {

inline constexpr const char* kFileName = "pli_face.lst";

// The layouts of a form line and of a further plane of its spacing.
inline constexpr const char* kFormLine = "(3I4)";
inline constexpr const char* kSameSpacingLine = "(3I4,2X,A)";

// The mark that ends the line of a plane sharing the spacing of the form
// line before it.
inline constexpr const char* kSameSpacingMark = "same spacing";

}  // namespace crystal::bfdh_list
