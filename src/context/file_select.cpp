#include "context/file_select.h"

#include "context/services.h"

namespace shell {

bool pathHasBlank(std::string_view path) {
  std::size_t first = path.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::size_t last = path.find_last_not_of(' ');
  return path.substr(first, last - first + 1).find(' ') != std::string_view::npos;
}

std::optional<std::string> stemOfPath(std::string_view path) {
  std::size_t first = path.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  path = path.substr(first, path.find_last_not_of(' ') - first + 1);
  std::size_t slash = path.rfind('/');
  std::string_view name = (slash == std::string_view::npos) ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  std::string_view stem = (dot == std::string_view::npos) ? name : name.substr(0, dot);
  if (stem.empty()) return std::nullopt;
  return std::string(stem.substr(0, JobIdentity::kMaxName));
}

void FWSELECT(Vorfax& vx, std::string_view TITL, std::string& JNAME, int& flag,
              std::string& DLINE, std::string* chosenPath) {
  const int filter = (flag < 10) ? kJobFileFilter : kStructureFileFilter;
  const int options = kit::FileMustExist | kit::FileChangeFolder | kit::FileHideReadOnly;
  // The dialog makes the folder of the file it returns current. A refused
  // file is no choice: its folder is left again at once, so that the next
  // path typed is taken from where the dialog started, and a cancel after a
  // refusal leaves the caller in its own folder.
  const std::string startFolder = vx.kit.IOsDirName();
  for (;;) {
    std::string path;
    if (!vx.kit.WSelectFile(filter, options, path, TITL) ||
        vx.kit.WDialogInfo(kit::DialogInfo::Outcome) == 0) {
      flag = kSelectCancelled;
      return;
    }
    if (pathHasBlank(path)) {
      vx.kit.IOsDirChange(startFolder);
      messageBox(vx, "Spaces not allowed in Folder Names", kit::BoxIcon::Information);
      continue;
    }
    if (std::optional<std::string> stem = stemOfPath(path)) JNAME = *stem;
    DLINE = vx.kit.IOsDirName();
    if (chosenPath != nullptr) *chosenPath = path;
    flag = kSelectChosen;
    return;
  }
}

}  // namespace shell
