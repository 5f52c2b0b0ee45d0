// pliron: the program start, the main menu and the end of the program.
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "angles.h"
#include "morph.h"
#include "pliron.h"
#include "session.h"

namespace pliron {

namespace {

void writeBanner(Session& s) {
  message(s, "     PROGRAM PLIRON      ");
  message(s, std::string(21, ' '));
}

void showMainMenu(Session& s) {
  show(s,
       "(///5X,'--------------- MAIN MENU --------------'//7X,'Choose an option'/"
       "10X,'1...... Calculate angles'/"
       "10X,'2...... Morphological importance'/"
       "10X,'3...... Aid to determining morphology'/"
       "10X,'4...... Exit program'/"
       "10X,' ...... default = 2 ')");
}

// The main menu until the exit choice.
void mainMenu(Session& s) {
  for (;;) {
    showMainMenu(s);
    int choice = readI4(s);
    if (choice == 0) choice = 2;
    switch (choice) {
      case 1: angle(s); break;
      case 2: morph2(s); break;
      case 3: maid(s); break;
      case 4: return;
      default: message(s, "Incorrect option - try again"); break;
    }
  }
}

// The program as it runs on one session; throws on input and file errors.
void runSession(Session& s) {
  writeBanner(s);
  input(s);
  mainMenu(s);
}

std::string fileFault(const textio::FileError& e) {
  return "pliron: file error: " + e.error() + ": " + e.file();
}

}  // namespace

const textio::Usage kUsage{
    "pliron",
    "usage: pliron\n"
    "  run in the folder of PLIRON.INP, whose first CELL line holds the wavelength,\n"
    "  then a b c alpha beta gamma; answers are read one a line, an empty answer\n"
    "  takes the default; results go to the screen and, when asked, to PLIRON.LST\n",
    kEol};

int runPliron(std::istream& in, std::ostream& out, std::ostream& err,
              const std::filesystem::path& folder) {
  std::vector<std::string> faults;
  {
    // The session holds the large records of the morphology aid: keep it
    // off the stack.
    auto session = std::make_unique<Session>(in, out, folder);
    try {
      runSession(*session);
    } catch (const InputError& e) {
      faults.push_back(std::string("pliron: input error: ") + e.what());
    } catch (const textio::FileError& e) {
      faults.push_back(fileFault(e));
    }
    // A list file still open at the exit choice is closed with its lines,
    // and one that could not be written is an error. A session that stops
    // on an error completes no list: the earlier PLIRON.LST stays.
    if (faults.empty()) {
      try {
        session->list.close();
      } catch (const textio::FileError& e) {
        faults.push_back(fileFault(e));
      }
    } else {
      session->list.discard();
    }
    out.flush();
    if (!out) faults.push_back("pliron: write error: standard output");
  }
  for (const std::string& fault : faults) err << fault << kEol;
  err.flush();
  return faults.empty() ? 0 : 2;
}

}  // namespace pliron
