/*
 * Turns the kit's window, menu, status bar, message box, dialog and file-dialog calls into lines
 * written to an output stream and lines read from an input stream. Every write goes through out_,
 * which wraps a ShownText buffer in front of the given output, so control characters are replaced
 * before they reach the terminal. Reads go through readLine, which flushes out_ first so that a
 * prompt or pending text is visible before the kit blocks. Dialogs are DialogState objects kept
 * per id in dialogs_, and currentDialog_ picks the one the WDialog* calls act on. The outcome of
 * the last modal dialog or file dialog stays in exitButton_ and outcome_ until WDialogInfo reads
 * it.
 */
#include "console_kit.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "os_services.h"
#include "runner.h"
#include "typed_text.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace kit {
namespace {

using text::lower;
using text::trim;

// The line that shows a modal dialog again with what it holds now.
constexpr std::string_view kShowAgain = "?";

// Lines of a message: the system joins them with CR.
std::vector<std::string> messageLines(std::string_view text) {
  // A lone CR, a lone LF and a CRLF pair each end a line, so "a\r\nb\n" gives "a", "b" and a final
  // empty line; empty text gives one empty line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// The shown texts of a filter "text|pattern|text|pattern|".
std::string filterDescription(std::string_view filter) {
  if (filter.empty()) return {};
  // The last character of the filter is taken as its separator, so "Text|*.txt|All|*.*|" splits on
  // '|' into Text, *.txt, All and *.* .
  char sep = filter.back();
  std::vector<std::string> fields(1);
  for (char c : filter.substr(0, filter.size() - 1)) {
    if (c == sep) fields.emplace_back();
    else fields.back() += c;
  }
  std::string out;
  // Only the even fields (0, 2, ...) are the shown texts; the odd ones are patterns, so the
  // example above gives "Text; All".
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    if (!out.empty()) out += "; ";
    out += fields[i];
  }
  return out;
}

// Gathers the selectable items depth first, descending into popups and skipping separators; the
// pointers point into the menu resource and live as long as it does.
void collectItems(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& items) {
  for (const MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::Item) items.push_back(&e);
    else if (e.kind == MenuEntry::Kind::Popup) collectItems(e.entries, items);
  }
}

// Each popup becomes a heading, and its entries are indented two more spaces beneath it;
// separators write nothing.
void writeMenu(std::ostream& out, const std::vector<MenuEntry>& entries, const std::string& indent) {
  for (const MenuEntry& e : entries) {
    switch (e.kind) {
      case MenuEntry::Kind::Separator: break;
      case MenuEntry::Kind::Popup:
        out << indent << plainLabel(e.label) << ":\n";
        writeMenu(out, e.entries, indent + "  ");
        break;
      case MenuEntry::Kind::Item:
        out << indent << e.id << "  " << plainLabel(e.label) << (e.greyed ? "  (greyed)" : "")
            << '\n';
        break;
    }
  }
}

}  // namespace

// Whatever bytes are still held, such as an unfinished UTF-8 sequence, are written out when the
// buffer goes away; a write failure here is not reported.
ShownText::~ShownText() {
  std::string shown;
  bytes_.finish(shown);
  terminal_->sputn(shown.data(), static_cast<std::streamsize>(shown.size()));
}

bool ShownText::pass(const std::string& shown) {
  const auto n = static_cast<std::streamsize>(shown.size());
  // Success means the terminal took every byte; a partial write counts as failure.
  return terminal_->sputn(shown.data(), n) == n;
}

ShownText::int_type ShownText::overflow(int_type c) {
  // Writing EOF adds nothing and is answered as success, as streambuf requires.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  std::string shown;
  bytes_.put(traits_type::to_char_type(c), shown);
  return pass(shown) ? c : traits_type::eof();
}

std::streamsize ShownText::xsputn(const char* text, std::streamsize n) {
  std::string shown;
  for (std::streamsize i = 0; i < n; ++i) bytes_.put(text[i], shown);
  // Either all n characters are reported as taken or none are, even when the terminal accepted
  // only part of the replaced text.
  return pass(shown) ? n : 0;
}

