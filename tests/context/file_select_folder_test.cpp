// The file dialog's effect on the current folder, with the console kit read
// from scripted lines: a refused path (one with a blank) is no choice, so
// the next relative path is taken from the folder the dialog started in,
// and a cancel after a refusal leaves that folder current.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console_kit.h"
#include "context/file_select.h"
#include "resources.h"
#include "temp_dir.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// How many times `part` occurs in `text`.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(FileSelectFolder, ARefusedPathLeavesTheStartFolderCurrent) {
  TempDir t;
  t.write("my slices/s1.INS", "");
  t.write("slices/s2.INS", "");
  t.write("top.INS", "");
  const std::string refusedAbsolute = (t.path() / "my slices" / "s1.INS").string();
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // the paths typed, one per showing
    int refusals;
    int flag;           // FWSELECT's flag afterwards
    fs::path folder;    // current afterwards: below the start folder, or itself when empty
    std::string stem;   // JNAME afterwards ("old": unchanged)
  };
  const Case cases[] = {
      {"refused, then a relative path into another folder",
       {"my slices/s1.INS", "slices/s2.INS"}, 1, kSelectChosen, "slices", "s2"},
      {"refused twice, then a plain name in the start folder",
       {"my slices/s1.INS", "my slices/s1.INS", "top.INS"}, 2, kSelectChosen, "", "top"},
      {"refused by its absolute path, then cancelled by an empty line",
       {refusedAbsolute, ""}, 1, kSelectCancelled, "", "old"},
      {"refused, then the end of input", {"my slices/s1.INS"}, 1, kSelectCancelled, "", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurrentFolder here{t.path()};
    std::string script;
    for (const std::string& line : c.lines) script += line + "\n";
    std::istringstream in(script);
    std::ostringstream out;
    kit::ConsoleKit kit(resources::all(), in, out, {"vorfax"}, false);
    Vorfax vx{kit};
    std::string JNAME = "old", DLINE = "dl";
    int flag = 100;
    FWSELECT(vx, "Find Slice INS file", JNAME, flag, DLINE);

    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(JNAME, c.stem);
    const fs::path folder = c.folder.empty() ? t.path() : t.path() / c.folder;
    EXPECT_EQ(fs::current_path(), folder) << out.str();
    if (c.flag == kSelectChosen) {
      EXPECT_EQ(fs::path(DLINE), folder);
    } else {
      EXPECT_EQ(DLINE, "dl");
    }
    EXPECT_EQ(occurrences(out.str(), "Message: Spaces not allowed in Folder Names\n"), c.refusals)
        << out.str();
    // Every path typed was taken from the start folder, found or refused.
    EXPECT_EQ(occurrences(out.str(), "no such "), 0) << out.str();
  }
}

}  // namespace
}  // namespace shell
