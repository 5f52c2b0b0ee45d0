// Element table (hydrogen to uranium) and the lookups of atomic numbers and
// radii from atom labels.
#pragma once

#include <array>
#include <span>

namespace crystal {

inline constexpr int kElements = 92;

// The shared element table, built once at start-up by SETRAD and only read
// afterwards. Entry Z-1 holds element Z: its 2-character symbol (upper-case
// letter, then a lower-case letter or a blank), its bond radius and its van
// der Waals radius (angstrom).
struct ElementTable {
  std::array<std::array<char, 2>, kElements> NMATM{};
  std::array<float, kElements> ASZ{};
  std::array<float, kElements> VSZ{};
};

// Fills the table from the built-in symbols and radii.
void SETRAD(ElementTable& table);

// The atomic number (1-92) of an atom label, read from its first two
// characters, or 0 when they match no symbol. The first character is
// upper-cased, a digit in the second becomes a blank and an upper-case second
// letter is lower-cased (CA1 is calcium). D and T read as one-letter
// symbols (D1, T2A, d1) are hydrogen, as deuterium and tritium; Dy, Ta, Ti
// and the other two-letter symbols stay themselves. The label is not changed.
int ATNUM(std::span<const char> label);

// Radius flags: a flag of -2 or less asks for the van der Waals radius, any
// other value for the bond radius.
inline constexpr int kVanDerWaals = -2;
inline constexpr int kBondRadius = 1;

// The bond or van der Waals radius of the element of an atom label; 0.74
// (bond) or 1.54 (van der Waals) when no symbol matches. Rewrites the case of
// the caller's label through ULCASE (CL1 becomes Cl1), then reads the symbol
// from its first two characters, the second blanked when its character code
// is below 58 (digits, blanks and signs such as - . / ' ( ). A symbol read
// as D or T (deuterium, tritium) gives the radii of hydrogen.
float ARAD(std::span<char> label, int flag, const ElementTable& table);

}  // namespace crystal
