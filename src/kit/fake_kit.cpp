#include "fake_kit.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "os_services.h"

namespace fs = std::filesystem;

namespace kit {
namespace {

std::string num(int v) { return std::to_string(v); }

// "%g" keeps six significant digits, so 0.5f records as "0.5", 3.14159265f as "3.14159" and 1e7f
// as "1e+07".
std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Arguments are joined by single spaces with no quoting, so {"cp", "a b"} records as "cp a b".
std::string joined(const Argv& argv) {
  std::string out;
  for (const std::string& a : argv) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

}  // namespace

FakeKit::FakeKit(const ResourceSet* resources) : resources_(resources) {}

// ------------------------------------------------------------- scripting

void FakeKit::queueEvent(Event e) { events_.push_back(e); }
// A menu selection is queued as a MenuSelect event whose value is the command id.
void FakeKit::queueMenu(int commandId) { events_.push_back({EventType::MenuSelect, commandId}); }
void FakeKit::queueClose() { events_.push_back({EventType::CloseRequest, 0}); }
void FakeKit::queueDialog(DialogAnswer answer) { answers_.push_back(std::move(answer)); }
void FakeKit::queueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
void FakeKit::setArgs(std::vector<std::string> args) { args_ = std::move(args); }
void FakeKit::onCommand(CommandHandler handler) { handler_ = std::move(handler); }

// --------------------------------------------------------------- records

std::string FakeKit::Call::text() const {
  std::string out = name + "(";
  // A call with no arguments reads as its name and "()", e.g. "WindowErase()".
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i];
  return out + ")";
}

std::vector<FakeKit::Call> FakeKit::callsOf(std::string_view name) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

void FakeKit::record(std::string name, std::vector<std::string> args) {
  calls_.push_back(Call{std::move(name), std::move(args)});
}

std::string FakeKit::statusText(int part) const {
  // status_ has six slots and slot 0 is never written, so only parts 1 to 5 hold text; any other
  // part reads as an empty string.
  return part >= 1 && part <= 5 ? status_[part] : std::string();
}

const DialogState* FakeKit::dialog(int id) const {
  auto it = dialogs_.find(id);
  return it == dialogs_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- window

void FakeKit::WindowOpen(std::string_view title, int menuId) {
  record("WindowOpen", {std::string(title), num(menuId)});
  title_ = std::string(title);
}

void FakeKit::WStatusBarSplit(const std::vector<int>& widths) {
  std::vector<std::string> args;
  for (int w : widths) args.push_back(num(w));
  record("WStatusBarSplit", args);
  statusWidths_ = widths;
}

void FakeKit::WStatusBarText(int part, std::string_view text) {
  record("WStatusBarText", {num(part), std::string(text)});
  // A part outside 1 to 5 is still recorded as a call, but it is reported through recordError and
  // nothing is stored.
  if (part >= 1 && part <= 5) status_[part] = std::string(text);
  else recordError("status-bar part " + num(part) + " does not exist");
}

void FakeKit::WindowErase() { record("WindowErase", {}); }
void FakeKit::WindowPrint(int x, int y, std::string_view text) {
  record("WindowPrint", {num(x), num(y), std::string(text)});
}
void FakeKit::IGrUnits(float x1, float y1, float x2, float y2) {
  record("IGrUnits", {num(x1), num(y1), num(x2), num(y2)});
}
void FakeKit::IGrTextJustify(int justify) { record("IGrTextJustify", {num(justify)}); }
void FakeKit::IGrColourDefine(int index, int red, int green, int blue) {
  record("IGrColourDefine", {num(index), num(red), num(green), num(blue)});
}

// ---------------------------------------------------------------- events

Event FakeKit::WEventWait() {
  Event e{EventType::CloseRequest, 0};
  if (!events_.empty()) {
    e = events_.front();
    events_.pop_front();
  }
  // The event type is recorded as its enum's integer value.
  record("WEventWait", {num(static_cast<int>(e.type)), num(e.value)});
  return e;
}

Event FakeKit::WEventPeek() {
  record("WEventPeek", {});
  // Peeking never takes anything from events_, so queued events are left for WEventWait.
  return {};
}

void FakeKit::WMessageBox(BoxType type, BoxIcon icon, int defaultButton, std::string_view text,
                          std::string_view title) {
  record("WMessageBox", {num(static_cast<int>(type)), num(static_cast<int>(icon)),
                         num(defaultButton), std::string(text), std::string(title)});
  // The box is kept a second time as a typed record, so tests can read messages() without parsing
  // call text.
  messages_.push_back({type, icon, defaultButton, std::string(text), std::string(title)});
}

// ---------------------------------------------------------------- dialogs

DialogState* FakeKit::current() {
  // currentDialog_ starts at 0 and is also left at 0 once every dialog is unloaded. When the
  // current id is not loaded, the error is recorded and nullptr makes put calls do nothing. Get
  // calls then return false, 0, an empty string or EmptyInteger.
  auto it = dialogs_.find(currentDialog_);
  if (it == dialogs_.end()) {
    recordError("no dialog is current");
    return nullptr;
  }
  return it->second.get();
}

DialogState* FakeKit::currentWith(int controlId) {
  DialogState* d = current();
  // Only with resources does an unknown control throw. Without them, any id passes, and
  // DialogState creates the control on first use.
  if (d != nullptr && resources_ != nullptr && d->control(controlId) == nullptr)
    throw std::logic_error("dialog " + num(d->id()) + " has no control " + num(controlId));
  return d;
}

bool FakeKit::WDialogLoad(int dialogId) {
  record("WDialogLoad", {num(dialogId)});
  if (resources_ != nullptr) {
    const Dialog* def = resources_->dialog(dialogId);
    if (def == nullptr) {
      recordError("dialog " + num(dialogId) + " is not a resource");
      return false;
    }
    // Loading an id that is already loaded replaces its state with fresh initial values.
    dialogs_[dialogId] = std::make_unique<DialogState>(*def);
  } else {
    dialogs_[dialogId] = std::make_unique<DialogState>(dialogId);
  }
  currentDialog_ = dialogId;
  return true;
}

void FakeKit::WDialogSelect(int dialogId) {
  record("WDialogSelect", {num(dialogId)});
  if (dialogs_.count(dialogId) == 0) recordError("dialog " + num(dialogId) + " is not loaded");
  else currentDialog_ = dialogId;
}

void FakeKit::WDialogShow(ShowMode mode) {
  record("WDialogShow", {mode == ShowMode::Modal ? "modal" : "modeless"});
  DialogState* d = current();
  if (d == nullptr) return;
  // The snapshot is taken before any scripted answer is applied, so it shows what the code under
  // test put into the dialog. Push buttons and group boxes hold no value and are skipped.
  ShownDialog snap{d->id(), mode, {}};
  for (const Control& c : d->definition().controls) {
    if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton)
      snap.values[c.id] = d->check(c.id) ? "1" : "0";
    else if (c.kind != ControlKind::PushButton && c.kind != ControlKind::GroupBox)
      snap.values[c.id] = d->text(c.id);
  }
  shown_.push_back(std::move(snap));
  // A modeless show takes no answer from the queue, so queued answers stay for the next modal
  // dialog.
  if (mode == ShowMode::Modeless) return;

  if (answers_.empty()) {
    exitButton_ = CloseButton;
    outcome_ = 0;
    return;
  }
  DialogAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  // A dialogId of 0 matches whatever dialog is shown.
  if (answer.dialogId != 0 && answer.dialogId != d->id())
    throw std::logic_error("scripted answer for dialog " + num(answer.dialogId) +
                           ", but dialog " + num(d->id()) + " was shown");
  // Fields are applied in ascending id order, because they are held in a std::map. When one value
  // is refused and this throws, the fields before it have already changed.
  for (const auto& [id, value] : answer.fields) {
    if (resources_ != nullptr && d->control(id) == nullptr)
      throw std::logic_error("dialog " + num(d->id()) + " has no control " + num(id));
    std::string why = d->setFromText(id, value);
    if (!why.empty()) throw std::logic_error("dialog " + num(d->id()) + ": " + why);
  }
  exitButton_ = answer.button;
  // Only CloseButton gives outcome 0; any other button, e.g. 1, gives outcome 1.
  outcome_ = answer.button == CloseButton ? 0 : 1;
}

void FakeKit::WDialogUnload() {
  record("WDialogUnload", {num(currentDialog_)});
  if (dialogs_.erase(currentDialog_) == 0) recordError("no dialog is current");
  // The dialog that becomes current is the lowest loaded id, not the one selected before, or 0
  // when none is left.
  currentDialog_ = dialogs_.empty() ? 0 : dialogs_.begin()->first;
}

void FakeKit::WDialogPutCheckBox(int id, bool ticked) {
  record("WDialogPutCheckBox", {num(id), ticked ? "1" : "0"});
  if (DialogState* d = currentWith(id)) d->putCheck(id, ticked);
}
bool FakeKit::WDialogGetCheckBox(int id) {
  record("WDialogGetCheckBox", {num(id)});
  DialogState* d = currentWith(id);
  return d != nullptr && d->check(id);
}
void FakeKit::WDialogPutRadioButton(int id) {
  record("WDialogPutRadioButton", {num(id)});
  if (DialogState* d = currentWith(id)) d->selectRadio(id);
}
int FakeKit::WDialogGetRadioButton(int firstId) {
  record("WDialogGetRadioButton", {num(firstId)});
  DialogState* d = currentWith(firstId);
  // The position is 1-based within the group; 0 is returned both when no button is selected and
  // when no dialog is current.
  return d != nullptr ? d->radioPosition(firstId) : 0;
}
void FakeKit::WDialogPutString(int id, std::string_view text) {
  record("WDialogPutString", {num(id), std::string(text)});
  if (DialogState* d = currentWith(id)) d->putText(id, text);
}
std::string FakeKit::WDialogGetString(int id) {
  record("WDialogGetString", {num(id)});
  DialogState* d = currentWith(id);
  return d != nullptr ? d->text(id) : std::string();
}
void FakeKit::WDialogPutReal(int id, float value) {
  record("WDialogPutReal", {num(id), num(value)});
  if (DialogState* d = currentWith(id)) d->putReal(id, value);
}
float FakeKit::WDialogGetReal(int id) {
  record("WDialogGetReal", {num(id)});
  DialogState* d = currentWith(id);
  return d != nullptr ? d->real(id) : 0.0f;
}
void FakeKit::WDialogPutInteger(int id, int value) {
  record("WDialogPutInteger", {num(id), num(value)});
  if (DialogState* d = currentWith(id)) d->putInteger(id, value);
}
int FakeKit::WDialogGetInteger(int id) {
  record("WDialogGetInteger", {num(id)});
  DialogState* d = currentWith(id);
  return d != nullptr ? d->integer(id) : EmptyInteger;
}
void FakeKit::WDialogPutProgressBar(int id, int value) {
  record("WDialogPutProgressBar", {num(id), num(value)});
  if (DialogState* d = currentWith(id)) d->putProgress(id, value);
}

int FakeKit::WDialogInfo(DialogInfo item) {
  // Any item other than ExitButton is answered with the outcome.
  record("WDialogInfo", {item == DialogInfo::ExitButton ? "ExitButton" : "Outcome"});
  return item == DialogInfo::ExitButton ? exitButton_ : outcome_;
}

// ------------------------------------------------------------ file dialog

bool FakeKit::WSelectFile(std::string_view filter, int flags, std::string& path,
                          std::string_view title) {
  record("WSelectFile", {std::string(filter), num(flags), path, std::string(title)});
  std::optional<std::string> answer;
  if (!files_.empty()) {
    answer = std::move(files_.front());
    files_.pop_front();
  }
  // On cancel, `path` keeps the value the caller passed in.
  if (!answer) {
    outcome_ = 0;
    return false;
  }
  fs::path chosen(*answer);
  std::error_code ec;
  if (chosen.is_relative()) chosen = fs::current_path(ec) / chosen;
  // A relative answer "sub/../a.txt" becomes the current folder joined with "a.txt".
  chosen = chosen.lexically_normal();
  // With FileChangeFolder, the process's real current folder moves to the chosen file's parent. A
  // failure is only recorded, and the path is still returned as chosen.
  if ((flags & FileChangeFolder) != 0) {
    std::string error;
    if (!os::changeFolder(chosen.parent_path().string(), error)) recordError(error);
  }
  path = chosen.string();
  outcome_ = 1;
  return true;
}

bool FakeKit::WSelectFile(int filterStringId, int flags, std::string& path,
                          std::string_view title) {
  // Without resources the filter is a placeholder naming the id, e.g. "string 7".
  std::string filter = resources_ != nullptr ? resources_->string(filterStringId)
                                             : "string " + num(filterStringId);
  return WSelectFile(filter, flags, path, title);
}

// ------------------------------------------------------- operating system

void FakeKit::IOsPause(int hundredths) {
  record("IOsPause", {num(hundredths)});
  // No real wait happens; the hundredths only add up for pausedHundredths().
  paused_ += hundredths;
}

bool FakeKit::IOsDirChange(std::string_view folder) {
  record("IOsDirChange", {std::string(folder)});
  std::string error;
  // This changes the real current folder of the test process.
  if (os::changeFolder(folder, error)) return true;
  recordError(error);
  return false;
}

std::string FakeKit::IOsDirName() {
  record("IOsDirName", {});
  return os::currentFolder();
}

std::vector<std::string> FakeKit::IOsDirInfo(std::string_view pattern, std::size_t room) {
  record("IOsDirInfo", {std::string(pattern), std::to_string(room)});
  return os::listFiles(pattern, room);
}

bool FakeKit::IOsCopyFile(std::string_view from, std::string_view to) {
  record("IOsCopyFile", {std::string(from), std::string(to)});
  std::string error;
  if (os::copyFile(from, to, error)) return true;
  recordError(error);
  return false;
}

int FakeKit::IOsDeleteFile(std::string_view pattern) {
  record("IOsDeleteFile", {std::string(pattern)});
  std::string error;
  // The count of deleted files is returned even when an error was also reported.
  int n = os::deleteFiles(pattern, error);
  if (!error.empty()) recordError(error);
  return n;
}

std::string FakeKit::IOsCommandArg(int n) {
  record("IOsCommandArg", {num(n)});
  // Index 0 is the program's path, as set by setArgs; negative or too-large indexes give an empty
  // string.
  if (n < 0 || static_cast<std::size_t>(n) >= args_.size()) return {};
  return args_[static_cast<std::size_t>(n)];
}

int FakeKit::IOsArgNum() {
  record("IOsArgNum", {});
  // Only arguments after the program's path are counted: setArgs({"prog", "a", "b"}) gives 2, and
  // no args gives 0.
  return args_.empty() ? 0 : static_cast<int>(args_.size()) - 1;
}

int FakeKit::IOsSystemItem(int item) {
  record("IOsSystemItem", {num(item)});
  // Only the platform item is answered; every other item gives 0.
  return item == SystemPlatform ? PlatformNT : 0;
}

CommandResult FakeKit::IOsCommand(const Argv& argv, int flags) {
  record("IOsCommand", {joined(argv), num(flags)});
  // The folder is captured before the handler runs, in case the handler changes it.
  commands_.push_back({argv, flags, os::currentFolder()});
  CommandResult result = handler_ ? handler_(argv, flags) : CommandResult{};
  // Standard error as the console kit keeps it: only for a hidden, awaited
  // run that asks for it, and only its start.
  constexpr int kKept = CommandHidden | CommandWait | CommandKeepErrors;
  // All three flags must be set. CommandHidden | CommandWait without CommandKeepErrors clears the
  // errors the handler returned.
  if ((flags & kKept) != kKept) result.errors.clear();
  if (result.errors.size() > kCommandErrorRoom) result.errors.resize(kCommandErrorRoom);
  return result;
}

void FakeKit::IOsExecute(const Argv& argv) {
  record("IOsExecute", {joined(argv)});
  // A later call replaces the earlier record; nothing is run and the fake does not end.
  executed_ = argv;
}

}  // namespace kit
