/*
 * Keeps the built-in symbols and radii of elements 1-92 and reads atom labels against them. SETRAD
 * copies them into a caller's ElementTable. ATNUM searches the built-in symbol string itself,
 * while ARAD searches only the table it is given, so it finds an element only in a table that
 * SETRAD has filled. Both reduce a label to a two-character symbol before the search, but ARAD
 * rewrites the caller's label and blanks a wider set of second characters.
 */
#include "crystal/elements.h"

#include <string_view>

#include "crystal/lines.h"

namespace crystal {

namespace {

// The 92 symbols, two characters each, hydrogen first.
constexpr std::string_view NTEMP =
    "H HeLiBeB C N O F NeNaMgAlSiP S ClArK CaScTiV CrMnFeCoNiCuZnGaGeAsSeBrKrRbSrY "
    "ZrNbMoTcRuRhPdAgCdInSnSbTeI XeCsBaLaCePrNdPmSmEuGdTbDyHoErTmYbLuHfTaW ReOsIrPtAuHg"
    "TlPbBiPoAtRnFrRaAcThPaU ";
// Two characters per element, with element Z at positions 2Z-2 and 2Z-1.
static_assert(NTEMP.size() == 2 * kElements);

// Bond radii, angstrom.
constexpr std::array<float, kElements> RTEMP = {
    0.36f, 1.10f, 0.79f, 0.41f, 0.82f, 0.77f, 0.75f, 0.73f, 0.72f, 1.20f, 1.16f, 0.86f,
    1.18f, 1.17f, 1.06f, 1.02f, 0.99f, 1.20f, 1.52f, 1.14f, 1.44f, 1.32f, 1.25f, 1.27f,
    1.46f, 1.20f, 1.26f, 1.20f, 1.38f, 1.31f, 1.26f, 1.22f, 1.20f, 1.16f, 1.14f, 1.50f,
    1.75f, 1.32f, 1.62f, 1.48f, 1.37f, 1.45f, 1.56f, 1.26f, 1.35f, 1.31f, 1.53f, 1.48f,
    1.44f, 1.41f, 1.40f, 1.36f, 1.33f, 1.25f, 1.88f, 1.49f, 1.17f, 1.15f, 1.13f, 1.12f,
    1.12f, 1.10f, 1.09f, 1.08f, 1.06f, 1.05f, 1.04f, 1.03f, 1.02f, 1.01f, 1.00f, 1.49f,
    1.38f, 1.46f, 1.59f, 1.28f, 1.37f, 1.28f, 1.43f, 1.51f, 1.52f, 1.47f, 1.46f, 1.46f,
    1.45f, 1.60f, 1.94f, 1.62f, 1.26f, 1.19f, 1.15f, 1.59f};

// Van der Waals radii, angstrom.
constexpr std::array<float, kElements> VTEMP = {
    1.20f, 1.40f, 1.82f, 2.00f, 2.00f, 1.70f, 1.55f, 1.52f, 1.47f, 1.54f, 2.27f, 1.73f,
    2.00f, 2.10f, 1.80f, 1.80f, 1.75f, 1.88f, 2.75f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f,
    2.00f, 2.00f, 2.00f, 1.63f, 1.40f, 1.39f, 1.87f, 2.00f, 1.85f, 1.90f, 1.85f, 2.02f,
    2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 1.63f, 1.72f, 1.58f,
    1.93f, 2.17f, 2.00f, 2.06f, 1.98f, 2.16f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f,
    2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f,
    2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 1.72f, 1.66f, 1.50f, 1.96f, 2.02f, 2.00f, 2.00f,
    2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f, 2.00f};

// Radii of a label that matches no symbol.
constexpr float kDefaultBondRadius = 0.74f;
constexpr float kDefaultVdwRadius = 1.54f;

bool sameSymbol(const std::array<char, 2>& symbol, char first, char second) {
  return symbol[0] == first && symbol[1] == second;
}

// Deuterium and tritium, which neutron structures write D and T, are
// hydrogen: a work symbol read as "D " or "T " becomes "H ". Symbols of
// two letters that begin with D or T (Dy, Ta, Ti, ...) stay as they are.
void readIsotopeAsHydrogen(std::array<char, 2>& symbol) {
  if ((symbol[0] == 'D' || symbol[0] == 'T') && symbol[1] == ' ') symbol[0] = 'H';
}

}  // namespace

void SETRAD(ElementTable& table) {
  for (int i = 0; i < kElements; ++i) {
    table.NMATM[i] = {NTEMP[2 * i], NTEMP[2 * i + 1]};
    table.ASZ[i] = RTEMP[i];
    table.VSZ[i] = VTEMP[i];
  }
}

int ATNUM(std::span<const char> label) {
  // Missing characters read as blanks; an empty label reads as two blanks, which match no symbol
  // and give 0.
  std::array<char, 2> symbol{label.size() > 0 ? label[0] : ' ', label.size() > 1 ? label[1] : ' '};
  ULCASE(symbol);
  // This test comes after the case change, so C1 reads as C and gives 6.
  if (symbol[1] >= '0' && symbol[1] <= '9') symbol[1] = ' ';
  readIsotopeAsHydrogen(symbol);
  // The loop has no early exit: the last matching entry wins, and 0 stays when none matches.
  int number = 0;
  for (int i = 0; i < kElements; ++i) {
    if (sameSymbol(symbol, NTEMP[2 * i], NTEMP[2 * i + 1])) number = i + 1;
  }
  return number;
}

float ARAD(std::span<char> label, int flag, const ElementTable& table) {
  // The case is rewritten in the caller's label before the copy, unlike ATNUM.
  ULCASE(label);
  std::array<char, 2> symbol{label.size() > 0 ? label[0] : ' ', label.size() > 1 ? label[1] : ' '};
  // The cast keeps bytes above 127 from counting as negative and being blanked.
  if (static_cast<unsigned char>(symbol[1]) < 58) symbol[1] = ' ';
  readIsotopeAsHydrogen(symbol);
  // Any flag of -2 or below gives van der Waals radii, and -1, 0 and 1 give bond radii. Example:
  // label CL1 becomes Cl1 with symbol Cl, giving 1.75 with flag -2 and 0.99 with flag 1.
  const bool vanDerWaals = flag <= kVanDerWaals;
  float radius = vanDerWaals ? kDefaultVdwRadius : kDefaultBondRadius;
  for (int i = 0; i < kElements; ++i) {
    if (sameSymbol(table.NMATM[i], symbol[0], symbol[1])) {
      radius = vanDerWaals ? table.VSZ[i] : table.ASZ[i];
    }
  }
  return radius;
}

}  // namespace crystal
