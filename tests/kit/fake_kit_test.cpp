// The recording fake: scripted events, dialog answers and file choices,
// records of every call, and scripts that run out without hanging a loop.
#include <gtest/gtest.h>

#include "fake_kit.h"
#include "temp_folder.h"

namespace {

// Dialog 110 with a string field 1013, a real field 1078 and push buttons 1 and 2; a fake given
// these resources throws on any other control or dialog id, such as 1065 or 106.
kit::ResourceSet oneDialog() {
  kit::ResourceSet set;
  kit::Dialog d;
  d.id = 110;
  // The lambda fills d by reference, and d is copied into the set only afterwards, so every add
  // has to come before that copy.
  auto add = [&](int id, kit::ControlKind kind, const char* text) {
    kit::Control c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    d.controls.push_back(c);
  };
  add(1013, kit::ControlKind::StringField, "1 0 0");
  add(1078, kit::ControlKind::RealField, "0.00");
  add(1, kit::ControlKind::PushButton, "Calculate");
  add(2, kit::ControlKind::PushButton, "Exit");
  set.dialogs = {d};
  return set;
}

TEST(FakeKit, PlaysBackEventsThenCloses) {
  kit::FakeKit k;
  k.queueMenu(40005);
  k.queueEvent({kit::EventType::Expose, 0});
  // Queued events come back in order; once the queue is empty, WEventWait returns CloseRequest on
  // every call, so a loop that waits for a close still ends.
  EXPECT_EQ(k.WEventWait().value, 40005);
  EXPECT_EQ(k.WEventWait().type, kit::EventType::Expose);
  EXPECT_EQ(k.WEventWait().type, kit::EventType::CloseRequest);
  EXPECT_EQ(k.WEventWait().type, kit::EventType::CloseRequest);
}

TEST(FakeKit, DialogAnswersSetFieldsAndButtonAndTheShownValuesAreKept) {
  kit::ResourceSet res = oneDialog();
  kit::FakeKit k(&res);
  // Each entry names the dialog it expects, the field texts to set, and the button that ends that
  // show.
  k.queueDialog({110, {{1013, "1 1 0"}}, 1});
  k.queueDialog({110, {}, 2});

  k.WDialogLoad(110);
  k.WDialogPutReal(1078, 45.0f);
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 1);
  EXPECT_EQ(k.WDialogGetString(1013), "1 1 0");
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), 2);
  // The two scripted answers are used up, so this third show counts as closed, with the
  // CloseButton exit and outcome 0.
  k.WDialogShow(kit::ShowMode::Modal);  // script ran out: closed
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::ExitButton), kit::CloseButton);
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 0);

  // Each shown dialog keeps its values as they stood when the show began: entry 0 still has the
  // loaded "1 0 0", and entry 1 has the "1 1 0" set by the first answer.
  ASSERT_EQ(k.shownDialogs().size(), 3u);
  EXPECT_EQ(k.shownDialogs()[0].values.at(1078), "45.00");
  EXPECT_EQ(k.shownDialogs()[0].values.at(1013), "1 0 0");
  EXPECT_EQ(k.shownDialogs()[1].values.at(1013), "1 1 0");
}

TEST(FakeKit, WrongDialogOrControlIsATestFailure) {
  kit::ResourceSet res = oneDialog();
  kit::FakeKit k(&res);
  k.WDialogLoad(110);
  // With resources loaded, a control that dialog 110 lacks throws; so does a script for a dialog
  // other than the loaded one, or "abc" given to the real field 1078.
  EXPECT_THROW(k.WDialogGetInteger(1065), std::logic_error);
  k.queueDialog({106, {}, 1});
  EXPECT_THROW(k.WDialogShow(kit::ShowMode::Modal), std::logic_error);
  k.queueDialog({110, {{1078, "abc"}}, 1});
  EXPECT_THROW(k.WDialogShow(kit::ShowMode::Modal), std::logic_error);
}

TEST(FakeKit, WithoutResourcesControlsComeIntoBeing) {
  kit::FakeKit k;
  // Without resources, any control id is made when it is first named; the empty answer for 1075
  // reads back as EmptyInteger.
  k.queueDialog({108, {{1065, "-2"}, {1075, ""}}, 1});
  k.WDialogLoad(108);
  k.WDialogPutString(1010, "Na1");
  k.WDialogShow(kit::ShowMode::Modal);
  EXPECT_EQ(k.WDialogGetInteger(1065), -2);
  EXPECT_EQ(k.WDialogGetInteger(1075), kit::EmptyInteger);
  EXPECT_EQ(k.shownDialogs()[0].values.at(1010), "Na1");
}

