// The console kit's line protocol on scripted input.
#include <sstream>

#include <gtest/gtest.h>

#include "console_kit.h"
#include "temp_folder.h"

namespace {

using kit::ControlKind;

kit::Control control(int id, ControlKind kind, std::string text, int labelledBy = 0) {
  kit::Control c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  c.labelledBy = labelledBy;
  return c;
}

// A small menu and dialog of every kind of entry and control.
kit::ResourceSet fixture() {
  kit::ResourceSet set;
  kit::MenuEntry run{kit::MenuEntry::Kind::Item, 40002, "&Run_Habit", false, {}};
  kit::MenuEntry faces{kit::MenuEntry::Kind::Item, 40012, "&Analyse Faces", false, {}};
  kit::MenuEntry model{kit::MenuEntry::Kind::Item, 40013, "Model Faces", true, {}};
  kit::MenuEntry sep{kit::MenuEntry::Kind::Separator, 0, "", false, {}};
  kit::MenuEntry calc{kit::MenuEntry::Kind::Popup, 0, "&Calculate", false, {sep, faces, sep, model}};
  set.menus = {kit::Menu{30001, {run, calc}}};

  kit::Dialog d;
  d.id = 106;
  d.caption = "6  Settings";
  kit::Control first = control(1001, ControlKind::RadioButton, "ASEM");
  first.firstOfGroup = true;
  first.selected = true;
  kit::Control disabled = control(1017, ControlKind::CheckBox, "YM");
  disabled.disabled = true;
  kit::Control radius = control(1078, ControlKind::RealField, "", 1010);
  radius.hasRange = true;
  radius.minimum = 0.2;
  radius.maximum = 10.0;
  kit::Control ok = control(1, ControlKind::PushButton, "OK");
  ok.isDefault = true;
  d.controls = {first,
                control(1002, ControlKind::RadioButton, "BFDH"),
                control(1003, ControlKind::CheckBox, "Use &Dummy"),
                disabled,
                control(1010, ControlKind::Label, "Probe Radius"),
                radius,
                control(1011, ControlKind::Label, "Type No."),
                control(1075, ControlKind::IntegerField, "1", 1011),
                control(1013, ControlKind::StringField, "1 0 0"),
                ok,
                control(2, ControlKind::PushButton, "Exit")};
  set.dialogs = {d};
  set.strings = {{20002, "Shelx file .INS|*.INS|"}};
  return set;
}

class ConsoleKitTest : public ::testing::Test {
 protected:
  kit::ConsoleKit& kitWith(const std::string& input) {
    in_.clear();
    in_.str(input);
    kit_ = std::make_unique<kit::ConsoleKit>(resources_, in_, out_, std::vector<std::string>{"vorfax"},
                                             false);
    return *kit_;
  }
  kit::ResourceSet resources_ = fixture();
  std::istringstream in_;
  std::ostringstream out_;
  std::unique_ptr<kit::ConsoleKit> kit_;
};

TEST_F(ConsoleKitTest, WindowShowsTitleAndMenuWithIdsAndLabels) {
  kitWith("").WindowOpen("Vorfax  test Ver. 5.1.2", 30001);
  EXPECT_EQ(out_.str(),
            "Window: Vorfax  test Ver. 5.1.2\n"
            "Menu:\n"
            "  40002  Run_Habit\n"
            "  Calculate:\n"
            "    40012  Analyse Faces\n"
            "    40013  Model Faces  (greyed)\n");
}

TEST_F(ConsoleKitTest, MenuCommandsByIdOrLabelUntilCloseOrEndOfInput) {
  kit::ConsoleKit& k = kitWith(
      "40012\nrun_habit\n  ANALYSE FACES \r\n&Analyse Faces\n&RUN_HABIT\nxyz\nAnalyse &Faces\n"
      "Model Faces\n40012\nClose\n40002\n");
  k.WindowOpen("V", 30001);
  out_.str("");
  struct Expected {
    kit::EventType type;
    int value;
  };
  const Expected expected[] = {
      {kit::EventType::MenuSelect, 40012}, {kit::EventType::MenuSelect, 40002},
      {kit::EventType::MenuSelect, 40012},
      {kit::EventType::MenuSelect, 40012},  // the label as written, '&' and all
      {kit::EventType::MenuSelect, 40002},
      {kit::EventType::MenuSelect, 40012},  // after "xyz", a misplaced '&' and the greyed item
      {kit::EventType::CloseRequest, 0},    // "close"
      {kit::EventType::MenuSelect, 40002},  {kit::EventType::CloseRequest, 0},  // end of input
      {kit::EventType::CloseRequest, 0},
  };
  for (const Expected& e : expected) {
    kit::Event got = k.WEventWait();
    EXPECT_EQ(got.type, e.type);
    EXPECT_EQ(got.value, e.value);
  }
  // No prompts without a terminal: only the answers to the bad lines.
  EXPECT_EQ(out_.str(),
            "unknown command: xyz\nunknown command: Analyse &Faces\nunknown command: Model Faces\n");
  EXPECT_EQ(k.WEventPeek().type, kit::EventType::None);
}

TEST_F(ConsoleKitTest, StatusBarChangesAndMessageBoxesAreWrittenAndReadNothing) {
  kit::ConsoleKit& k = kitWith("40002\n");
  k.WStatusBarText(4, "Habit running");
  k.WStatusBarText(4, "Habit running");  // no change, nothing written
  k.WStatusBarText(5, " ");               // blank, as it was
  k.WMessageBox(kit::BoxType::Ok, kit::BoxIcon::Exclamation, 0,
                "You can check atom types using\rEdit_Habit.inp", " ");
  k.WMessageBox(kit::BoxType::YesNo, kit::BoxIcon::Question, 2, "No habit.inp", " ");
  k.WStatusBarText(4, "Habit finished");
  EXPECT_EQ(out_.str(),
            "Status 4: Habit running\n"
            "Message: You can check atom types using\n"
            "         Edit_Habit.inp\n"
            "Message (Yes/No): No habit.inp\n"
            "Status 4: Habit finished\n");
  k.WindowOpen("V", 30001);
  EXPECT_EQ(k.WEventWait().value, 40002);  // the boxes consumed no input
}

// Text from input files reaches the terminal through boxes, the status bar,
// dialog values and the echo of a typed line: an escape sequence there must
// not set the terminal's title or clear its screen. Every control character
// but the line end and the tab is shown as '?', as the run log shows it;
// bytes of UTF-8 text pass unchanged.
TEST_F(ConsoleKitTest, ControlCharactersReachTheTerminalAsQuestionMarks) {
  using namespace std::string_literals;
  const std::string escapes = "a\x1b]0;PWNED\x07" "b\x1b[2J\x7f\x01\x00\x1f" "c"s;
  const std::string shown = "a?]0;PWNED?b?[2J????c";
  kit::ConsoleKit& k = kitWith("\x1b[2J\n40002\n");
  k.WMessageBox(kit::BoxType::Ok, kit::BoxIcon::Stop, 0,
                "File error: bad row '" + escapes + "'\rFile: HABSYM.LST", " ");
  k.WMessageBox(kit::BoxType::Ok, kit::BoxIcon::Stop, 0, "tab\tand \xc3\xa5", "\x1b]0;t\x07");
  k.WStatusBarText(4, "/jobs/" + escapes);
  k.WDialogLoad(106);
  k.WDialogPutString(1013, escapes);
  k.WDialogShow(kit::ShowMode::Modeless);
  k.WDialogUnload();
  const std::string written = out_.str();
  EXPECT_NE(written.find("Message: File error: bad row '" + shown + "'\n"
                         "         File: HABSYM.LST\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Message ?]0;t?: tab\tand \xc3\xa5\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Status 4: /jobs/" + shown + "\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  1013  text    = \"" + shown + "\"\n"), std::string::npos) << written;
  for (char c : written) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || c == '\t' || (u >= ' ' && u != 0x7f)) << static_cast<int>(u);
  }
  // A typed line is echoed the same way.
  k.WindowOpen("V", 30001);
  out_.str("");
  EXPECT_EQ(k.WEventWait().value, 40002);
  EXPECT_EQ(out_.str(), "unknown command: ?[2J\n");
}

