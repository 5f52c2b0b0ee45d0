// pliron: `calc`, the interplanar spacing of typed planes.
#include "spacing.h"

#include "metric.h"

namespace pliron {

void calc(Session& s) {
  // The indices keep their values from one plane to the next, so an index
  // left out of an answer (slash, null value) repeats the previous one.
  int h = 0, k = 0, l = 0;
  do {
    message(s, "Change current cell dimensions (y/n)  default=n");
    if (isYes(readChar(s))) input(s);
    setup(s);

    const int iout = offerListFile(s, "Write results to file (y/n)?   default=y");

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
