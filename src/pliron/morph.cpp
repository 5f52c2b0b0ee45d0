// pliron: the MORPHOLOGICAL IMPORTANCE MENU (`morph2`).
#include "morph.h"

#include "bfdh.h"
#include "spacing.h"

namespace pliron {

// Shows the menu again after each option and after a refused choice; only choice 3 leaves,
// returning to the main menu.
void morph2(Session& s) {
  for (;;) {
    show(s,
         "(///,5X,'------ MORPHOLOGICAL IMPORTANCE MENU ------'//,"
         "7X,'Choose an option',/,"
         "10X,'1..... Calculation of selective interplanar spacings',/,"
         "10X,'2..... Determine morphologically important forms',/,"
         "10X,'3..... Return to the main menu',/,"
         "10X,'       Default = 2 ')");
    int choice = readI4(s);
    // A blank answer reads 0 through readI4, so it runs option 2, the default that the menu
    // announces.
    if (choice == 0) choice = 2;
    switch (choice) {
      case 1:
        calc(s);
        break;
      case 2:
        morph1(s, 1);
        break;
      case 3:
        return;
      default:
        message(s, "Incorrect option - try again");
    }
  }
}

}  // namespace pliron