// The values of a modal dialog are taken only when its OK button ended it;
// either way the dialog is unloaded and the window cleared after it.
TEST(FakeKit, ValuesOfAModalDialogAreTakenOnlyOnOk) {
  const struct {
    const char* what;
    // When no button is set, nothing is queued, so the show runs out as closed; values is what
    // valuesOnOk should return.
    std::optional<int> button;  // nothing: the script runs out (closed)
    std::optional<int> values;
  } cases[] = {
      {"OK", 1, 7},
      {"another button", 2, std::nullopt},
      {"closed", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::FakeKit k;
    if (c.button) k.queueDialog({108, {{1065, "7"}}, *c.button});
    k.WDialogLoad(108);
    int reads = 0;
    // valuesOnOk calls the reader only when button 1 ended the dialog, so reads is 1 on OK and 0
    // for another button or a close.
    const std::optional<int> got = kit::valuesOnOk(k, 1, [&] {
      ++reads;
      return k.WDialogGetInteger(1065);
    });
    EXPECT_EQ(got, c.values);
    EXPECT_EQ(reads, c.values ? 1 : 0);
    std::vector<std::string> after;
    for (const auto& call : k.calls()) after.push_back(call.name);
    // In every case, the last two recorded calls must be WDialogUnload followed by WindowErase.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[after.size() - 2], "WDialogUnload");
    EXPECT_EQ(after.back(), "WindowErase");
  }
}

TEST(FakeKit, FileAnswersAndCancel) {
  TempFolder folder;
  folder.write("p4p/x.p4p");
  kit::FakeKit k;
  k.queueFile("p4p/x.p4p");
  std::string path;
  EXPECT_TRUE(k.WSelectFile("P4P file|*.p4p|", kit::FileChangeFolder, path, "t"));
  EXPECT_EQ(path, (folder.path() / "p4p/x.p4p").string());
  EXPECT_EQ(std::filesystem::current_path(), folder.path() / "p4p");
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 1);
  EXPECT_FALSE(k.WSelectFile("P4P file|*.p4p|", 0, path, "t"));  // nothing queued
  EXPECT_EQ(k.WDialogInfo(kit::DialogInfo::Outcome), 0);
}

// The fake hands on of a program's standard error what the console kit
// keeps: only for a hidden, awaited run that asks for it, cut to its room.
TEST(FakeKit, KeepsOfTheStandardErrorWhatTheConsoleKitKeeps) {
  // The room string is exactly kCommandErrorRoom long, so room + "beyond" comes back cut to room.
  // The other rows each drop one of the three flags and keep nothing.
  const std::string room(kit::Kit::kCommandErrorRoom, 'x');
  const int keep = kit::CommandHidden | kit::CommandWait | kit::CommandKeepErrors;
  const struct {
    int flags;
    std::string said, kept;
  } cases[] = {
      {keep, "kest: bad cell\n", "kest: bad cell\n"},
      {keep, room + "beyond", room},
      {kit::CommandHidden | kit::CommandWait, "kest: bad cell\n", ""},
      {kit::CommandHidden | kit::CommandKeepErrors, "kest: bad cell\n", ""},
      {kit::CommandWait | kit::CommandKeepErrors, "kest: bad cell\n", ""},
  };
  for (const auto& c : cases) {
    kit::FakeKit k;
    // The callback gives the result the fake returns instead of running a program; status 3 passes
    // through whatever the flags are.
    k.onCommand([&](const kit::Argv&, int) { return kit::CommandResult{3, c.said}; });
    const kit::CommandResult r = k.IOsCommand({"/opt/exe/kest"}, c.flags);
    EXPECT_EQ(r.status, 3) << c.flags;
    EXPECT_EQ(r.errors, c.kept) << c.flags;
  }
}

TEST(FakeKit, RecordsCallsAndRunsNoProgram) {
  TempFolder folder;
  kit::FakeKit k;
  // The callback stands in for the program's effect by writing into the current folder, which the
  // recorded command's folder shows to be the temp folder.
  k.onCommand([&](const kit::Argv& argv, int) {
    folder.write("haten.dat");  // what the program would leave
    return kit::CommandResult{argv.size() == 2 ? 0 : 1, {}};
  });
  k.WStatusBarText(4, "Habit running");
  EXPECT_EQ(k.IOsCommand({"/opt/exe/habit", "x"}, kit::CommandHidden | kit::CommandWait).status, 0);
  k.WMessageBox(kit::BoxType::Ok, kit::BoxIcon::Exclamation, 0, "INS file not found", " ");
  k.IOsExecute({"/opt/exe/Zelkor", "JOB", "3"});
  k.IOsPause(100);

  EXPECT_TRUE(folder.has("haten.dat"));
  EXPECT_EQ(k.statusText(4), "Habit running");
  ASSERT_EQ(k.commands().size(), 1u);
  // The recorded flags are those passed, CommandHidden | CommandWait, which this check takes to
  // equal 3.
  EXPECT_EQ(k.commands()[0].flags, 3);
  EXPECT_EQ(k.commands()[0].folder, folder.path().string());
  ASSERT_EQ(k.messages().size(), 1u);
  EXPECT_EQ(k.messages()[0].text, "INS file not found");
  EXPECT_EQ(k.messages()[0].icon, kit::BoxIcon::Exclamation);
  ASSERT_TRUE(k.executed().has_value());
  EXPECT_EQ((*k.executed())[2], "3");
  EXPECT_EQ(k.pausedHundredths(), 100);
  // Five calls are recorded: status text, command, message box, execute and pause, the pause
  // counted in hundredths.
  ASSERT_EQ(k.calls().size(), 5u);
  EXPECT_EQ(k.calls()[0].text(), "WStatusBarText(4, Habit running)");
  EXPECT_EQ(k.callsOf("IOsExecute")[0].text(), "IOsExecute(/opt/exe/Zelkor JOB 3)");
}

}  // namespace
