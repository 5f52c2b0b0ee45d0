// "&Setup": the settings dialog, dummy.dat and the block-file steps.
#include <gtest/gtest.h>

#include "command_fixture.h"
#include "shell/commands.h"
#include "shell/settings.h"

namespace shell {
namespace {

namespace dlg = resources::settings;

// The exact text of dummy.dat: a title line, then six faces at distance 10 along plus and minus a,
// b and c. The tests compare both dummy.dat and haten.dat with it byte for byte.
const std::string kDummy =
    " Dummy file (leave this line)\n"
    "1 0 0    10.\n"
    "0 1 0    10.\n"
    "0 0 1    10.\n"
    "-1 0 0   10.\n"
    "0 -1 0   10.\n"
    "0 0 -1   10.\n";

using SettingsTest = CommandFixture;

// Ok is pressed with nothing typed, so each setting comes back as its box was shown. Boxes shown
// "0" or "" switch their flag off even though every flag was set to 1 before.
TEST_F(SettingsTest, OkAtOnceSwitchesOffTheFlagsThatOpenUnticked) {
  Settings& s = vx.set;
  for (int slot : {irs::UseHabsym2, irs::Verbose, irs::UseDummy, irs::Purge, irs::ProbeAuto,
                   irs::CalcField, irs::Youngs}) {
    s.IRSET(slot) = 1;
  }
  s.IRSET(irs::Method) = 2;
  s.RSET(rss::UseBlockS) = 1.0f;
  s.RSET(rss::ProbeRadius) = 2.5f;
  s.RSET(rss::Schg) = 0.75f;
  t.write("haten.dat", "faces of HABIT\n");
  kit.queueDialog({dlg::Dialog, {}, dlg::Ok});

  setupCommand(vx);

  ASSERT_EQ(kit.shownDialogs().size(), 1u);
  const auto& shown = kit.shownDialogs()[0].values;
  // Method 2 shows as Bfdh ticked and Asem unticked. Verbose is a text field that opens empty. The
  // two real values are shown with two decimals.
  const std::map<int, std::string> expected = {
      {dlg::Asem, "0"},      {dlg::Bfdh, "1"},           {dlg::UseDummy, "0"},
      {dlg::Verbose, ""},    {dlg::Purge, "0"},          {dlg::ProbeRadiusAuto, "0"},
      {dlg::CalculateField, "1"}, {dlg::UseHabsym2, "0"}, {dlg::YM, "1"},
      {dlg::UseBlockS, "0"}, {dlg::ProbeRadius, "2.50"}, {dlg::Schg, "0.75"}};
  for (const auto& [id, value] : expected) EXPECT_EQ(shown.at(id), value) << id;
  EXPECT_EQ(kit.shownDialogs()[0].mode, kit::ShowMode::Modal);

  EXPECT_EQ(s.IRSET(irs::Method), 2);
  EXPECT_EQ(s.IRSET(irs::CalcField), 1);
  // YM is shown "1" and Youngs stays 1, so Ok does not store this box the way it stores the
  // unticked flags.
  EXPECT_EQ(s.IRSET(irs::Youngs), 1);  // the disabled box keeps its value
  for (int slot : {irs::UseHabsym2, irs::Verbose, irs::UseDummy, irs::Purge, irs::ProbeAuto}) {
    EXPECT_EQ(s.IRSET(slot), 0) << slot;
  }
  EXPECT_EQ(s.RSET(rss::UseBlockS), 0.0f);
  EXPECT_EQ(s.RSET(rss::ProbeRadius), 2.5f);
  EXPECT_EQ(s.RSET(rss::Schg), 0.75f);
  // UseDummy came back 0, so HABIT's face file is left alone and no dummy.dat is made.
  EXPECT_EQ(t.read("haten.dat"), "faces of HABIT\n");
  EXPECT_FALSE(t.exists("dummy.dat"));
  EXPECT_EQ(kit.dialog(dlg::Dialog), nullptr);  // unloaded
  EXPECT_EQ(kit.callsOf("WindowErase").size(), 1u);
  EXPECT_TRUE(kit.messages().empty());
}

// The fixture starts from the start-up settings. The second answer ticks only Asem, so the
// UseHabsym2 box, which reopens unticked, comes back 0.
TEST_F(SettingsTest, StartValuesAndTypedValuesRoundTrip) {
  // From start-up: ASEM, probe radius 1.5, SCHG 1.0, the YM box unticked.
  kit.queueDialog({dlg::Dialog,
                   {{dlg::Bfdh, "1"}, {dlg::ProbeRadius, "3.25"}, {dlg::Schg, "0.5"},
                    {dlg::UseHabsym2, "1"}, {dlg::CalculateField, "1"}},
                   dlg::Ok});
  kit.queueDialog({dlg::Dialog, {{dlg::Asem, "1"}}, dlg::Ok});
  setupCommand(vx);
  const auto& first = kit.shownDialogs()[0].values;
  EXPECT_EQ(first.at(dlg::Asem), "1");
  EXPECT_EQ(first.at(dlg::YM), "0");
  EXPECT_EQ(first.at(dlg::ProbeRadius), "1.50");
  EXPECT_EQ(first.at(dlg::Schg), "1.00");
  EXPECT_EQ(vx.set.IRSET(irs::Method), 2);
  EXPECT_EQ(vx.set.IRSET(irs::UseHabsym2), 1);
  EXPECT_EQ(vx.set.IRSET(irs::CalcField), 1);
  EXPECT_EQ(vx.set.RSET(rss::ProbeRadius), 3.25f);
  EXPECT_EQ(vx.set.RSET(rss::Schg), 0.5f);

  // The second showing carries the first run's method, field flag and reals. UseHabsym2 is shown
  // "0" although it was stored as 1.
  setupCommand(vx);
  const auto& second = kit.shownDialogs()[1].values;
  EXPECT_EQ(second.at(dlg::Bfdh), "1");
  EXPECT_EQ(second.at(dlg::UseHabsym2), "0");
  EXPECT_EQ(second.at(dlg::CalculateField), "1");
  EXPECT_EQ(second.at(dlg::ProbeRadius), "3.25");
  EXPECT_EQ(second.at(dlg::Schg), "0.50");
  EXPECT_EQ(vx.set.IRSET(irs::Method), 1);
  EXPECT_EQ(vx.set.IRSET(irs::UseHabsym2), 0);
}

TEST_F(SettingsTest, OnlyALowerCaseVFirstTurnsOnTheVerboseListings) {
  const std::pair<const char*, int> cases[] = {
      {"v", 1}, {"verbose", 1}, {"vV", 1}, {"V", 0}, {" v", 0}, {"xv", 0}, {"", 0}};
  // The flag is set to the opposite of the expected result first, so each case must change it.
  for (const auto& [typed, verbose] : cases) {
    vx.set.IRSET(irs::Verbose) = 1 - verbose;
    kit.queueDialog({dlg::Dialog, {{dlg::Verbose, typed}}, dlg::Ok});
    // RNSETUP is called alone here, so only the dialog step runs.
    RNSETUP(vx);
    EXPECT_EQ(vx.set.IRSET(irs::Verbose), verbose) << '"' << typed << '"';
  }
}

// With both boxes ticked, the automatic probe radius wins and CalcField is stored 0. In the second
// run CalculateField is shown "0" and ticked by the answer. The probe box reopens unticked, so
// ProbeAuto becomes 0 and CalcField 1.
TEST_F(SettingsTest, ProbeRadiusAutoClearsCalculateField) {
  kit.queueDialog(
      {dlg::Dialog, {{dlg::ProbeRadiusAuto, "1"}, {dlg::CalculateField, "1"}}, dlg::Ok});
  kit.queueDialog({dlg::Dialog, {{dlg::CalculateField, "1"}}, dlg::Ok});
  setupCommand(vx);
  EXPECT_EQ(vx.set.IRSET(irs::ProbeAuto), 1);
  EXPECT_EQ(vx.set.IRSET(irs::CalcField), 0);
  setupCommand(vx);
  EXPECT_EQ(kit.shownDialogs()[1].values.at(dlg::CalculateField), "0");
  EXPECT_EQ(vx.set.IRSET(irs::ProbeAuto), 0);
  EXPECT_EQ(vx.set.IRSET(irs::CalcField), 1);
}

TEST_F(SettingsTest, UseDummyWritesDummyDatAndReplacesTheFaceFile) {
  // The old files are upper case, and the old dummy file is longer than kDummy. jobFiles then
  // lists only lower-case names, and neither file keeps old bytes. So each file is deleted and
  // written anew, not overwritten in place.
  t.write("DUMMY.DAT", "an old dummy file that is longer than the new one\n");
  t.write("HATEN.DAT", "faces of HABIT\n");
  kit.queueDialog({dlg::Dialog, {{dlg::UseDummy, "1"}}, dlg::Ok});
  setupCommand(vx);
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1);
  EXPECT_EQ(t.read("dummy.dat"), kDummy);
  EXPECT_EQ(t.read("haten.dat"), kDummy);
  EXPECT_EQ(jobFiles(), (std::vector<std::string>{"VORFAX.LOG", "dummy.dat", "haten.dat"}));
  // RNSETUP, then the after-step, each replace haten.dat.
  EXPECT_EQ(callTexts({"IOsDeleteFile", "IOsCopyFile"}),
            (std::vector<std::string>{"IOsDeleteFile(dummy.dat)", "IOsDeleteFile(haten.dat)",
                                      "IOsCopyFile(dummy.dat, haten.dat)",
                                      "IOsDeleteFile(haten.dat)",
                                      "IOsCopyFile(dummy.dat, haten.dat)"}));
}

// Closing with the close button still takes the typed fields. "v" turns Verbose on and UseDummy
// writes dummy.dat.
TEST_F(SettingsTest, FieldsCountWhenTheDialogIsClosed) {
  kit.queueDialog({dlg::Dialog, {{dlg::UseDummy, "1"}, {dlg::Verbose, "v"}}, kit::CloseButton});
  RNSETUP(vx);
  EXPECT_EQ(vx.set.IRSET(irs::UseDummy), 1);
  EXPECT_EQ(vx.set.IRSET(irs::Verbose), 1);
  EXPECT_EQ(t.read("dummy.dat"), kDummy);
}

TEST_F(SettingsTest, DummyFileThatCannotBeWrittenIsFatal) {
  // A folder under the name dummy.dat makes the write fail, and RNSETUP lets textio::FileError
  // out.
  std::filesystem::create_directory(t.path() / "dummy.dat");
  kit.queueDialog({dlg::Dialog, {{dlg::UseDummy, "1"}}, dlg::Ok});
  EXPECT_THROW(RNSETUP(vx), textio::FileError);
}

// The copy source is named block_s.ins in the calls, yet the user file is written as Block_S.ins.
// block_c.ins does not exist at first and is created by the copy.
TEST_F(SettingsTest, UseBlockSCopiesTheUserBlockThenPurgeDeletesTheBlocks) {
  t.write("Block_S.ins", "user block\n");
  for (const char* b : {"block_a.ins", "BLOCK_B.INS"}) t.write(b, "old block\n");

  kit.queueDialog({dlg::Dialog, {{dlg::UseBlockS, "1"}}, dlg::Ok});
  setupCommand(vx);
  EXPECT_EQ(vx.set.RSET(rss::UseBlockS), 1.0f);
  EXPECT_EQ(t.read("block_a.ins"), "user block\n");
  EXPECT_EQ(t.read("BLOCK_B.INS"), "user block\n");  // replaced under its own name
  EXPECT_EQ(t.read("block_c.ins"), "user block\n");

  // With Purge ticked, the blocks are copied again and then all three are deleted. Block_S.ins is
  // kept and Purge is stored back as 0.
  kit.queueDialog({dlg::Dialog, {{dlg::UseBlockS, "1"}, {dlg::Purge, "1"}}, dlg::Ok});
  setupCommand(vx);
  EXPECT_EQ(jobFiles(), (std::vector<std::string>{"Block_S.ins", "VORFAX.LOG"}));
  EXPECT_EQ(vx.set.IRSET(irs::Purge), 0);
  const auto steps = callTexts({"IOsCopyFile", "IOsDeleteFile"});
  // callTexts holds the calls of both runs, so only its last six entries belong to the second run:
  // three copies, then three deletes.
  const std::vector<std::string> last(steps.end() - 6, steps.end());
  EXPECT_EQ(last,
            (std::vector<std::string>{
                "IOsCopyFile(block_s.ins, block_a.ins)", "IOsCopyFile(block_s.ins, block_b.ins)",
                "IOsCopyFile(block_s.ins, block_c.ins)", "IOsDeleteFile(block_a.ins)",
                "IOsDeleteFile(block_b.ins)", "IOsDeleteFile(block_c.ins)"}));
}

// Without Block_S.ins, UseBlockS is stored as 0 with no message and no copy, and the existing
// block stays as it was.
TEST_F(SettingsTest, UseBlockSWithoutTheUserBlockIsDroppedSilently) {
  t.write("block_a.ins", "block a\n");
  kit.queueDialog({dlg::Dialog, {{dlg::UseBlockS, "1"}}, dlg::Ok});
  setupCommand(vx);
  EXPECT_EQ(vx.set.RSET(rss::UseBlockS), 0.0f);
  EXPECT_EQ(t.read("block_a.ins"), "block a\n");
  EXPECT_TRUE(kit.messages().empty());
  EXPECT_TRUE(kit.callsOf("IOsCopyFile").empty());
}

}  // namespace
}  // namespace shell
