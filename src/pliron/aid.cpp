// pliron: the morphology aid `maid`: plane list, angle table, MAID MENU and
// its zone and observed-angle searches.
#include "aid.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "bfdh.h"
#include "metric.h"
#include "morph.h"

namespace pliron {

namespace {

// The planes of the table: NANG, never beyond the room of `inter`.
int planesInTable(const Inter& inter) { return std::clamp(inter.NANG, 0, Inter::kPlanes); }

// Index conversion for the table arrays; every caller keeps i below planesInTable, so no bounds
// check is made here.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The zone-law sum of plane i for the zone [u v w].
std::int64_t zoneSum(const Inter& t, int i, int u, int v, int w) {
  // Widened to 64 bits so that large indices or zone components cannot overflow int; a sum of 0 is
  // the zone law, meaning plane i lies in zone [u v w], e.g. plane (1 1 0) in zone [0 0 1] gives
  // 0.
  return std::int64_t{t.IH[at(i)]} * u + std::int64_t{t.IK[at(i)]} * v +
         std::int64_t{t.IL[at(i)]} * w;
}

// Lets the zone search skip a plane paired with itself, or with a repeated copy of the same
// triple.
bool sameTriple(const Inter& t, int i, int j) {
  return t.IH[at(i)] == t.IH[at(j)] && t.IK[at(i)] == t.IK[at(j)] && t.IL[at(i)] == t.IL[at(j)];
}

// The set-up of the aid: plane list, table and list-file question. False
// when the cell cannot be used. `iout` receives the list-file flag.
bool setUpAid(Session& s, int& iout) {
  // Cleared first so that an early false return leaves no list file selected.
  iout = 0;
  s.inter.NANG = askPlaneCount(s, "Give number of planes to be taken into ANGLE routine",
                               "Default is 30 planes          Maximum 100 planes",
                               kDefaultAidPlanes, Inter::kPlanes);
  message(s, "Determining morphologically important forms");
  const Morph1Outcome outcome = morph1(s, 2);
  if (!outcome.calculated) return false;
  message(s, "Completed morphological importance calculations");
  if (outcome.planesFound < s.inter.NANG) {
    // Only the planes found go into the table: no empty or stale entries.
    s.inter.NANG = outcome.planesFound;
    message(s, "Only " + std::to_string(outcome.planesFound) +
                   " planes found - the angle table holds these planes");
  }
  message(s, "Calculating angles");
  // Runs after NANG may have been cut to the planes found, so only valid entries are tabulated.
  drang(s);
  message(s, "Completed angle calculations");

  iout = offerListFile(s, "Write results to file  (y/n)?   default=y");
  return true;
}

void showMaidMenu(Session& s) {
  show(s,
       "(//,5X,'------------ MAID MENU ------------',//,"
       "7X,'Choose an option ',/,"
       "10X,'1...... Angles for planes lying in a zone',/,"
       "10X,'2...... Input observed angles',/,"
       "10X,'3...... A new calculation',/,"
       "10X,'4...... Return to main menu',//)");
}

}  // namespace

// Fills the full square table, diagonal included, and both (i, j) and (j, i), so either search can
// index it in any order; each angle goes from Miller indices through rmill, then the cosine from
// angpol, then CONV.
void drang(Session& s) {
  Inter& t = s.inter;
  const int n = planesInTable(t);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      float h1, k1, l1, h2, k2, l2, cosine, angle;
      rmill(t.IH[at(i)], t.IK[at(i)], t.IL[at(i)], t.IH[at(j)], t.IK[at(j)], t.IL[at(j)], h1, k1,
            l1, h2, k2, l2);
      angpol(s, h1, k1, l1, h2, k2, l2, cosine);
      CONV(cosine, angle);
      t.ANG[at(i)][at(j)] = angle;
    }
  }
}

void zoneSearch(Session& s, int iout) {
  const Inter& t = s.inter;
  const int n = planesInTable(t);
  // The zone is kept in the session rather than locally, so its values persist from one search to
  // the next.
  int& u = s.searches.u;
  int& v = s.searches.v;
  int& w = s.searches.w;
  do {
    message(s, "Give the zone to be considered");
    readFree(s, {&u, &v, &w});
    resultf(s, iout, "(/,5X,'ZONE =',3I3)", u, v, w);
    result(s, iout, "(/,10X,'-- PLANES --',8X,'CALCULATED ANGLE (DEGREES)')");
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        if (sameTriple(t, i, j)) continue;
        // Both planes must obey the zone law, so a pair appears only if each is in the zone;
        // because both orders pass, each pair is listed twice.
        if (zoneSum(t, i, u, v, w) != 0 || zoneSum(t, j, u, v, w) != 0) continue;
        resultf(s, iout, "(4X,3I3,3X,3I3,5X,F10.2)", t.IH[at(i)], t.IK[at(i)], t.IL[at(i)],
                t.IH[at(j)], t.IK[at(j)], t.IL[at(j)], t.ANG[at(i)][at(j)]);
      }
    }
    message(s, "Another zone  (y/n)?    default=y");
  } while (!isNo(readChar(s)));
}

void observedAngleSearch(Session& s, int iout) {
  const Inter& t = s.inter;
  const int n = planesInTable(t);
  float& observed = s.searches.observed;
  do {
    message(s, "Input observed interfacial angle");
    readFree(s, {&observed});
    message(s, "Input estimated error       default= 0.1");
    float error = readF74(s);
    // An answer of 0 gets the default, so an error of exactly zero cannot be asked for.
    if (error == 0.0f) error = 0.1f;
    const float lower = observed - error;
    const float upper = observed + error;
    int matches = 0;
    result(s, iout,
           "(/,/,/,10X,'-- PLANES --',15X,' ANGLES  (DEGREES)',/,"
           "29X,'OBSERVED',7X,'ERROR',6X,'CALCULATED')");
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const float angle = t.ANG[at(i)][at(j)];
        // The window is inclusive, e.g. 54.7 with error 0.1 accepts 54.6 to 54.8; the negated form
        // also rejects an angle that compares false both ways.
        if (!(lower <= angle && angle <= upper)) continue;
        resultf(s, iout, "(4X,3I3,3X,3I3,F10.2,3X,F10.2,4X,F10.2)", t.IH[at(i)], t.IK[at(i)],
                t.IL[at(i)], t.IH[at(j)], t.IK[at(j)], t.IL[at(j)], observed, error, angle);
        ++matches;
      }
    }
    if (matches == 0) {
      resultf(s, iout,
              "(/,1X,'NO FACES FOR THE OBSERVED ANGLE OF',F8.2,3X,'WITH THE ERROR OF',F6.2,/,/)",
              observed, error);
    }
    message(s, "Another observed angle  (y/n)?   default=y");
  } while (!isNo(readChar(s)));
}

void maid(Session& s) {
  int choice = 0;  // a menu answer that supplies no value keeps the last one
  for (;;) {
    int iout = 0;
    // Each pass of the outer loop repeats the whole set-up, so menu option 3 reaches it again
    // through the break below.
    if (!setUpAid(s, iout)) return;
    for (;;) {
      showMaidMenu(s);
      // Any answer other than 1 to 4 simply shows the menu again.
      readFree(s, {&choice});
      if (choice == 1) {
        zoneSearch(s, iout);
      } else if (choice == 2) {
        observedAngleSearch(s, iout);
      } else if (choice == 3) {
        output(s, 2);
        break;
      } else if (choice == 4) {
        // On leaving, output is called only when the list-file question was answered yes.
        if (iout == 1) output(s, 2);
        return;
      }
    }
  }
}

}  // namespace pliron
