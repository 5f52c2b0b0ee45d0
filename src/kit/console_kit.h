// The console kit: vorfax's window, menu, dialogs and boxes as lines on
// standard input and output, for a person at a terminal and for a script.
//
// Written to the output: the window title, the menu (each item with its
// command id and label), every status-bar change, every message box, every
// dialog with its controls and values, progress changes of a modeless
// dialog. Read from the input:
//  - WEventWait: one line, a menu command by id ("40012") or by label in
//    any case, without its '&' ("analyse faces") or as written with it
//    ("&Analyse Faces"); "close" or the end of input is the close request;
//    anything else is answered "unknown command".
//  - a modal dialog: lines "ID=VALUE" or "LABEL=VALUE", until a line naming
//    a button (label or id); an empty line presses the default button; the
//    end of input closes the dialog; a line "?" shows the dialog again
//    with its values as they stand (a button labelled "?" is pressed by
//    its id).
//  - the file dialog: one line, a path; an empty line or the end of input
//    cancels.
// Message boxes read nothing. Pauses sleep only when the input is a
// terminal; prompts are written only then too. Control characters of what
// is written (an escape sequence in a line of an input file that a box
// quotes, C1 controls included) are shown as '?', as the run log shows
// them; line ends and tabs stay, and UTF-8 text passes unchanged.
#pragma once

#include <array>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "dialog_state.h"
#include "kit.h"
#include "resource.h"
#include "textio.h"

namespace kit {

// The way from the kit to the terminal: every character passes here, and
// each control character but the line end and the tab goes on as '?'
// (textio::fmt::ShownBytes).
class ShownText : public std::streambuf {
 public:
  explicit ShownText(std::streambuf* terminal) : terminal_(terminal) {}
  ~ShownText() override;
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize n) override;
  int sync() override;

 private:
  bool pass(const std::string& shown);
  std::streambuf* terminal_;
  textio::fmt::ShownBytes bytes_{true};
};

class ConsoleKit : public Kit {
 public:
  // `args` are the program's command-line arguments (args[0] its path).
  // `interactive`: the input is a person's terminal (prompts, pauses).
  ConsoleKit(const ResourceSet& resources, std::istream& in, std::ostream& out,
             std::vector<std::string> args, bool interactive);
  // On the process's standard input and output; interactive when standard
  // input is a terminal.
  ConsoleKit(const ResourceSet& resources, int argc, char** argv);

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
  struct Loaded {
    DialogState state;
    bool shown = false;  // shown modeless and not yet unloaded
  };

  bool readLine(std::string& line);
  void prompt(std::string_view text);
  void showMenu();
  void showDialog(const DialogState& d);
  void runModal(DialogState& d);
  DialogState* current();
  Event menuCommand(const std::string& line) const;

  const ResourceSet& resources_;
  std::istream& in_;
  textio::LineReader lines_{in_};  // standard input, one bounded line at a time
  ShownText shown_;  // between out_ and the output the kit was given
  std::ostream out_;
  std::vector<std::string> args_;
  bool interactive_;
  int menuId_ = 0;
  std::array<std::string, 6> status_{};  // parts 1..5
  std::map<int, std::unique_ptr<Loaded>> dialogs_;
  int currentDialog_ = 0;
  int exitButton_ = CloseButton;
  int outcome_ = 0;
};

}  // namespace kit
