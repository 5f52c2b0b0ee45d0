// kit: the platform layer of vorfax.
//
// One narrow interface, `kit::Kit`, for everything vorfax asks of its
// window system and operating system: the main window with its menu and a
// status bar of five parts, the blocking event fetch, message boxes, dialogs
// loaded from resources, the file-open dialog, pauses, folders and files,
// and outside programs. The operations carry the names that vorfax's own
// documents give them (WMessageBox, IOsCommand, ...).
//
// Two implementations:
//  - kit::ConsoleKit (console_kit.h): line-oriented, on standard input and
//    output; what vorfax runs with.
//  - kit::FakeKit (fake_kit.h, library `kit_fake`): records every call and
//    plays back scripted events and answers; for unit tests.
//
// Errors inside the layer (a folder that cannot be entered, a copy that
// fails, a program that cannot be started) are recorded and never shown,
// never fatal: lastError() tells the most recent one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// ------------------------------------------------------------- constants

// Event types of WEventWait / WEventPeek (numbers as vorfax knows them).
enum class EventType {
  None = 0,          // WEventPeek: nothing waiting
  KeyDown = 1,       // value = key code
  MenuSelect = 2,    // value = command id of the menu item
  Expose = 7,
  Resize = 8,
  CloseRequest = 9,  // the window's close request (also: end of input)
};

struct Event {
  EventType type = EventType::None;
  int value = 0;
};

// WMessageBox box types and icons (numbers as vorfax knows them).
enum class BoxType { Ok = 0, YesNo = 3 };
enum class BoxIcon { None = 0, Stop = 1, Question = 2, Exclamation = 3, Information = 4 };

// WDialogShow: modal (waits until the dialog is closed) or modeless.
// Dialogs are always shown centred.
enum class ShowMode { Modeless, Modal };

// WDialogInfo items.
enum class DialogInfo {
  ExitButton,  // id of the button that closed the last modal dialog;
               // CloseButton when it was closed another way
  Outcome,     // 1: a button ended the dialog / a file was chosen;
               // 0: closed, cancelled, no file chosen
};
inline constexpr int CloseButton = 0;

// An integer field that holds no number reads this value.
inline constexpr int EmptyInteger = -999;

// WSelectFile flags (may be or-ed).
inline constexpr int FileMustExist = 1;     // the chosen file must exist
inline constexpr int FileChangeFolder = 2;  // the chosen file's folder becomes current
inline constexpr int FileHideReadOnly = 4;  // no read-only option (no effect here)

// IOsCommand flags (may be or-ed; 3 = hidden and awaited, 2 = visible and
// awaited, 0 = visible, not awaited).
inline constexpr int CommandHidden = 1;  // stdin from /dev/null, output discarded
inline constexpr int CommandWait = 2;    // wait until the program ends
// With CommandHidden and CommandWait: the start of the program's standard
// error comes back in CommandResult::errors instead of being discarded (its
// output still is).
inline constexpr int CommandKeepErrors = 4;

// What IOsCommand tells of one run of a program.
struct CommandResult {
  // The exit status when awaited (128 + the signal when a signal ended it),
  // 0 when started and not awaited, -1 when it could not be started.
  int status = 0;
  // With CommandKeepErrors: what the program wrote on its standard error, its
  // first Kit::kCommandErrorRoom bytes (the rest is read and dropped); empty
  // for every other run.
  std::string errors;
};

// IOsSystemItem: the platform query and its answer (the NT family).
inline constexpr int SystemPlatform = 16;
inline constexpr int PlatformNT = 4;

// An argument vector: element 0 is the program (a path),
// every other element reaches the program as one argument, unchanged.
using Argv = std::vector<std::string>;

// ------------------------------------------------------------ the kit

class Kit {
 public:
  virtual ~Kit() = default;

  // ---- main window
  // Opens the main window with its title and menu resource.
  virtual void WindowOpen(std::string_view title, int menuId) = 0;
  // Divides the status bar into parts of these widths (of 10000).
  virtual void WStatusBarSplit(const std::vector<int>& widths) = 0;
  // Text of status-bar part 1..5.
  virtual void WStatusBarText(int part, std::string_view text) = 0;
  // Clears the window's client area.
  virtual void WindowErase() = 0;
  // Draws text into the client area at (x, y) in units 0..9999.
  virtual void WindowPrint(int x, int y, std::string_view text) = 0;
  // Graphics set-up of the main window; they change nothing visible here.
  virtual void IGrUnits(float x1, float y1, float x2, float y2) = 0;
  virtual void IGrTextJustify(int justify) = 0;
  virtual void IGrColourDefine(int index, int red, int green, int blue) = 0;

  // ---- events
  // Blocks until the next event.
  virtual Event WEventWait() = 0;
  // The next event when one is waiting, else an event of type None.
  virtual Event WEventPeek() = 0;

  // ---- message boxes: lines of `text` are joined by '\r'. Modal.
  virtual void WMessageBox(BoxType type, BoxIcon icon, int defaultButton,
                           std::string_view text, std::string_view title) = 0;

  // ---- dialogs from resources
  // Loads dialog `dialogId` and makes it current; false when unknown.
  virtual bool WDialogLoad(int dialogId) = 0;
  // Makes a loaded dialog current.
  virtual void WDialogSelect(int dialogId) = 0;
  // Shows the current dialog; Modal returns when a button or the close
  // request has ended it (see WDialogInfo).
  virtual void WDialogShow(ShowMode mode) = 0;
  // Removes the current dialog.
  virtual void WDialogUnload() = 0;

