// Small services of the shell that every menu command uses: message boxes,
// the status bar, the presence test of a job-folder file, and the runs of
// the text editor, the viewer and the other outside programs.
//
// Every outside program is the executable of that name in the installation
// folder (JobIdentity::DRIVE) and is run through the kit as an argument
// vector, never through a shell; the job folder is the current folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/kit.h"
#include "context/vorfax_state.h"
#include "textio.h"

namespace shell {

// Status-bar parts.
namespace part {
inline constexpr int Label = 1;     // "Jobname"
inline constexpr int Job = 2;       // the job name
inline constexpr int Message = 3;
inline constexpr int Progress = 4;  // the working folder and progress texts
inline constexpr int Turn = 5;      // cleared at every turn of the event loop
}  // namespace part

// A message box with the one-blank title. Several lines are joined with
// '\r' by the caller (see joinLines).
void messageBox(Vorfax& vx, std::string_view text,
                kit::BoxIcon icon = kit::BoxIcon::Exclamation,
                kit::BoxType type = kit::BoxType::Ok, int defaultButton = 0);

// Lines joined by carriage-return characters, as message boxes take them.
std::string joinLines(std::initializer_list<std::string_view> lines);

// A free-form line (one blank, then the items) written to the run log and
// shown in an OK box with the exclamation icon, so that both show the same
// text.
template <typename... Ts> void logAndShow(Vorfax& vx, const Ts&... items) {
  std::string line = textio::fmt::free(items...);
  vx.log.line(line);
  messageBox(vx, line);
}

// Several lines, each written to the run log as a free-form line, and shown
// together in one OK box with the exclamation icon (joinLines), so that both
// say the same.
void logAndShowLines(Vorfax& vx, std::initializer_list<std::string_view> lines);

// The lines of the fatal file-error box: the error, the file, and the unit
// (unit 0 is a file of no unit, a journal or a copy: no unit to name).
std::vector<std::string> fileErrorLines(const textio::FileError& e);

// Draws `LINE` into the main window at horizontal position 100 and vertical
// position 1 (300 when flag is 0). Every call draws at the same place.
void SOUT(Vorfax& vx, std::string_view LINE, int flag);

// Text of one status-bar part.
void statusText(Vorfax& vx, int statusPart, std::string_view text);

// Presence test of a file in the job folder: the kit lists the names that
// match, with room for one; present when one is returned (any case).
bool isPresent(Vorfax& vx, std::string_view name);

// The name under which `name` exists in the job folder (any case), else the
// name as given: what an outside program is handed as its file argument.
std::string jobFileName(std::string_view name);

// Path of an outside program or data file in the installation folder.
std::string installPath(const Vorfax& vx, std::string_view name);

// Editor run: pfe32 <file>, visible, awaited (the window is repainted
// meanwhile and other input discarded).
void runEditor(Vorfax& vx, std::string_view file);

// The crystal viewer: vupl <job> <digit>, visible, awaited. Returns its exit
// status (-1 when it could not be started).
int runViewer(Vorfax& vx, char CIOSCR);

// Copies a file of the installation folder into the job folder under its
// own name (a program keeps its run bit). Failures show nothing.
void copyFromInstallation(Vorfax& vx, std::string_view name);

}  // namespace shell
