#include "shape/enclosure.h"

#include <algorithm>
#include <vector>

#include "context/services.h"
#include "textio.h"

namespace shape {

namespace {

// Indices are 32-bit integers: a cross product of two of them needs 64 bits
// and a sign, a dot product of indices with it some more.
using Wide = __int128;

Direction widen(const Miller& h) { return {h[0], h[1], h[2]}; }

Direction cross(const Direction& a, const Direction& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Wide dot(const Miller& h, const Direction& d) { return h[0] * d[0] + h[1] * d[1] + h[2] * d[2]; }

bool isZero(const Direction& d) { return d[0] == 0 && d[1] == 0 && d[2] == 0; }

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

Wide gcd(Wide a, Wide b) {
  while (b != 0) {
    const Wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

Direction reduced(Direction d) {
  const Wide g = gcd(gcd(magnitude(d[0]), magnitude(d[1])), magnitude(d[2]));
  if (g > 1) {
    for (Wide& c : d) c /= g;
  }
  return d;
}

// Every plane lies on or behind the direction: h u + k v + l w <= 0.
bool leavesEveryPlaneBehind(std::span<const Miller> planes, const Direction& d) {
  return std::all_of(planes.begin(), planes.end(),
                     [&d](const Miller& h) { return dot(h, d) <= 0; });
}

// A direction normal to every plane when the planes do not span space.
std::optional<Direction> directionNormalToAll(std::span<const Miller> planes) {
  const auto first = std::find_if(planes.begin(), planes.end(),
                                  [](const Miller& h) { return !isZero(widen(h)); });
  if (first == planes.end()) return Direction{1, 0, 0};
  const Direction a = widen(*first);
  for (const Miller& h : planes) {
    const Direction n = cross(a, widen(h));
    if (isZero(n)) continue;
    const bool spans = std::any_of(planes.begin(), planes.end(),
                                   [&n](const Miller& c) { return dot(c, n) != 0; });
    if (spans) return std::nullopt;
    return n;  // every plane lies in the plane of a and h
  }
  // Every plane is parallel to a: any direction normal to a will do.
  for (const Direction& axis : {Direction{1, 0, 0}, Direction{0, 1, 0}}) {
    const Direction n = cross(a, axis);
    if (!isZero(n)) return n;
  }
  return cross(a, Direction{0, 0, 1});
}

}  // namespace

std::optional<Direction> openDirection(std::span<const Miller> planes) {
  if (const std::optional<Direction> n = directionNormalToAll(planes)) return reduced(*n);
  // The planes span space, so the directions that leave every plane behind
  // form a cone without a line in it. It holds more than [0 0 0] only when
  // it has an edge, and an edge is where two of its bounding planes
  // h_a . y = 0 and h_b . y = 0 meet: along h_a x h_b or its opposite.
  for (std::size_t i = 0; i < planes.size(); ++i) {
    for (std::size_t j = i + 1; j < planes.size(); ++j) {
      const Direction d = cross(widen(planes[i]), widen(planes[j]));
      if (isZero(d)) continue;
      if (leavesEveryPlaneBehind(planes, d)) return reduced(d);
      const Direction back = {-d[0], -d[1], -d[2]};
      if (leavesEveryPlaneBehind(planes, back)) return reduced(back);
    }
  }
  return std::nullopt;
}

std::string directionText(const Direction& uvw) {
  std::string text = "[";
  for (std::size_t n = 0; n < 3; ++n) {
    if (n > 0) text += ' ';
    Wide v = uvw[n];
    std::string digits;
    do {
      digits += static_cast<char>('0' + static_cast<int>(magnitude(v % 10)));
      v /= 10;
    } while (v != 0);
    if (uvw[n] < 0) digits += '-';
    text.append(digits.rbegin(), digits.rend());
  }
  return text + "]";
}

std::string openShapeText(const PlaneList& planes) {
  const std::span<const Miller> used(planes.IPLANE.data(), static_cast<std::size_t>(planes.NPLANE));
  const std::optional<Direction> open = openDirection(used);
  if (!open) return "";
  const std::string problem =
      used.empty() ? "The faces do not enclose a crystal: the face list holds no planes"
                   : "The faces do not enclose a crystal: the shape is open in the direction " +
                         directionText(*open);
  return shell::joinLines({problem,
                           "Add faces on that side to the face list, or give "
                           "the symmetry file that adds them"});
}

}  // namespace shape
