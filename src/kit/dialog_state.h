// The values of one loaded dialog: what each control shows now, how a typed
// (or scripted) value is taken into a control, and how controls are named
// by id or by label. Shared by the console kit and the fake.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "resource.h"

namespace kit {

class DialogState {
 public:
  // A dialog from resources, with the initial values of its controls.
  explicit DialogState(const Dialog& definition);
  // A dialog that no resource describes (fake without resources): its
  // controls come into being when first put or set; radio groups are runs
  // of consecutive ids.
  explicit DialogState(int id);

  int id() const { return def_.id; }
  const Dialog& definition() const { return def_; }
  const Control* control(int id) const { return def_.control(id); }

  void putCheck(int id, bool ticked);
  bool check(int id) const;
  void selectRadio(int id);
  // Position (1-based) of the selected button of the group starting at
  // `firstId`; 0 when none is.
  int radioPosition(int firstId) const;
  void putText(int id, std::string_view text);
  std::string text(int id) const;
  void putReal(int id, float value);
  float real(int id) const;      // 0 when the field holds no number
  void putInteger(int id, int value);
  int integer(int id) const;     // EmptyInteger when it holds no number
  void putProgress(int id, int value);

  // Takes `value` into control `id` as the user would type it. Returns an
  // empty string when taken, else why not (the value is then unchanged).
  std::string setFromText(int id, std::string_view value);

  // The control that `key` names: its id (digits) or its label (without '&',
  // any case; a field is named by the label that describes it, or by the
  // label that heads it). 0 if none.
  int findField(std::string_view key) const;
  // The push button that `key` names (id or label); 0 if none.
  int findButton(std::string_view key) const;
  // The default push button (the first button when none is marked); 0 if
  // the dialog has no button.
  int defaultButton() const;

  // The names a person knows a control by: its own text, or for a field the
  // text of the label that heads it and of its own label (none when it has
  // no label).
  std::vector<std::string> namesOf(const Control& c) const;
  // What a control shows now, as the console writes it.
  std::string shown(const Control& c) const;

 private:
  struct Value {
    bool on = false;
    std::string text;
  };
  Control& adHoc(int id, ControlKind kind);
  std::vector<const Control*> radioGroup(int firstId) const;

  Dialog def_;
  bool adHoc_ = false;
  std::map<int, Value> values_;
};

}  // namespace kit
