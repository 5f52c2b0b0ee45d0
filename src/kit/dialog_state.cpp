/*
 * Keeps the values of one dialog's controls, keyed by control id, and turns typed text into
 * checked values. A state built from a definition starts with each control's selected flag and
 * text, and writes to ids it does not know are ignored; a state built from an id alone adds each
 * control the first time it is written, with the kind of the call that wrote it. Numbers are held
 * as text and parsed when they are read. Radio buttons form groups: with a definition, a group is
 * a run of radio buttons in control order that ends at the next firstOfGroup; ad hoc, it is a run
 * of consecutive ids. findField and findButton turn a typed key into an id, setFromText checks and
 * stores a typed value, and shown renders a control as one line.
 */
#include "dialog_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kit.h"
#include "typed_text.h"

namespace kit {
namespace {

using text::lower;
using text::trim;

// Only unsigned decimal digits count, and an empty key is never digits.
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool isField(ControlKind k) {
  return k == ControlKind::StringField || k == ControlKind::RealField ||
         k == ControlKind::IntegerField || k == ControlKind::IntegerSpin ||
         k == ControlKind::ProgressBar;
}

bool isInput(ControlKind k) {
  return isField(k) || k == ControlKind::CheckBox || k == ControlKind::RadioButton;
}

// Spaces around the number and one leading '+' are allowed, and '-' is left to from_chars, so "
// +42 " gives 42.
bool parseInt(std::string_view text, int& out) {
  std::string t = trim(text);
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  // The whole text must be the number: "4x" fails, and so does a value outside int's range.
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  return ec == std::errc() && ptr == v.data() + v.size();
}

bool parseReal(std::string_view text, float& out) {
  std::string t = trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  float v = std::strtof(t.c_str(), &end);
  // Anything left unparsed, infinity and NaN are all refused; out is written only on success.
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Answers that tick or untick a box.
int truth(std::string_view text) {
  // Answers 1 to tick, 0 to untick, and -1 for anything else; an empty answer unticks.
  std::string t = lower(trim(text));
  if (t == "1" || t == "on" || t == "yes" || t == "true" || t == "x") return 1;
  if (t == "0" || t == "off" || t == "no" || t == "false" || t.empty()) return 0;
  return -1;
}

// %g keeps the output short: 9999.99 stays "9999.99" and 1000000 becomes "1e+06".
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string rangeText(const Control& c) {
  // A real field shows its bounds with its own decimals, so 2 decimals with 0 and 9999.99 give
  // "0.00 to 9999.99".
  if (c.kind == ControlKind::RealField) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f to %.*f", c.decimals, c.minimum, c.decimals,
                  c.maximum);
    return buf;
  }
  return number(c.minimum) + " to " + number(c.maximum);
}

}  // namespace

// Each control gets a value at the start, so puts in this mode act only on ids that the definition
// holds.
DialogState::DialogState(const Dialog& definition) : def_(definition) {
  for (const Control& c : def_.controls) {
    Value v;
    v.on = c.selected;
    v.text = c.text;
    values_[c.id] = v;
  }
}

DialogState::DialogState(int id) : adHoc_(true) { def_.id = id; }

// An existing control of that id is returned whatever its kind; otherwise one is appended with an
// empty value, which can move the controls in memory, so control pointers must be fetched after
// this call.
Control& DialogState::adHoc(int id, ControlKind kind) {
  for (Control& c : def_.controls)
    if (c.id == id) return c;
  Control c;
  c.id = id;
  c.kind = kind;
  def_.controls.push_back(c);
  values_[id] = Value{};
  return def_.controls.back();
}

void DialogState::putCheck(int id, bool ticked) {
  if (adHoc_) adHoc(id, ControlKind::CheckBox);
  // The count test is what drops writes to unknown ids when a definition is used.
  if (values_.count(id)) values_[id].on = ticked;
}

bool DialogState::check(int id) const {
  auto it = values_.find(id);
  return it != values_.end() && it->second.on;
}

// The group starting at firstId; an id that is missing or is not a radio button gives an empty
// group.
std::vector<const Control*> DialogState::radioGroup(int firstId) const {
  std::vector<const Control*> group;
  if (adHoc_) {
    for (int id = firstId;; ++id) {
      const Control* c = def_.control(id);
      if (c == nullptr || c->kind != ControlKind::RadioButton) break;
      group.push_back(c);
    }
    return group;
  }
  const auto& cs = def_.controls;
  auto it = std::find_if(cs.begin(), cs.end(), [&](const Control& c) { return c.id == firstId; });
  for (; it != cs.end() && it->kind == ControlKind::RadioButton; ++it) {
    // A second button marked firstOfGroup starts the next group, so the walk stops before it.
    if (!group.empty() && it->firstOfGroup) break;
    group.push_back(&*it);
  }
  return group;
}