// What is flushed is shown whole: a UTF-8 sequence that has not completed
// by then is shown byte by byte.
int ShownText::sync() {
  std::string shown;
  bytes_.finish(shown);
  if (!pass(shown)) return -1;
  return terminal_->pubsync();
}

// out_ writes into shown_, which writes into the buffer of the given output stream; the header
// declares shown_ before out_, so the buffer exists when out_ is built.
ConsoleKit::ConsoleKit(const ResourceSet& resources, std::istream& in, std::ostream& out,
                       std::vector<std::string> args, bool interactive)
    : resources_(resources), in_(in), shown_(out.rdbuf()), out_(&shown_),
      args_(std::move(args)), interactive_(interactive) {}

// Arguments are copied from argv, so args_[0] is the program path; interactive when file
// descriptor 0 is a terminal.
ConsoleKit::ConsoleKit(const ResourceSet& resources, int argc, char** argv)
    : ConsoleKit(resources, std::cin, std::cout, std::vector<std::string>(argv, argv + argc),
                 ::isatty(0) == 1) {}

bool ConsoleKit::readLine(std::string& line) {
  // Flushing first shows a prompt and any queued output before the read can block.
  out_.flush();
  return lines_.next(line);
}

void ConsoleKit::prompt(std::string_view text) {
  if (interactive_) out_ << text << std::flush;
}

// ---------------------------------------------------------------- window

void ConsoleKit::WindowOpen(std::string_view title, int menuId) {
  // menuId_ is what showMenu and menuCommand look up later, so a menu command can only be matched
  // after a window is opened with a menu that exists.
  menuId_ = menuId;
  out_ << "Window: " << title << '\n';
  showMenu();
}

void ConsoleKit::showMenu() {
  // A menu id that is not in the resources is recorded as an error and nothing is written.
  const Menu* menu = resources_.menu(menuId_);
  if (menu == nullptr) {
    recordError("menu " + std::to_string(menuId_) + " is not a resource");
    return;
  }
  out_ << "Menu:\n";
  writeMenu(out_, menu->entries, "  ");
  out_ << std::flush;
}

// Widths do not matter for line output, so the split writes nothing.
void ConsoleKit::WStatusBarSplit(const std::vector<int>&) {}

void ConsoleKit::WStatusBarText(int part, std::string_view text) {
  // Only parts 1 to 5 exist; status_[0] is never used.
  if (part < 1 || part > 5) {
    recordError("status-bar part " + std::to_string(part) + " does not exist");
    return;
  }
  std::string t = textio::fmt::trimmed(text);
  // The trimmed text is compared with the last text of that part, so setting the same text again
  // writes nothing.
  if (t == status_[part]) return;
  status_[part] = t;
  out_ << "Status " << part << ": " << t << '\n' << std::flush;
}

// The client area is a strip one pixel high: drawing and clearing it has no
// visible effect, so nothing is written.
void ConsoleKit::WindowErase() {}
void ConsoleKit::WindowPrint(int, int, std::string_view) {}
void ConsoleKit::IGrUnits(float, float, float, float) {}
void ConsoleKit::IGrTextJustify(int) {}
void ConsoleKit::IGrColourDefine(int, int, int, int) {}

// ---------------------------------------------------------------- events

Event ConsoleKit::menuCommand(const std::string& line) const {
  // Without a menu resource no line can be a command, and a default Event is returned.
  const Menu* menu = resources_.menu(menuId_);
  if (menu == nullptr) return {};
  std::vector<const MenuEntry*> items;
  collectItems(menu->entries, items);
  std::string key = lower(trim(line));
  for (const MenuEntry* item : items) {
    // Greyed items cannot be chosen by id or by label; the first item in depth-first order that
    // matches wins.
    if (item->greyed) continue;
    // The label is taken without its accelerator mark ("Quavel") and as
    // written with it ("&Quavel").
    if (key == std::to_string(item->id) || key == lower(trim(plainLabel(item->label))) ||
        key == lower(trim(item->label)))
      return Event{EventType::MenuSelect, item->id};
  }
  return {};
}