// C1 controls drive a terminal as escape sequences do: 0x9B is CSI, as a
// byte of its own and as U+009B in UTF-8. Both are shown as '?' in boxes,
// the status bar, dialog values and the echo of a typed line, while UTF-8
// of other code points passes whole, even written a byte at a time.
TEST_F(ConsoleKitTest, C1ControlsReachTheTerminalAsQuestionMarks) {
  const std::string c1 = "x\x9b[2J\xc2\x9b[1m\xc2\x85\x80y";
  const std::string utf8 = "\xe2\x82\x81 \xc3\xa9 \xc2\xa0 \xf0\x9f\x98\x80 \xed\x9f\xbf";
  kit::ConsoleKit& k = kitWith("\x9b[2J\n\xc2\x9b[2J\n\xe2\x82\x81\n40002\n");
  k.WMessageBox(kit::BoxType::Ok, kit::BoxIcon::Stop, 0, "File error: '" + c1 + "'\r" + utf8, " ");
  k.WStatusBarText(4, c1 + utf8);
  k.WDialogLoad(106);
  k.WDialogPutString(1013, c1);
  k.WDialogShow(kit::ShowMode::Modeless);
  k.WDialogUnload();
  const std::string written = out_.str();
  const std::string shown = "x?[2J?[1m??y";
  EXPECT_NE(written.find("Message: File error: '" + shown + "'\n         " + utf8 + "\n"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("Status 4: " + shown + utf8 + "\n"), std::string::npos) << written;
  EXPECT_NE(written.find("  1013  text    = \"" + shown + "\"\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("\x9b"), std::string::npos) << written;
  // A byte at a time; broken sequences show each byte alone, C1 bytes as '?'.
  std::ostringstream sink;
  {
    kit::ShownText shownText(sink.rdbuf());
    std::ostream terminal(&shownText);
    for (char c : std::string("\xe2\x82\x81\xe2\x82" "A\xe0\x80\xed\xa0\x80\xc2\n\xc2\x9b"))
      terminal.put(c);
    terminal.flush();
    const std::string flushed = "\xe2\x82\x81\xe2?A\xe0?\xed\xa0?\xc2\n?";
    EXPECT_EQ(sink.str(), flushed);
    terminal.put('\xc3');  // held until the sequence completes or the text ends
    EXPECT_EQ(sink.str(), flushed);
  }
  EXPECT_EQ(sink.str().back(), '\xc3');
  // Typed lines are echoed the same way.
  k.WindowOpen("V", 30001);
  out_.str("");
  EXPECT_EQ(k.WEventWait().value, 40002);
  EXPECT_EQ(out_.str(),
            "unknown command: ?[2J\nunknown command: ?[2J\nunknown command: \xe2\x82\x81\n");
}

TEST_F(ConsoleKitTest, ModalDialogTakesFieldLinesUntilAButton) {
  kit::ConsoleKit& k = kitWith(
      "1003=1\n"
      "bfdh=1\n"
      "Probe Radius=2.5\n"
      "Probe Radius=  \n"    // an emptied real field keeps its value
      "type no.=\n"          // an emptied integer field
      "1013=1 1 1\n"
      "1078=99\n"            // out of range: refused, value kept
      "ym=1\n"               // disabled
      "nosuch=3\n"
      "Probe Radius=abc\n"
      "Cancel\n"             // not a button of this dialog
      "exit\n"
      "40002\n");
  ASSERT_TRUE(k.WDialogLoad(106));
  k.WDialogPutReal(1078, 1.5f);
  k.WDialogShow(kit::ShowMode::Modal);

  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 2);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 1);
  EXPECT_TRUE(k.WDialogGetCheckBox(1003));
  EXPECT_FALSE(k.WDialogGetCheckBox(1017));
  EXPECT_EQ(k.WDialogGetRadioButton(1001), 2);
  EXPECT_FLOAT_EQ(k.WDialogGetReal(1078), 2.5f);
  EXPECT_EQ(k.WDialogGetInteger(1075), kit::EmptyInteger);
  EXPECT_EQ(k.WDialogGetString(1013), "1 1 1");
  k.WDialogUnload();

  const std::string out = out_.str();
  EXPECT_NE(out.find("Dialog 106: 6  Settings\n"), std::string::npos);
  EXPECT_NE(out.find("  1001  radio  (*) ASEM\n"), std::string::npos);
  EXPECT_NE(out.find("  1078  real    Probe Radius = \"1.50\"  (0.20 to 10.00)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("  1017  check  [ ] YM  (disabled)\n"), std::string::npos);
  EXPECT_NE(out.find("  1  button <OK> default\n"), std::string::npos);
  EXPECT_NE(out.find("not taken: an empty real field keeps its value 2.5\n"), std::string::npos);
  EXPECT_NE(out.find("not taken: out of range"), std::string::npos);
  EXPECT_NE(out.find("not taken: control 1017 cannot be changed"), std::string::npos);
  EXPECT_NE(out.find("unknown field: nosuch"), std::string::npos);
  EXPECT_NE(out.find("not taken: not a number: abc"), std::string::npos);
  EXPECT_NE(out.find("unknown button: Cancel"), std::string::npos);

  k.WindowOpen("V", 30001);
  EXPECT_EQ(k.WEventWait().value, 40002);  // the dialog read up to its button
}

TEST_F(ConsoleKitTest, EmptyLinePressesTheDefaultAndEndOfInputCloses) {
  kit::ConsoleKit& k = kitWith("1003=1\n\n1013=0 0 1\n");
  k.WDialogLoad(106);
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 1);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 1);

  k.WDialogShow(kit::ShowMode::Modal);  // shown again: input ends inside it
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), kit::CloseButton);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 0);
  EXPECT_EQ(k.WDialogGetString(1013), "0 0 1");  // what was typed still counts
  EXPECT_TRUE(k.WDialogGetCheckBox(1003));
}

