// VORFAX: the main routine of vorfax. Start-up (window, settings, job and
// job folder, run log, atom-type table, structure, MATL, PLIRON.INP and
// kest), the event loop, and the exit steps that hand back to the launcher.
#pragma once

#include <filesystem>
#include <string>

#include "resources.h"
#include "context/vorfax_state.h"
#include "textio.h"

namespace shell {

// The window title.
extern const char* const kWindowTitle;

// Splash dialog shown for one second at start-up.
inline constexpr int kSplashDialog = resources::splash::Dialog;

// The launcher digit used when vorfax is started without a job argument:
// its instance file is pelvan/dir1.def, and the viewer receives it.
inline constexpr char kDefaultInstanceDigit = '1';

// The usage of vorfax, naming the installation folder `installFolder`: what
// -h and --help show (status 0, nothing else done) and what a start
// without arguments shows before it asks for the job file.
std::string usageText(const std::filesystem::path& installFolder);

// habit.inp opens for reading in the current folder (CKHABINP).
int CKHABINP();

// Runs vorfax: the start-up, the event loop and the exit steps. Returns
// the exit status when the program ends without handing over to the
// launcher (a start without a job argument, a refused job name or digit, a
// cancelled job choice); with the console kit the hand-over to the launcher
// does not return. textio::FileError escapes for a fatal file error.
int VORFAX(Vorfax& vx);

// The fatal file-error box: the error, the file and the unit; then every
// file of the shell is closed. The caller ends the program with status 1.
void fatalFileError(Vorfax& vx, const textio::FileError& e);

}  // namespace shell