Event ConsoleKit::WEventWait() {
  for (;;) {
    prompt("command> ");
    std::string line;
    if (!readLine(line)) return Event{EventType::CloseRequest, 0};
    // "close" is tested before the menu, so an item labelled close is reachable only by its id.
    if (lower(trim(line)) == "close") return Event{EventType::CloseRequest, 0};
    Event e = menuCommand(line);
    if (e.type == EventType::MenuSelect) return e;
    out_ << "unknown command: " << trim(line) << '\n';
    // The menu is shown again only to a person; a script gets just the "unknown command" line.
    if (interactive_) showMenu();
  }
}

// Nothing is ever waiting: input is read only when the program waits.
Event ConsoleKit::WEventPeek() { return {}; }

// ---------------------------------------------------------- message boxes

void ConsoleKit::WMessageBox(BoxType type, BoxIcon, int, std::string_view text,
                             std::string_view title) {
  // A non-blank title replaces both heads, the Yes/No marker included; the icon and default button
  // are not shown.
  std::string head = type == BoxType::YesNo ? "Message (Yes/No): " : "Message: ";
  if (!trim(title).empty()) head = "Message " + trim(title) + ": ";
  // Continuation lines are indented by the width of the head, for example nine spaces after
  // "Message: ", so they line up under the first line.
  std::string indent(head.size(), ' ');
  bool first = true;
  for (const std::string& line : messageLines(text)) {
    out_ << (first ? head : indent) << line << '\n';
    first = false;
  }
  out_ << std::flush;
}

// ---------------------------------------------------------------- dialogs

DialogState* ConsoleKit::current() {
  // Returns the state inside the Loaded held by pointer in the map; with no dialog current it
  // records an error and every caller then does nothing.
  auto it = dialogs_.find(currentDialog_);
  if (it == dialogs_.end()) {
    recordError("no dialog is current");
    return nullptr;
  }
  return &it->second->state;
}

bool ConsoleKit::WDialogLoad(int dialogId) {
  const Dialog* def = resources_.dialog(dialogId);
  if (def == nullptr) {
    recordError("dialog " + std::to_string(dialogId) + " is not a resource");
    return false;
  }
  // Loading an id that is already loaded replaces its values with fresh ones from the definition
  // and clears its shown flag; the loaded dialog becomes current.
  dialogs_[dialogId] = std::make_unique<Loaded>(Loaded{DialogState(*def), false});
  currentDialog_ = dialogId;
  return true;
}

void ConsoleKit::WDialogSelect(int dialogId) {
  if (dialogs_.count(dialogId) == 0) {
    recordError("dialog " + std::to_string(dialogId) + " is not loaded");
    return;
  }
  currentDialog_ = dialogId;
}

void ConsoleKit::showDialog(const DialogState& d) {
  out_ << "Dialog " << d.id() << ": " << d.definition().caption << '\n';
  for (const Control& c : d.definition().controls)
    out_ << "  " << c.id << "  " << d.shown(c) << '\n';
  out_ << std::flush;
}

void ConsoleKit::WDialogShow(ShowMode mode) {
  DialogState* d = current();
  if (d == nullptr) return;
  showDialog(*d);
  // A modeless dialog is only marked shown, so later progress changes are written; a modal one
  // reads input until a button or the end.
  if (mode == ShowMode::Modeless) {
    dialogs_[currentDialog_]->shown = true;
    return;
  }
  runModal(*d);
}

void ConsoleKit::runModal(DialogState& d) {
  // The hint names the default button's label, or <> when the dialog has no push button.
  if (interactive_)
    out_ << "(ID=VALUE or LABEL=VALUE lines, then a button; an empty line presses <"
         << plainLabel(d.control(d.defaultButton()) ? d.control(d.defaultButton())->text : "")
         << ">; " << kShowAgain << " shows the dialog again)\n";
  for (;;) {
    prompt("dialog> ");
    std::string line;
    if (!readLine(line)) {  // the end of input is the close request
      // The end of input leaves the dialog as if closed, with no button and outcome 0.
      exitButton_ = CloseButton;
      outcome_ = 0;
      return;
    }
    if (trim(line) == kShowAgain) {  // no '=': never a value; buttons keep their ids
      showDialog(d);
      continue;
    }
    // An empty line presses the default button; with no push button at all exitButton_ is 0 and
    // outcome_ is 0.
    if (trim(line).empty()) {
      exitButton_ = d.defaultButton();
      outcome_ = exitButton_ != 0 ? 1 : 0;
      return;
    }
    // The line is split at the first '=', so "Name=a=b" sets the field Name to "a=b".
    auto eq = line.find('=');
    if (eq == std::string::npos) {
      // A line without '=' is only ever a button, never a field value.
      int button = d.findButton(line);
      if (button != 0) {
        exitButton_ = button;
        outcome_ = 1;
        return;
      }
      out_ << "unknown button: " << trim(line) << '\n';
      continue;
    }
    std::string key = line.substr(0, eq);
    int id = d.findField(key);
    if (id == 0) {
      out_ << "unknown field: " << trim(key) << '\n';
      continue;
    }
    // A rejected value leaves the field unchanged and the loop goes on reading.
    std::string why = d.setFromText(id, line.substr(eq + 1));
    if (!why.empty()) out_ << "not taken: " << why << '\n';
  }
}