// "?" alone on a line shows the dialog again with what it holds now; as a
// value ("1013=?") it is an ordinary value, and a button labelled "?" is
// still pressed by its id.
TEST_F(ConsoleKitTest, QuestionMarkShowsTheDialogAgainWithTheTypedValues) {
  kit::Dialog ask;
  ask.id = 107;
  ask.caption = "Ask";
  ask.controls = {control(1, ControlKind::PushButton, "OK"),
                  control(5, ControlKind::PushButton, "?")};
  resources_.dialogs.push_back(ask);
  kit::ConsoleKit& k = kitWith("1003=1\nbfdh=1\nProbe Radius=2.5\n1013=?\n  ?  \nexit\n"
                               "?\n5\n");
  k.WDialogLoad(106);
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 2);
  EXPECT_EQ(k.WDialogGetString(1013), "?");
  k.WDialogUnload();

  const std::string out = out_.str();
  const std::size_t again = out.find("Dialog 106", 1);
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_EQ(out.substr(again),
            "Dialog 106: 6  Settings\n"
            "  1001  radio  ( ) ASEM\n"
            "  1002  radio  (*) BFDH\n"
            "  1003  check  [x] Use Dummy\n"
            "  1017  check  [ ] YM  (disabled)\n"
            "  1010  label  Probe Radius\n"
            "  1078  real    Probe Radius = \"2.5\"  (0.20 to 10.00)\n"
            "  1011  label  Type No.\n"
            "  1075  integer Type No. = \"1\"\n"
            "  1013  text    = \"?\"\n"
            "  1  button <OK> default\n"
            "  2  button <Exit>\n");

  k.WDialogLoad(107);
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 5);
  const std::string second = out_.str().substr(out.size());
  EXPECT_EQ(second, "Dialog 107: Ask\n  1  button <OK> default\n  5  button <?>\n"
                    "Dialog 107: Ask\n  1  button <OK> default\n  5  button <?>\n");
}

