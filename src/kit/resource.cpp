/*
 * Finds menus, dialogs, their controls and table strings by id through linear scans, giving a
 * pointer to the first match or null, and removes '&' key markers from labels.
 */
#include "resource.h"

namespace kit {

const Control* Dialog::control(int controlId) const {
  // With duplicate ids, the first control in vector order wins.
  for (const Control& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

const Menu* ResourceSet::menu(int id) const {
  for (const Menu& m : menus)
    if (m.id == id) return &m;
  return nullptr;
}

const Dialog* ResourceSet::dialog(int id) const {
  for (const Dialog& d : dialogs)
    if (d.id == id) return &d;
  return nullptr;
}

std::string ResourceSet::string(int id) const {
  auto it = strings.find(id);
  // A missing id gives an empty string, which looks the same as a stored empty string.
  return it == strings.end() ? std::string() : it->second;
}

std::string plainLabel(const std::string& label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label)
    if (c != '&') out += c;
  return out;
}

}  // namespace kit