void ConsoleKit::WDialogUnload() {
  // Unloading with no current dialog records an error.
  if (dialogs_.erase(currentDialog_) == 0) recordError("no dialog is current");
  // The dialog with the smallest loaded id becomes current, or 0 when none is loaded, so a caller
  // that needs a particular one must select it.
  currentDialog_ = dialogs_.empty() ? 0 : dialogs_.begin()->first;
}

void ConsoleKit::WDialogPutCheckBox(int id, bool ticked) {
  if (DialogState* d = current()) d->putCheck(id, ticked);
}
// With no current dialog each getter answers false, 0, an empty string or EmptyInteger.
bool ConsoleKit::WDialogGetCheckBox(int id) {
  DialogState* d = current();
  return d != nullptr && d->check(id);
}
void ConsoleKit::WDialogPutRadioButton(int id) {
  if (DialogState* d = current()) d->selectRadio(id);
}
int ConsoleKit::WDialogGetRadioButton(int firstId) {
  DialogState* d = current();
  return d != nullptr ? d->radioPosition(firstId) : 0;
}
void ConsoleKit::WDialogPutString(int id, std::string_view text) {
  if (DialogState* d = current()) d->putText(id, text);
}
std::string ConsoleKit::WDialogGetString(int id) {
  DialogState* d = current();
  return d != nullptr ? d->text(id) : std::string();
}
void ConsoleKit::WDialogPutReal(int id, float value) {
  if (DialogState* d = current()) d->putReal(id, value);
}
float ConsoleKit::WDialogGetReal(int id) {
  DialogState* d = current();
  return d != nullptr ? d->real(id) : 0.0f;
}
void ConsoleKit::WDialogPutInteger(int id, int value) {
  if (DialogState* d = current()) d->putInteger(id, value);
}
int ConsoleKit::WDialogGetInteger(int id) {
  DialogState* d = current();
  return d != nullptr ? d->integer(id) : EmptyInteger;
}
void ConsoleKit::WDialogPutProgressBar(int id, int value) {
  DialogState* d = current();
  if (d == nullptr) return;
  d->putProgress(id, value);
  // Only a dialog shown modeless reports progress, and the value is written as it was passed.
  if (dialogs_[currentDialog_]->shown)
    out_ << "Progress " << d->id() << ": " << value << '\n' << std::flush;
}

int ConsoleKit::WDialogInfo(DialogInfo item) {
  // Any item other than ExitButton answers the outcome of the last modal dialog or file dialog.
  return item == DialogInfo::ExitButton ? exitButton_ : outcome_;
}

// ------------------------------------------------------------ file dialog

