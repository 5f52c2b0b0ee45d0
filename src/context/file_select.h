// FWSELECT: the open-file dialog that chooses a file and splits its path
// into the file's stem and its folder. Used by the start-up (choosing the
// job) and by the slice analysis (choosing its structure file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "resources.h"
#include "context/vorfax_state.h"

namespace shell {

// String-table filters of the dialog.
inline constexpr int kJobFileFilter = resources::StringJobFilter;              // *.mmf, *.lst, *.*
inline constexpr int kStructureFileFilter = resources::StringStructureFilter;  // *.INS

// Flag values returned: a file was chosen, or the user cancelled.
inline constexpr int kSelectChosen = 8;
inline constexpr int kSelectCancelled = 99;

// Whether a chosen path holds a blank between its first and last non-blank
// character (such paths are refused).
bool pathHasBlank(std::string_view path);

// The stem of a chosen path: the file name after the last '/', without its
// extension; only a dot after the last '/' starts the extension, and a name
// without one is its own stem. Nothing when the stem is empty (".hidden",
// or a path ending in '/'). A stem longer than 50 characters is cut to 50.
std::optional<std::string> stemOfPath(std::string_view path);

// Shows the dialog titled TITL with the job-file filter (flag below 10) or
// the structure-file filter (10 or more). On a choice: flag = 8, JNAME = the
// stem (unchanged when the stem is empty), DLINE = the chosen file's folder,
// which is now the current folder. A path with a blank is refused with
// "Spaces not allowed in Folder Names", the folder that was current before
// the dialog is made current again, and the dialog is shown again. On
// cancel: flag = 99; JNAME, DLINE and the current folder are unchanged.
// When `chosenPath` is given it receives the chosen file's full path, as the
// dialog spells it, so that a caller opens that very file.
void FWSELECT(Vorfax& vx, std::string_view TITL, std::string& JNAME, int& flag,
              std::string& DLINE, std::string* chosenPath = nullptr);

}  // namespace shell
