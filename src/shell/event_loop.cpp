/*
 * Runs the main window's event loop. SPARE writes out the run log, clears the Turn status part and
 * waits for one event through MREAD, then hands its option code to runCommand, which dispatches to
 * the menu commands. The loop returns on a close request.
 */
#include "shell/event_loop.h"

#include "kit/kit.h"
#include "shell/commands.h"
#include "context/services.h"

namespace shell {

int MREAD(Vorfax& vx) {
  const kit::Event e = vx.kit.WEventWait();
  switch (e.type) {
    case kit::EventType::Expose:
    case kit::EventType::Resize:
      // The window is erased and 100 is returned; runCommand has no case for it, so the loop just
      // waits again.
      vx.kit.WindowErase();
      return option::Redrawn;
    case kit::EventType::CloseRequest:
      return option::CloseRequest;
    case kit::EventType::MenuSelect:
      // Only ids 40001 to 40019 become option codes 1 to 19; for example, id 40005 gives 5,
      // Quavel. Any other menu id gives Other (999), which runCommand ignores.
      if (e.value >= kCommandBase + 1 && e.value <= kCommandBase + 19) {
        return e.value - kCommandBase;
      }
      return option::Other;
    default:
      return option::Other;
  }
}

void SMREAD(Vorfax& vx, int& key, int& redraw) {
  key = 0;
  redraw = 0;
  const kit::Event e = vx.kit.WEventPeek();
  if (e.type == kit::EventType::KeyDown) key = e.value;
  if (e.type == kit::EventType::Expose || e.type == kit::EventType::Resize) redraw = 1;
}

void runCommand(Vorfax& vx, int IVAL, const Cell& cell, char CIOSCR) {
  switch (IVAL) {
    case option::Rid2adozu: habitInputCommand(vx); break;
    case option::RunHabit: habitRunCommand(vx); break;
    case option::EditHabitInp: editIfPresent(vx, "habit.inp"); break;
    case option::EditPlironLst: editIfPresent(vx, "pliron.lst"); break;
    case option::P4pXtal: p4pCrystalCommand(vx, cell, CIOSCR); break;
    case option::EditBfdhList: editIfPresent(vx, "pli_face.lst"); break;
    // Only sets the method to BFDH (2). No crystal is built until a later Quavel, which then runs
    // under BFDH.
    case option::BfdhXtal: vx.set.IRSET(irs::Method) = 2; break;
    case option::EditHabitLst: editIfPresent(vx, "habit.lst"); break;
    case option::Quavel: quavelCommand(vx, cell, CIOSCR); break;
    case option::Setup: setupCommand(vx); break;
    case option::EditRunLog: editRunLogCommand(vx); break;
    case option::EditHbList: editHbListCommand(vx); break;
    case option::DosWindow: consoleCommand(vx); break;
    case option::EditHaten: editIfPresent(vx, "haten.dat"); break;
    case option::AnalyseSlice: analyseSliceCommand(vx, cell); break;
    case option::AnalyseFaces: analyseFacesCommand(vx, cell); break;
    case option::Help: helpCommand(vx); break;
    case option::FaceAngles: planeAngleCommand(vx, cell); break;
    default: break;  // 13 (greyed), 100, 999: no command
  }
}

void SPARE(Vorfax& vx, const Cell& cell, char CIOSCR) {
  for (;;) {
    // What the start-up or the command just finished logged is written out
    // before the next event is awaited: the user can read it now, a kill
    // does not lose it, and a write error is reported at its command.
    vx.log.flush();
    statusText(vx, part::Turn, " ");
    int IVAL = MREAD(vx);
    // MREAD gives 500 for a close request, mapped here to EndLoop (20) so that it ends the loop
    // before reaching runCommand.
    if (IVAL == option::CloseRequest) IVAL = option::EndLoop;
    if (IVAL == option::EndLoop) return;
    runCommand(vx, IVAL, cell, CIOSCR);
  }
}

}  // namespace shell
