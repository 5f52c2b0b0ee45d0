// The element table that vorfax builds at start-up, built once per fuzzing
// process for the targets whose readers take radii from it.
#pragma once

#include "crystal/elements.h"

namespace fuzz {

inline const crystal::ElementTable& elements() {
  static const crystal::ElementTable table = [] {
    crystal::ElementTable t;
    crystal::SETRAD(t);
    return t;
  }();
  return table;
}

}  // namespace fuzz
