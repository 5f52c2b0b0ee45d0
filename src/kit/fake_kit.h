// A recording fake of the kit for unit tests (library `kit_fake`).
//
// Records every call (calls(), and typed lists of message boxes and
// program runs), keeps the status bar and the loaded dialogs, and plays
// back what a test scripted: events, the values and the button of each
// modal dialog, the answers of the file dialog, and the effect of outside
// programs. Folder and file services act for real (on the test's temporary
// folder); programs are never run, only recorded (and handed to the
// handler set with onCommand).
//
// When a script runs out: WEventWait gives the close request, a modal
// dialog is closed (WDialogInfo(ExitButton) = CloseButton, outcome 0) and
// the file dialog is cancelled, so that no loop of the code under test can
// run forever.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_state.h"
#include "kit.h"
#include "resource.h"

namespace kit {

class FakeKit : public Kit {
 public:
  // With `resources` the dialogs are the real ones (unknown controls are
  // errors); without, any dialog id loads and its controls come into being
  // when first used.
  explicit FakeKit(const ResourceSet* resources = nullptr);

  // ---------------------------------------------------------- scripting
  void queueEvent(Event e);
  void queueMenu(int commandId);  // a menu selection
  void queueClose();              // the close request

  // The answer to the next modal dialog: field values as a person would type
  // them (by control id: "1" ticks a check box or selects a radio button,
  // "" empties a field), then `button` ends it (CloseButton: closed).
  // dialogId 0 accepts any dialog; otherwise showing another dialog throws
  // std::logic_error, as does a value the control does not take.
  struct DialogAnswer {
    int dialogId = 0;
    std::map<int, std::string> fields;
    int button = 1;
  };
  void queueDialog(DialogAnswer answer);

  // The answer to the next file dialog: a path (relative paths are taken
  // from the current folder), or std::nullopt to cancel.
  void queueFile(std::optional<std::string> path);

  // The command line (args[0] the program's path) that IOsCommandArg reads.
  void setArgs(std::vector<std::string> args);

  // Called for every IOsCommand (in the current folder) in place of running
  // the program, e.g. to leave the files an outside program would write.
  // Returns the program's status and all it wrote on its standard error;
  // IOsCommand hands on of that text what the console kit would keep.
  using CommandHandler = std::function<CommandResult(const Argv& argv, int flags)>;
  void onCommand(CommandHandler handler);

  // ----------------------------------------------------------- records
  struct Call {
    std::string name;               // the operation, e.g. "WStatusBarText"
    std::vector<std::string> args;  // its arguments as text
    std::string text() const;       // "WStatusBarText(4, Habit running)"
  };
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> callsOf(std::string_view name) const;

  struct MessageRecord {
    BoxType type;
    BoxIcon icon;
    int defaultButton;
    std::string text;
    std::string title;
  };
  const std::vector<MessageRecord>& messages() const { return messages_; }

  struct CommandRecord {
    Argv argv;
    int flags;
    std::string folder;  // the current folder when it was run
  };
  const std::vector<CommandRecord>& commands() const { return commands_; }
  // The IOsExecute call, when one was made.
  const std::optional<Argv>& executed() const { return executed_; }

  // A snapshot of a dialog at the moment it was shown: the text of every
  // field, and "1"/"0" for check boxes and radio buttons.
  struct ShownDialog {
    int id;
    ShowMode mode;
    std::map<int, std::string> values;
  };
  const std::vector<ShownDialog>& shownDialogs() const { return shown_; }

  std::string statusText(int part) const;
  const std::vector<int>& statusWidths() const { return statusWidths_; }
  std::string windowTitle() const { return title_; }
  int pausedHundredths() const { return paused_; }
  // The state of a loaded dialog, nullptr when it is not loaded.
  const DialogState* dialog(int id) const;

  // ------------------------------------------------------------- the kit
  void WindowOpen(std::string_view title, int menuId) override;
  void WStatusBarSplit(const std::vector<int>& widths) override;
  void WStatusBarText(int part, std::string_view text) override;
  void WindowErase() override;
  void WindowPrint(int x, int y, std::string_view text) override;
  void IGrUnits(float x1, float y1, float x2, float y2) override;
  void IGrTextJustify(int justify) override;
  void IGrColourDefine(int index, int red, int green, int blue) override;
  Event WEventWait() override;
  Event WEventPeek() override;
  void WMessageBox(BoxType type, BoxIcon icon, int defaultButton, std::string_view text,
                   std::string_view title) override;
  bool WDialogLoad(int dialogId) override;
  void WDialogSelect(int dialogId) override;
  void WDialogShow(ShowMode mode) override;
  void WDialogUnload() override;
  void WDialogPutCheckBox(int id, bool ticked) override;
  bool WDialogGetCheckBox(int id) override;
  void WDialogPutRadioButton(int id) override;
  int WDialogGetRadioButton(int firstId) override;
  void WDialogPutString(int id, std::string_view text) override;
  std::string WDialogGetString(int id) override;
  void WDialogPutReal(int id, float value) override;
  float WDialogGetReal(int id) override;
  void WDialogPutInteger(int id, int value) override;
  int WDialogGetInteger(int id) override;
  void WDialogPutProgressBar(int id, int value) override;
  int WDialogInfo(DialogInfo item) override;
  bool WSelectFile(std::string_view filter, int flags, std::string& path,
                   std::string_view title) override;
  bool WSelectFile(int filterStringId, int flags, std::string& path,
                   std::string_view title) override;
  void IOsPause(int hundredths) override;
  bool IOsDirChange(std::string_view folder) override;
  std::string IOsDirName() override;
  std::vector<std::string> IOsDirInfo(std::string_view pattern, std::size_t room) override;
  bool IOsCopyFile(std::string_view from, std::string_view to) override;
  int IOsDeleteFile(std::string_view pattern) override;
  std::string IOsCommandArg(int n) override;
  int IOsArgNum() override;
  int IOsSystemItem(int item) override;
  CommandResult IOsCommand(const Argv& argv, int flags) override;
  void IOsExecute(const Argv& argv) override;

 private:
  void record(std::string name, std::vector<std::string> args);
  DialogState* current();
  // Throws std::logic_error when the control is not in the current dialog
  // (with resources only).
  DialogState* currentWith(int controlId);

  const ResourceSet* resources_;
  std::vector<Call> calls_;
  std::deque<Event> events_;
  std::deque<DialogAnswer> answers_;
  std::deque<std::optional<std::string>> files_;
  std::vector<std::string> args_;
  CommandHandler handler_;
  std::vector<MessageRecord> messages_;
  std::vector<CommandRecord> commands_;
  std::optional<Argv> executed_;
  std::vector<ShownDialog> shown_;
  std::array<std::string, 6> status_{};
  std::vector<int> statusWidths_;
  std::string title_;
  int paused_ = 0;
  std::map<int, std::unique_ptr<DialogState>> dialogs_;
  int currentDialog_ = 0;
  int exitButton_ = CloseButton;
  int outcome_ = 0;
};

}  // namespace kit
