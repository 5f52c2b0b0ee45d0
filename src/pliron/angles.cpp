// pliron: the angle menu (`angle`) and the angle dialogues `sub1` to `sub4`.
#include "angles.h"

#include "metric.h"

namespace pliron {

namespace {

// Two index triples of one dialogue call. They keep their values from one
// pass to the next, so an index left out of an answer (slash, null value)
// repeats the previous one; in the first pass it is 0.
struct TriplePair {
  int h1 = 0, k1 = 0, l1 = 0;
  int h2 = 0, k2 = 0, l2 = 0;
};

// The return question of every angle dialogue; true on Y or y.
bool returnToAngleMenu(Session& s) {
  message(s, "Return to angle menu (y/n)?    default=n");
  return isYes(readChar(s));
}

using CosineRoutine = void (*)(const Session&, float, float, float, float, float, float, float&);

// What tells sub1, sub2 and sub3 apart.
struct SingleAngleDialogue {
  const char* firstPrompt;
  const char* secondPrompt;
  CosineRoutine cosine;
  const char* resultLayout;
};

void runSingleAngle(Session& s, const SingleAngleDialogue& dialogue) {
  TriplePair t;
  do {
    message(s, dialogue.firstPrompt);
    readFree(s, {&t.h1, &t.k1, &t.l1});
    message(s, dialogue.secondPrompt);
    readFree(s, {&t.h2, &t.k2, &t.l2});
    float r[6];
    rmill(t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, r[0], r[1], r[2], r[3], r[4], r[5]);
    float cosine = 0.0f, degrees = 0.0f;
    dialogue.cosine(s, r[0], r[1], r[2], r[3], r[4], r[5], cosine);
    CONV(cosine, degrees);
    resultf(s, s.out.IOUT, dialogue.resultLayout, t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, degrees);
  } while (!returnToAngleMenu(s));
}

// The start of an angle calculation: the cell question (Y or y reads the
// cell again), the list-file question (a new list file gets the results
// header), then the metric tensors of the cell.
void startAngleCalculation(Session& s) {
  s.out.IOUT = 0;
  message(s, "Change current cell dimensions (y/n)?  default=n");
  if (isYes(readChar(s))) input(s);
  s.out.IOUT = offerListFile(s, "Write results to file  (y/n)?  default=y");
  setup(s);
}

void showAngleMenu(Session& s) {
  show(s,
       "(///5X,'----------- ANGLE MENU -----------'//7X,'Choose an option'/"
       "10X,'1...... Angle between two planes'/"
       "10X,'2...... Angle between two directions'/"
       "10X,'3...... Angle between pole and direction'/"
       "10X,'4...... General calculations for two indices'/"
       "10X,'5...... A new calculation'/"
       "10X,'6...... Return to the main menu'//)");
}

void closeAngleListFile(Session& s) {
  if (s.out.IOUT == 1) output(s, 0);
}

}  // namespace

void sub1(Session& s) {
  runSingleAngle(s, {"Give the Miller indices of the first plane",
                     "Give the Miller indices of the second plane", angpol,
                     "(5X,'(',3I3,'  )     (',3I3,'  )',4X,'   ANGLE=',F7.2,'(DEGREES)',/)"});
}

void sub2(Session& s) {
  runSingleAngle(s, {"Give the Miller indices of the first direction",
                     "Give the Miller indices of the second direction", angdir,
                     "(5X,'[',3I3,'  ]     [',3I3,'  ]',4X,'   ANGLE=',F7.2,'(DEGREES)',/)"});
}

void sub3(Session& s) {
  runSingleAngle(s, {"Give the Miller indices of the pole",
                     "Give the Miller indices of the direction", angpdr,
                     "(5X,' ',3I3,'        [',3I3,'  ]',4X,'   ANGLE=',F7.2,'(DEGREES)',/)"});
}

void sub4(Session& s) {
  TriplePair t;
  do {
    message(s, "Give first set of Miller indices");
    readFree(s, {&t.h1, &t.k1, &t.l1});
    message(s, "Give second set of Miller indices");
    readFree(s, {&t.h2, &t.k2, &t.l2});
    float r[6];
    rmill(t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, r[0], r[1], r[2], r[3], r[4], r[5]);

    // All three angles before any line is written.
    float cosine = 0.0f, planeAngle = 0.0f, directionAngle = 0.0f, poleAngle = 0.0f;
    angpol(s, r[0], r[1], r[2], r[3], r[4], r[5], cosine);
    CONV(cosine, planeAngle);
    angdir(s, r[0], r[1], r[2], r[3], r[4], r[5], cosine);
    CONV(cosine, directionAngle);
    angpdr(s, r[0], r[1], r[2], r[3], r[4], r[5], cosine);
    CONV(cosine, poleAngle);

    const int iout = s.out.IOUT;
    resultf(s, iout, "(5X,'INDICES',3I3,'  and  ',3I3)", t.h1, t.k1, t.l1, t.h2, t.k2, t.l2);
    resultf(s, iout, "(5X,'(',3I3,'  )   (',3I3,'  )   ANGLE =',F7.2,'(DEGREES)')",
            t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, planeAngle);
    resultf(s, iout, "(5X,'[',3I3,'  ]   [',3I3,'  ]   ANGLE =',F7.2,'(DEGREES)')",
            t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, directionAngle);
    resultf(s, iout, "(5X,' ',3I3,'      [',3I3,'  ]   ANGLE =',F7.2,'(DEGREES)',/)",
            t.h1, t.k1, t.l1, t.h2, t.k2, t.l2, poleAngle);
  } while (!returnToAngleMenu(s));
}

void angle(Session& s) {
  startAngleCalculation(s);
  // The choice keeps its value while the menu is shown again, so an answer
  // with no value (a lone comma or slash) repeats it; the first time it is 0.
  int choice = 0;
  for (;;) {
    showAngleMenu(s);
    readFree(s, {&choice});
    switch (choice) {
      case 1: sub1(s); break;
      case 2: sub2(s); break;
      case 3: sub3(s); break;
      case 4: sub4(s); break;
      case 5:
        closeAngleListFile(s);
        startAngleCalculation(s);
        break;
      case 6:
        closeAngleListFile(s);
        return;
      default:
        message(s, "Incorrect selection - try again");
        closeAngleListFile(s);
        startAngleCalculation(s);
        break;
    }
  }
}

}  // namespace pliron