  // Fields of the current dialog, by control id.
  virtual void WDialogPutCheckBox(int id, bool ticked) = 0;
  virtual bool WDialogGetCheckBox(int id) = 0;
  // Selects radio button `id` in its group.
  virtual void WDialogPutRadioButton(int id) = 0;
  // Position (1, 2, ...) of the selected button in the group that starts
  // at `firstId`; 0 when none is selected.
  virtual int WDialogGetRadioButton(int firstId) = 0;
  virtual void WDialogPutString(int id, std::string_view text) = 0;
  virtual std::string WDialogGetString(int id) = 0;
  virtual void WDialogPutReal(int id, float value) = 0;
  virtual float WDialogGetReal(int id) = 0;
  virtual void WDialogPutInteger(int id, int value) = 0;
  // EmptyInteger (-999) when the field holds no number.
  virtual int WDialogGetInteger(int id) = 0;
  virtual void WDialogPutProgressBar(int id, int value) = 0;

  // What the last modal dialog or file dialog ended with.
  virtual int WDialogInfo(DialogInfo item) = 0;

  // ---- file-open dialog. `filter` is "text|pattern|text|pattern|" (the last
  // character separates the fields); the second form takes it from the
  // string table. On a choice `path` becomes the full path of the chosen file
  // and true is returned; on cancel `path` is unchanged and false returned.
  // WDialogInfo(Outcome) tells the same.
  virtual bool WSelectFile(std::string_view filter, int flags, std::string& path,
                           std::string_view title) = 0;
  virtual bool WSelectFile(int filterStringId, int flags, std::string& path,
                           std::string_view title) = 0;

  // ---- operating system
  // Waits `hundredths` of a second (the console kit only on a terminal).
  virtual void IOsPause(int hundredths) = 0;
  // Changes the current folder; false (and an error recorded) on failure.
  virtual bool IOsDirChange(std::string_view folder) = 0;
  // The current folder.
  virtual std::string IOsDirName() = 0;
  // Names of the regular files matching `pattern` without regard to case
  // (`*` the only wildcard; a leading folder part such as "qev/" is looked
  // up without regard to case too, and kept in front of each name), at most
  // `room` of them, sorted.
  // Relative to the current folder.
  virtual std::vector<std::string> IOsDirInfo(std::string_view pattern,
                                              std::size_t room) = 0;
  // Copies a file, keeping its permission bits (a copied program stays
  // runnable). The target replaces an existing case variant under its
  // existing name. false (and an error recorded) on failure.
  virtual bool IOsCopyFile(std::string_view from, std::string_view to) = 0;
  // Deletes the regular files of the current (job) folder whose names match
  // `pattern` without regard to case; `*` is the only wildcard; a pattern
  // with a folder part deletes nothing. Returns the number deleted.
  virtual int IOsDeleteFile(std::string_view pattern) = 0;
  // Command-line argument n (0: the program's path); empty when missing.
  virtual std::string IOsCommandArg(int n) = 0;
  // The number of command-line arguments after the program's path: an
  // argument given empty counts, one that is missing does not.
  virtual int IOsArgNum() = 0;
  // System query; SystemPlatform answers PlatformNT.
  virtual int IOsSystemItem(int item) = 0;
  // Runs a program with its argument vector, never through a shell, in the
  // current folder. `flags`: CommandHidden, CommandWait, CommandKeepErrors.
  // A program that cannot be started shows nothing (the error is recorded).
  // Returns its status, and with CommandKeepErrors what it wrote on its
  // standard error (CommandResult). Callers act on it for two programs
  // only: kest, whose failure is reported with what it wrote, and the
  // viewer, after whose failure Quavel does not say it has finished.
  virtual CommandResult IOsCommand(const Argv& argv, int flags) = 0;
  // Starts a program in place of this one. The console kit does not return:
  // the program replaces this process (same folder, terminal and process
  // id), or, when it cannot be started, this process ends with status 0.
  // The fake records the call and returns, so callers end right after it.
  virtual void IOsExecute(const Argv& argv) = 0;

  // ---- errors of the layer
  // The most recent error recorded (empty when none).
  const std::string& lastError() const { return lastError_; }
  void clearError() { lastError_.clear(); }
  // How much of a program's standard error CommandResult::errors keeps.
  static constexpr std::size_t kCommandErrorRoom = 4096;

 protected:
  void recordError(std::string message) { lastError_ = std::move(message); }

 private:
  std::string lastError_;
};

// ------------------------------------------------ a modal dialog's values

// Shows the current dialog modal. When its button `okButton` ended it,
// `read` takes the values from its fields while it is still loaded. Either
// way the dialog is then unloaded and the window cleared. Nothing when it
// was closed another way (the close request, the end of input): the values
// it shows were never given.
template <typename Read>
auto valuesOnOk(Kit& kit, int okButton, Read read) -> std::optional<decltype(read())> {
  kit.WDialogShow(ShowMode::Modal);
  std::optional<decltype(read())> values;
  if (kit.WDialogInfo(DialogInfo::ExitButton) == okButton) values = read();
  kit.WDialogUnload();
  kit.WindowErase();
  return values;
}

// ------------------------------------------------- installation folder

// The installation folder: $VORFAX_HOME when set and not empty, else the
// folder of the running executable. Always an absolute path: a relative
// $VORFAX_HOME is taken from the current folder of the first call and
// written back into the environment in its absolute form.
std::filesystem::path installFolder();

}  // namespace kit