bool ConsoleKit::WSelectFile(std::string_view filter, int flags, std::string& path,
                             std::string_view title) {
  out_ << "File dialog: " << title;
  // The filter's shown texts follow the title in brackets, and nothing is added when they are
  // empty.
  std::string shown = filterDescription(filter);
  if (!shown.empty()) out_ << "  (" << shown << ")";
  out_ << '\n';
  for (;;) {
    prompt("path> ");
    std::string line;
    // An empty line or the end of input cancels; a line of spaces is taken as a path.
    if (!readLine(line) || line.empty()) {
      outcome_ = 0;
      return false;
    }
    fs::path chosen(line);
    std::error_code ec;
    // A relative path is resolved against the process's current folder, so "data/x.txt" typed in
    // /work becomes /work/data/x.txt with folder /work/data.
    if (chosen.is_relative()) chosen = fs::current_path(ec) / chosen;
    chosen = chosen.lexically_normal();
    fs::path folder = chosen.parent_path();
    // The containing folder must exist even when the file need not.
    if (!fs::is_directory(folder, ec)) {
      out_ << "no such folder: " << folder.string() << '\n';
      continue;
    }
    // An existing file is returned under its own spelling.
    fs::path existing = textio::files::resolve(chosen.filename().string(), folder);
    bool exists = fs::is_regular_file(existing, ec);
    // With FileMustExist the prompt repeats until a path names an existing regular file.
    if ((flags & FileMustExist) != 0 && !exists) {
      // A folder is no file to choose: say so rather than that it is missing.
      if (fs::is_directory(existing, ec)) {
        out_ << "a folder, not a file: " << chosen.string() << " (choose a file in it)\n";
      } else {
        out_ << "no such file: " << chosen.string() << '\n';
      }
      continue;
    }
    if (exists) chosen = existing;
    // With FileChangeFolder the process moves to the chosen file's folder; a failed move is
    // recorded, but the chosen path is still returned.
    if ((flags & FileChangeFolder) != 0) {
      std::string error;
      if (!os::changeFolder(folder.string(), error)) recordError(error);
    }
    path = chosen.string();
    outcome_ = 1;
    return true;
  }
}

bool ConsoleKit::WSelectFile(int filterStringId, int flags, std::string& path,
                             std::string_view title) {
  // The filter is read from the string resources and handled as a filter given directly.
  return WSelectFile(resources_.string(filterStringId), flags, path, title);
}

// ------------------------------------------------------- operating system

void ConsoleKit::IOsPause(int hundredths) {
  // A script never waits, and neither does a zero or negative pause.
  if (!interactive_ || hundredths <= 0) return;
  out_ << std::flush;
  // One hundredth is 10 ms, so 150 sleeps 1500 ms; the flush above shows the output before the
  // wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(10L * hundredths));
}

bool ConsoleKit::IOsDirChange(std::string_view folder) {
  std::string error;
  if (os::changeFolder(folder, error)) return true;
  recordError(error);
  return false;
}

std::string ConsoleKit::IOsDirName() { return os::currentFolder(); }

std::vector<std::string> ConsoleKit::IOsDirInfo(std::string_view pattern, std::size_t room) {
  return os::listFiles(pattern, room);
}

bool ConsoleKit::IOsCopyFile(std::string_view from, std::string_view to) {
  std::string error;
  if (os::copyFile(from, to, error)) return true;
  recordError(error);
  return false;
}

int ConsoleKit::IOsDeleteFile(std::string_view pattern) {
  std::string error;
  int n = os::deleteFiles(pattern, error);
  if (!error.empty()) recordError(error);
  return n;
}

std::string ConsoleKit::IOsCommandArg(int n) {
  // Index 0 is the program path; an index outside the arguments gives an empty string.
  if (n < 0 || static_cast<std::size_t>(n) >= args_.size()) return {};
  return args_[static_cast<std::size_t>(n)];
}

// Counts the arguments after the program path, so a program run with two arguments answers 2.
int ConsoleKit::IOsArgNum() { return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1; }

// Only SystemPlatform is answered, always with PlatformNT; every other item gives 0.
int ConsoleKit::IOsSystemItem(int item) { return item == SystemPlatform ? PlatformNT : 0; }

CommandResult ConsoleKit::IOsCommand(const Argv& argv, int flags) {
  // Flushed so that the kit's output comes before anything the other program writes.
  out_.flush();
  RunResult r = runProgram(argv, flags);
  // A program that could not be started gives status -1 and its error is recorded; the captured
  // errors are returned either way.
  if (!r.started) {
    recordError(r.error);
    return {-1, std::move(r.errors)};
  }
  return {r.status, std::move(r.errors)};
}

void ConsoleKit::IOsExecute(const Argv& argv) {
  out_.flush();
  // Whatever execProgram returns is recorded before the exit.
  recordError(execProgram(argv));
  // The program ends whether or not the other one could be started.
  std::exit(0);
}

}  // namespace kit