TEST_F(ConsoleKitTest, ModelessDialogIsShownAndReadsNothing) {
  kit::ConsoleKit& k = kitWith("40002\n");
  k.WDialogLoad(106);
  k.WDialogPutInteger(1075, 7);  // before showing: not written
  k.WDialogShow(kit::ShowMode::Modeless);
  k.WDialogPutInteger(1075, 12);
  k.WDialogPutProgressBar(1075, 18);
  k.WDialogUnload();
  EXPECT_NE(out_.str().find("Dialog 106"), std::string::npos);
  EXPECT_NE(out_.str().find("Progress 106: 18\n"), std::string::npos);
  k.WindowOpen("V", 30001);
  EXPECT_EQ(k.WEventWait().value, 40002);
}

TEST_F(ConsoleKitTest, UnknownDialogOrNoCurrentDialogIsRecorded) {
  kit::ConsoleKit& k = kitWith("");
  EXPECT_FALSE(k.WDialogLoad(999));
  EXPECT_FALSE(k.lastError().empty());
  k.clearError();
  EXPECT_EQ(k.WDialogGetInteger(1075), kit::EmptyInteger);
  EXPECT_FALSE(k.lastError().empty());
}

class FileDialogTest : public ConsoleKitTest {
 protected:
  TempFolder folder_;
};