// Ad hoc, radio buttons 10, 11 and 12 with selectRadio(12): the walk back reaches 10, then 12 is
// ticked and 10 and 11 are unticked.
void DialogState::selectRadio(int id) {
  if (adHoc_) adHoc(id, ControlKind::RadioButton);
  const Control* c = def_.control(id);
  if (c == nullptr || c->kind != ControlKind::RadioButton) return;
  // The group's first button: walk back over the run of radio buttons.
  int first = id;
  if (adHoc_) {
    while (const Control* p = def_.control(first - 1)) {
      if (p->kind != ControlKind::RadioButton) break;
      --first;
    }
  } else {
    const auto& cs = def_.controls;
    // The walk back stops at a button marked firstOfGroup or after the first button of a radio
    // run.
    std::size_t i = static_cast<std::size_t>(c - cs.data());
    while (i > 0 && !cs[i].firstOfGroup && cs[i - 1].kind == ControlKind::RadioButton) --i;
    first = cs[i].id;
  }
  for (const Control* member : radioGroup(first)) values_[member->id].on = member->id == id;
}

// Gives the 1-based place of the first ticked button in the group, or 0 when none is ticked.
int DialogState::radioPosition(int firstId) const {
  int pos = 0;
  for (const Control* member : radioGroup(firstId)) {
    ++pos;
    if (check(member->id)) return pos;
  }
  return 0;
}

void DialogState::putText(int id, std::string_view text) {
  if (adHoc_) adHoc(id, ControlKind::StringField);
  if (values_.count(id)) values_[id].text = std::string(text);
}

std::string DialogState::text(int id) const {
  auto it = values_.find(id);
  return it == values_.end() ? std::string() : it->second.text;
}

void DialogState::putReal(int id, float value) {
  if (adHoc_) adHoc(id, ControlKind::RealField);
  const Control* c = def_.control(id);
  if (c == nullptr) return;
  char buf[64];
  // The value is stored rounded to the control's decimals, so 3.14159 with 2 decimals is held as
  // "3.14".
  std::snprintf(buf, sizeof buf, "%.*f", c->decimals, static_cast<double>(value));
  values_[id].text = buf;
}

float DialogState::real(int id) const {
  float v = 0.0f;
  // Text that is not a finite number reads as 0.
  return parseReal(text(id), v) ? v : 0.0f;
}

void DialogState::putInteger(int id, int value) {
  if (adHoc_) adHoc(id, ControlKind::IntegerField);
  if (values_.count(id)) values_[id].text = std::to_string(value);
}

int DialogState::integer(int id) const {
  int v = 0;
  // An empty or unparsable field reads as EmptyInteger rather than 0.
  return parseInt(text(id), v) ? v : EmptyInteger;
}

void DialogState::putProgress(int id, int value) {
  if (adHoc_) adHoc(id, ControlKind::ProgressBar);
  if (values_.count(id)) values_[id].text = std::to_string(value);
}

// Returns an empty string when the value was taken, or else the reason it was refused, and the
// field stays as it was.
std::string DialogState::setFromText(int id, std::string_view value) {
  // Ad hoc, a value typed for an unknown id makes that id a text field.
  if (adHoc_ && def_.control(id) == nullptr) adHoc(id, ControlKind::StringField);
  const Control* c = def_.control(id);
  if (c == nullptr) return "no field " + std::to_string(id);
  if (!isInput(c->kind)) return "control " + std::to_string(id) + " is not a field";
  if (c->disabled) return "control " + std::to_string(id) + " cannot be changed";
  switch (c->kind) {
    case ControlKind::CheckBox: {
      int t = truth(value);
      if (t < 0) return "a check box takes 1 or 0";
      values_[id].on = t == 1;
      return {};
    }
    case ControlKind::RadioButton:
      if (truth(value) != 1) return "select a radio button with 1";
      selectRadio(id);
      return {};
    case ControlKind::StringField: {
      std::string t(value);
      // Text longer than a positive width is cut to that many bytes, so width 4 keeps "abcd" of
      // "abcdef".
      if (c->width > 0 && t.size() > static_cast<std::size_t>(c->width)) t.resize(c->width);
      values_[id].text = t;
      return {};
    }
    case ControlKind::RealField: {
      // A real field holds a number: emptying it would read as 0 and pass
      // by the field's range.
      if (trim(value).empty()) return "an empty real field keeps its value " + values_[id].text;
      float v = 0.0f;
      if (!parseReal(value, v)) return "not a number: " + trim(value);
      // Compared as the float that the field holds, so that a bound typed
      // as shown ("9999.99") is inside.
      if (c->hasRange &&
          (v < static_cast<float>(c->minimum) || v > static_cast<float>(c->maximum)))
        return "out of range " + rangeText(*c);
      // The trimmed text is stored as typed, not reformatted to the field's decimals.
      values_[id].text = trim(value);
      return {};
    }
    default: {  // integer fields, spinners, progress bars
      // Emptying an integer field or spinner is allowed and clears it; a progress bar instead
      // reaches the parse and is refused.
      if (trim(value).empty() && c->kind != ControlKind::ProgressBar) {
        values_[id].text.clear();
        return {};
      }
      int v = 0;
      if (!parseInt(value, v)) return "not a whole number: " + trim(value);
      if (c->hasRange && (v < c->minimum || v > c->maximum))
        return "out of range " + rangeText(*c);
      // Stored as the parsed number, so "+007" is kept as "7".
      values_[id].text = std::to_string(v);
      return {};
    }
  }
}

