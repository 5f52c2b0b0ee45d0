// Sizing of the near-cubic and face blocks.
#include <gtest/gtest.h>

#include "refusal.h"
#include "sizing.h"

namespace slabcomposer {
namespace {

struct SizingCase {
  const char* what;
  Cell A;
  int LATM;
  int face;  // -1 near-cubic, else Face A, B, C
  Layer layer;
  std::array<int, 3> expected;
};

BlockCounts size(const SizingCase& c) {
  if (c.face < 0) return sizeNearCubic(c.A, c.LATM);
  return sizeFaceBlock(c.A, c.LATM, static_cast<Face>(c.face), c.layer);
}

TEST(Sizing, TableOfBlocks) {
  const Cell example{7.5f, 9.8f, 20.1f, 90.0f, 90.0f, 90.0f};
  const Cell cube{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
  const Cell longC{10.0f, 5.0f, 20.0f, 90.0f, 90.0f, 90.0f};
  const std::vector<SizingCase> cases = {
      // The worked example: 120 atoms in a 7.5 x 9.8 x 20.1 cell.
      {"example near-cubic (edge 42.1 back to 41.1)", example, 120, -1, Layer::Double, {5, 4, 2}},
      {"example a face (edge 64.1 back to 63.1)", example, 120, 0, Layer::Double, {2, 6, 3}},
      {"example b face, 7 capped to 6", example, 120, 1, Layer::Double, {6, 2, 2}},
      {"example b single layer (79.1 back to 78.1)", example, 120, 1, Layer::Single, {6, 1, 4}},
      {"example c face (41.8 back to 40.8)", example, 120, 2, Layer::Double, {5, 4, 2}},
      // Few atoms: every count reaches the cap; the normal count is not capped.
      {"small cell near-cubic", cube, 6, -1, Layer::Double, {6, 6, 6}},
      {"small cell a face", cube, 6, 0, Layer::Double, {2, 6, 6}},
      {"small cell c single", cube, 6, 2, Layer::Single, {6, 6, 1}},
      // One cell is the target: the shrink stops at once.
      {"5000 atoms near-cubic", cube, 5000, -1, Layer::Double, {1, 1, 1}},
      {"5000 atoms single", cube, 5000, 1, Layer::Single, {1, 1, 1}},
      // Over 2500 atoms the double layer shrinks to no cell in the plane:
      // each count of 0 becomes 1.
      {"3000 atoms double layer raised from 0 x 0", cube, 3000, 0, Layer::Double, {2, 1, 1}},
      {"3000 atoms single layer", cube, 3000, 0, Layer::Single, {1, 1, 1}},
      {"3000 atoms single layer raised from 2 x 0", longC, 3000, 0, Layer::Single, {1, 2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(size(c).along, c.expected) << c.what;
}

TEST(Sizing, NearestCountRoundsHalvesUp) {
  EXPECT_EQ(nearestCount(84.0f, 8.0f), 11);  // 10.5
  EXPECT_EQ(nearestCount(5.0f, 10.0f), 1);   // 0.5
  EXPECT_EQ(nearestCount(4.0f, 10.0f), 0);
  EXPECT_EQ(nearestCount(1.0f, 1e-30f), 100000);  // held, not overflowed
}

TEST(Sizing, CellTooLongForTheTrialEdgeIsRefused) {
  const Cell huge{1e8f, 1e8f, 1e8f, 90.0f, 90.0f, 90.0f};
  EXPECT_THROW(sizeNearCubic(huge, 1), Refusal);
  EXPECT_THROW(sizeFaceBlock(huge, 1, Face::B, Layer::Double), Refusal);
}

}  // namespace
}  // namespace slabcomposer
