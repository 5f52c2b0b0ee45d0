// Whether planes enclose a crystal, decided on their indices, exactly.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "plane_sets.h"
#include "shape/enclosure.h"

namespace shape {
namespace {

using test::cubicForm;

// Takes the list by value, so the caller's list is left as it was; std::erase drops every entry
// equal to gone, and a plane not in the list leaves it unchanged.
std::vector<Miller> without(std::vector<Miller> planes, const Miller& gone) {
  std::erase(planes, gone);
  return planes;
}

// Appends b after a's planes without removing repeats, so the cube plus octahedron gives 6 + 8 =
// 14 planes.
std::vector<Miller> joined(std::vector<Miller> a, const std::vector<Miller>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes each plane as "(h k l)" with no separator, for the failure messages.
std::string text(const std::vector<Miller>& planes) {
  std::string s;
  for (const Miller& h : planes) {
    s += "(" + std::to_string(h[0]) + " " + std::to_string(h[1]) + " " + std::to_string(h[2]) +
         ")";
  }
  return s;
}

// The direction leaves every plane behind it and is not [0 0 0].
void expectOpenAlong(const std::vector<Miller>& planes, const Direction& d) {
  EXPECT_FALSE(d[0] == 0 && d[1] == 0 && d[2] == 0) << text(planes);
  for (const Miller& h : planes) {
    // A product of at most 0 means that moving along d never crosses plane h, so the crystal would
    // reach out without end in that direction.
    EXPECT_LE(h[0] * d[0] + h[1] * d[1] + h[2] * d[2], 0) << text(planes) << directionText(d);
  }
}

// One expected outcome of openDirection; sets with many open directions leave direction empty.
struct PlaneSet {
  const char* what;
  std::vector<Miller> planes;
  bool enclosed;
  std::string direction = "";  // when it is the only one (up to length)
};

TEST(Enclosure, PlaneSetsThatDoAndDoNotEncloseACrystal) {
  const std::vector<Miller> cube = cubicForm({1, 0, 0});
  const std::vector<Miller> octahedron = cubicForm({1, 1, 1});
  const std::vector<PlaneSet> sets = {
      {"cube", cube, true},
      {"cube without (-1 0 0)", without(cube, {-1, 0, 0}), false, "[-1 0 0]"},
      {"cube without (0 0 1)", without(cube, {0, 0, 1}), false, "[0 0 1]"},
      {"prism without caps", without(without(cube, {0, 0, 1}), {0, 0, -1}), false},
      {"octahedron", octahedron, true},
      // Its three neighbours meet beyond the face that is gone.
      {"octahedron without (1 1 1)", without(octahedron, {1, 1, 1}), true},
      {"tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}, true},
      {"three faces of a tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}}, false},
      {"corner of a cube cut off", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, -1}}, true},
      {"three axes and a face parallel to c", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, 0}},
       false, "[0 0 -1]"},
      {"monoclinic habit", {{1, 0, 0}, {-1, 0, 0}, {0, 1, 1}, {0, -1, -1}, {0, 1, -1}, {0, -1, 1}},
       true},
      {"a face and its opposite", {{1, 0, 0}, {-1, 0, 0}}, false},
      {"a single face", {{2, 1, 0}}, false},
      {"the same face twice", {{1, 1, 0}, {2, 2, 0}}, false},
      {"three faces of a zone", {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}}, false, "[0 0 1]"},
      {"no faces", {}, false},
      {"cube and octahedron", joined(cube, octahedron), true},
      {"half of the octahedron", {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, false},
      {"indices at the integer limits",
       {{INT_MAX, 0, 0}, {INT_MIN, 0, 0}, {0, INT_MAX, 0}, {0, INT_MIN, 0}, {0, 0, 1},
        {0, 0, -1}},
       true},
      {"large indices, open", {{INT_MAX, INT_MIN, 1}, {INT_MIN, INT_MAX, 1}, {1, 1, INT_MIN}},
       false},
  };
  for (const PlaneSet& s : sets) {
    SCOPED_TRACE(s.what);
    const std::optional<Direction> open = openDirection(s.planes);
    // The planes enclose a crystal exactly when openDirection finds no open direction.
    EXPECT_EQ(!open.has_value(), s.enclosed);
    if (!open) continue;
    expectOpenAlong(s.planes, *open);
    // Only compared when a single open direction exists, since otherwise the one returned is not
    // fixed by the planes.
    if (!s.direction.empty()) {
      EXPECT_EQ(directionText(*open), s.direction);
    }
  }
}

// On small indices every edge of the cone of open directions, h_a x h_b,
// has components of at most 8: searching every integer direction up to 8
// decides the question independently.
TEST(Enclosure, AgreesWithASearchOfEveryShortDirectionOnRandomPlaneSets) {
  // The fixed seed makes the 600 draws repeatable: 1 to 9 planes, each index from -2 to 2.
  std::mt19937 random(25);
  std::uniform_int_distribution<int> index(-2, 2), count(1, 9);
  int enclosed = 0;
  for (int trial = 0; trial < 600; ++trial) {
    std::vector<Miller> planes(static_cast<std::size_t>(count(random)));
    for (Miller& h : planes) h = {index(random), index(random), index(random)};
    bool openFound = false;
    // Tries all 17^3 - 1 = 4912 nonzero integer directions with components in [-8, 8], stopping at
    // the first one that works.
    for (int u = -8; u <= 8 && !openFound; ++u)
      for (int v = -8; v <= 8 && !openFound; ++v)
        for (int w = -8; w <= 8 && !openFound; ++w) {
          if (u == 0 && v == 0 && w == 0) continue;
          bool behind = true;
          // For example, the single plane (1 0 0) and u = -1, v = w = 0 give -1 <= 0, so that
          // direction is open.
          for (const Miller& h : planes) behind = behind && h[0] * u + h[1] * v + h[2] * w <= 0;
          openFound = behind;
        }
    const std::optional<Direction> open = openDirection(planes);
    // ASSERT ends the test at the first set on which the two methods disagree.
    ASSERT_EQ(open.has_value(), openFound) << text(planes);
    if (open) expectOpenAlong(planes, *open);
    if (!open) ++enclosed;
  }
  EXPECT_GT(enclosed, 50);  // the draw holds closed sets as well as open ones
}

TEST(Enclosure, DirectionsAreReducedAndWrittenWhole) {
  // The negative octant holds many open directions; the expected text pins the one openDirection
  // returns and shows the 2s are not carried into it.
  EXPECT_EQ(directionText(*openDirection(std::vector<Miller>{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}})),
            "[0 0 -1]");
  // 2^70 does not fit in 64 bits, so this checks that directionText prints the whole 128-bit value
  // with its sign.
  const __int128 big = static_cast<__int128>(1) << 70;
  EXPECT_EQ(directionText({-big, 0, 5}), "[-1180591620717411303424 0 5]");
}

}  // namespace
}  // namespace shape