// A check box or radio button is named by its own label; a field by the labels of the controls
// that head and label it, skipping ids of 0 and blank labels, so a field can end up with no name
// and be reachable only by id.
std::vector<std::string> DialogState::namesOf(const Control& c) const {
  if (!isField(c.kind)) return {plainLabel(c.text)};
  std::vector<std::string> names;
  for (int labelId : {c.headedBy, c.labelledBy}) {
    const Control* label = labelId != 0 ? def_.control(labelId) : nullptr;
    if (label != nullptr && !trim(label->text).empty()) names.push_back(plainLabel(label->text));
  }
  return names;
}

int DialogState::findField(std::string_view key) const {
  std::string k = trim(key);
  if (isDigits(k)) {
    int id = std::atoi(k.c_str());
    // An all-digit key is taken as an id when that control exists, or ad hoc as any id; "0" always
    // means not found.
    return def_.control(id) != nullptr || adHoc_ ? id : 0;
  }
  k = lower(k);
  if (k.empty()) return 0;
  // Names are matched without case against input controls only, and the first control in order
  // wins.
  for (const Control& c : def_.controls) {
    if (!isInput(c.kind)) continue;
    for (const std::string& name : namesOf(c))
      if (lower(trim(name)) == k) return c.id;
  }
  return 0;
}

// Only push buttons are matched, by id or by label without its accelerator mark and without case.
int DialogState::findButton(std::string_view key) const {
  std::string k = lower(trim(key));
  for (const Control& c : def_.controls) {
    if (c.kind != ControlKind::PushButton) continue;
    if (k == std::to_string(c.id) || k == lower(trim(plainLabel(c.text)))) return c.id;
  }
  return 0;
}

// The first push button marked default wins; else the first push button; 0 when the dialog has
// none.
int DialogState::defaultButton() const {
  int first = 0;
  for (const Control& c : def_.controls) {
    if (c.kind != ControlKind::PushButton) continue;
    if (c.isDefault) return c.id;
    if (first == 0) first = c.id;
  }
  return first;
}

std::string DialogState::shown(const Control& c) const {
  auto it = values_.find(c.id);
  // A control without a value is shown as unticked and empty.
  const Value v = it == values_.end() ? Value{} : it->second;
  std::string out;
  switch (c.kind) {
    case ControlKind::GroupBox: out = "group  " + plainLabel(v.text); break;
    case ControlKind::Label: out = "label  " + v.text; break;
    case ControlKind::CheckBox:
      out = std::string("check  ") + (v.on ? "[x] " : "[ ] ") + plainLabel(v.text);
      break;
    case ControlKind::RadioButton:
      out = std::string("radio  ") + (v.on ? "(*) " : "( ) ") + plainLabel(v.text);
      break;
    case ControlKind::PushButton:
      out = "button <" + plainLabel(v.text) + ">" + (c.id == defaultButton() ? " default" : "");
      break;
    default: {
      const char* kind = c.kind == ControlKind::StringField ? "text   "
                         : c.kind == ControlKind::RealField ? "real   "
                         : c.kind == ControlKind::ProgressBar ? "bar    "
                                                              : "integer";
      std::string name;
      for (const std::string& n : namesOf(c)) name += (name.empty() ? " " : " / ") + n;
      // An integer field headed "Count" holding 5, with a listed range of 1 to 10, shows as:
      // integer Count = "5"  (1 to 10).
      out = std::string(kind) + name + " = \"" + v.text + "\"";
      if (c.hasRange && c.rangeListed) out += "  (" + rangeText(c) + ")";
      break;
    }
  }
  if (c.disabled) out += "  (disabled)";
  return out;
}

}  // namespace kit
