// pliron: `calc`, the interplanar spacing of typed planes.
#include "spacing.h"

#include <cmath>

#include "metric.h"

namespace pliron {

namespace {

// d(hkl) = 1 / sqrt(Q), Q = 1/d² from the reciprocal metric.
float spacing(const Session& s, int h, int k, int l) {
  float q = 0.0f;
  MODQ(s, static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), 1.0f, q);
  const float root = std::sqrt(q);
  return 1.0f / root;
}

}  // namespace

void calc(Session& s) {
  // The indices keep their values from one plane to the next, so an index
  // left out of an answer (slash, null value) repeats the previous one.
  int h = 0, k = 0, l = 0;
  do {
    message(s, "Change current cell dimensions (y/n)  default=n");
    if (isYes(readChar(s))) input(s);
    setup(s);

    int iout = 1;
    message(s, "Write results to file (y/n)?   default=y");
    if (isNo(readChar(s))) iout = 0;
    if (iout == 1) {
      output(s, 1);
      writeResultsHeader(s);
    }

    do {
      message(s, "Give the Miller indices of a plane");
      readFree(s, {&h, &k, &l});
      const float d = spacing(s, h, k, l);
      resultf(s, iout, "(/,5X,'FACE',3I3,5X,'INTERPLANAR SPACING =',F10.5,'(ANGSTROMS)',/)",
              h, k, l, d);
      message(s, "Another set of indices  (y/n)?   default=y");
    } while (!isNo(readChar(s)));

    if (iout == 1) output(s, 0);
    message(s, "A new calculation (y/n)? default=n");
  } while (isYes(readChar(s)));
}

}  // namespace pliron