TEST_F(FileDialogTest, PathIsChosenAndItsFolderBecomesCurrent) {
  folder_.write("slices/JOB.INS");
  kit::ConsoleKit& k = kitWith("slices/job.ins\n");
  std::string path = "unchanged";
  EXPECT_TRUE(k.WSelectFile(20002, kit::FileMustExist | kit::FileChangeFolder, path,
                            "Find Slice INS file"));
  EXPECT_EQ(path, (folder_.path() / "slices/JOB.INS").string());  // its own spelling
  EXPECT_EQ(std::filesystem::current_path(), folder_.path() / "slices");
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 1);
  EXPECT_EQ(out_.str(), "File dialog: Find Slice INS file  (Shelx file .INS)\n");
}

TEST_F(FileDialogTest, MissingFileOrFolderIsAskedAgain) {
  folder_.write("a.p4p");
  folder_.write("Dir.p4p/inside.p4p");
  kit::ConsoleKit& k = kitWith("b.p4p\nnone/a.p4p\ndir.p4p\na.p4p\n");
  std::string path;
  EXPECT_TRUE(k.WSelectFile("P4P file|*.p4p|", kit::FileMustExist, path, "Find the P4P file"));
  EXPECT_EQ(path, (folder_.path() / "a.p4p").string());
  EXPECT_EQ(std::filesystem::current_path(), folder_.path());  // not asked to change
  EXPECT_NE(out_.str().find("no such file: " + (folder_.path() / "b.p4p").string()),
            std::string::npos);
  EXPECT_NE(out_.str().find("no such folder: "), std::string::npos);
  // A folder, in any case, is named as a folder, not as a missing file.
  EXPECT_NE(out_.str().find("a folder, not a file: " + (folder_.path() / "dir.p4p").string()),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("no such file: " + (folder_.path() / "dir.p4p").string()),
            std::string::npos);

  // Without the rule a new file's name is taken.
  kit::ConsoleKit& k2 = kitWith("new.mmf\n");
  EXPECT_TRUE(k2.WSelectFile("All|*.*|", 0, path, "t"));
  EXPECT_EQ(path, (folder_.path() / "new.mmf").string());
}

TEST_F(FileDialogTest, EmptyLineOrEndOfInputCancels) {
  for (const char* input : {"\n", ""}) {
    kit::ConsoleKit& k = kitWith(input);
    std::string path = "kept";
    EXPECT_FALSE(k.WSelectFile(20002, kit::FileChangeFolder, path, "t"));
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 0);
    EXPECT_EQ(std::filesystem::current_path(), folder_.path());
  }
}

}  // namespace
