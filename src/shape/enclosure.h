// Whether the planes of a crystal enclose it: the test that tells a closed
// crystal from a shape that runs off to infinity on some side.
//
// The crystal is the set of points x with P_i . x <= 1 for every plane, each
// plane vector P_i a positive multiple of the reciprocal-lattice vector of
// its indices (h k l). It is bounded exactly when no direction leaves every
// plane behind it, that is when no lattice direction [u v w] other than
// [0 0 0] has h u + k v + l w <= 0 for every plane. That depends on the
// indices alone, not on the cell or the weights, so the test is made on the
// integers, exactly.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>

#include "shape/shape_state.h"

namespace shape {

// A lattice direction [u v w], reduced by the common divisor of its
// components.
using Direction = std::array<__int128, 3>;

// A direction in which the shape of the planes `planes` is open, or nothing
// when they enclose a bounded crystal. Without planes, or with planes that
// do not span space, the shape is open along a direction normal to every
// plane; otherwise along an edge direction h_a x h_b of two planes that
// every plane leaves behind it.
std::optional<Direction> openDirection(std::span<const Miller> planes);

// "[u v w]" of a direction.
std::string directionText(const Direction& uvw);

// The lines (joined for a box) that say planes 1..NPLANE do not enclose a
// crystal, name the direction in which the shape is open and how to close
// it; empty when they enclose one.
std::string openShapeText(const PlaneList& planes);

}  // namespace shape
