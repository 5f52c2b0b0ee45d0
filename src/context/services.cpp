/*
 * Thin wrappers over the kit for the menu commands. Boxes, status texts and window drawing pass
 * straight to the kit. Outside programs are named by installPath under JobIdentity::DRIVE, and a
 * file argument is looked up in the job folder by jobFileName.
 */
#include "context/services.h"

namespace shell {

void messageBox(Vorfax& vx, std::string_view text, kit::BoxIcon icon, kit::BoxType type,
                int defaultButton) {
  vx.kit.WMessageBox(type, icon, defaultButton, text, " ");
}

std::string joinLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view l : lines) {
    // The '\r' goes only between lines: {"a", "b"} gives "a\rb", and an empty list gives an empty
    // text.
    if (!text.empty()) text += '\r';
    text += l;
  }
  return text;
}

void logAndShowLines(Vorfax& vx, std::initializer_list<std::string_view> lines) {
  // Each line goes to the log on its own, but the box shows all of them at once.
  for (std::string_view line : lines) vx.log.free(line);
  messageBox(vx, joinLines(lines));
}

std::vector<std::string> fileErrorLines(const textio::FileError& e) {
  std::vector<std::string> lines = {"File error: " + e.error(), "File: " + e.file()};
  // Unit 0 adds no third line, so such an error box has two lines.
  if (e.unit() != 0) lines.push_back("Unit: " + std::to_string(e.unit()));
  return lines;
}

void SOUT(Vorfax& vx, std::string_view LINE, int flag) {
  // Horizontal position 100 every time: vertical 300 for flag 0, 1 for any other flag.
  vx.kit.WindowPrint(100, flag == 0 ? 300 : 1, LINE);
}

void statusText(Vorfax& vx, int statusPart, std::string_view text) {
  vx.kit.WStatusBarText(statusPart, text);
}

bool isPresent(Vorfax& vx, std::string_view name) {
  // Room for one name, so a second match cannot make the size above one.
  return vx.kit.IOsDirInfo(name, 1).size() == 1;
}

std::string jobFileName(std::string_view name) {
  return textio::files::resolve(name).filename().string();
}

std::string installPath(const Vorfax& vx, std::string_view name) {
  return (vx.job.DRIVE / std::string(name)).string();
}

void runEditor(Vorfax& vx, std::string_view file) {
  vx.kit.IOsCommand({installPath(vx, "pfe32"), jobFileName(file)}, kit::CommandWait);
}

int runViewer(Vorfax& vx, char CIOSCR) {
  return vx.kit
      .IOsCommand({installPath(vx, "vupl"), vx.job.JNAME, std::string(1, CIOSCR)},
                  kit::CommandWait)
      .status;
}

void copyFromInstallation(Vorfax& vx, std::string_view name) {
  vx.kit.IOsCopyFile(installPath(vx, name), name);
}

}  // namespace shell
