#include "shape/viewer_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

#include "file_size_limit.h"
#include "shape_fixture.h"

namespace shape {
namespace {

using ViewerFilesTest = ShapeFixture;

TEST(ViewerRecords, Layouts) {
  std::ostringstream agl, bgl, tgl, ngl;
  writeHeading(agl);
  writeVertexRecord(agl, 12, {1.5f, -2.25f, 0.75f});
  writeVertexRecord(agl, 999, {0.0f, 10.0f, -123.45678f});
  writeVertexRecord(agl, 1000, {1.0f, 1.0f, 1.0f});
  writeCentreRecord(agl, {0.0f, -0.00001f, 1.0f});
  writeNormalPointRecord(agl, {0.0f, 0.0f, 1.2f});
  writeEndRecord(agl);
  EXPECT_EQ(agl.str(),
            "TITL     XTAL\n"
            "REM XTAL\n"
            "CELL .71069 1. 1. 1. 90. 90. 90.\n"
            "FVAR\n"
            "Q 12 1      1.5000   -2.2500    0.7500 11.0 .05\n"
            "Q999 1      0.0000   10.0000 -123.4568 11.0 .05\n"
            "Q*** 1      1.0000    1.0000    1.0000 11.0 .05\n"
            "q1   1      0.0000   -0.0000    1.0000 11.0 .05\n"
            "q1X  1      0.0000    0.0000    1.2000 11.0 .05\n"
            "HKLF 4\n");
  writeEdgeRecord(bgl, 3, 7);
  writeEdgeRecord(bgl, 12, 5100);
  EXPECT_EQ(bgl.str(), "   3   7\n  125100\n");
  writeTriangleRecord(tgl, 1, 3, 9);
  writeTriangleRecord(tgl, 4999, 5000, 5100);
  EXPECT_EQ(tgl.str(), "    1    3    9\n 4999 5000 5100\n");
  writeLabelRecord(ngl, " 1 0-1");
  writeLabelRecord(ngl, "      ");
  EXPECT_EQ(ngl.str(), " 1 0-1\n      \n");
}

// Every number of a record is checked before the record is written: one
// that its field cannot hold (too wide, or not finite) writes nothing of
// the record and names the file, the record and the value; one that fills
// its field is written as ever. A corner number of 1000 or more is written
// "Q***" by design and is no reason to refuse a corner.
TEST(ViewerRecords, NumbersThatDoNotFitTheirFieldAreRefusedBeforeTheRecord) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(std::ostream&)> write;
    std::string written;    // the record, or empty when refused
    std::string extension;  // when refused: the file,
    std::string record;     // the record and the value named,
    std::string field;      // and the field
  } cases[] = {
      {"fields filled to their edges",
       [](std::ostream& o) { writeVertexRecord(o, 1000, {99999.5f, -9999.5f, 0.0f}); },
       "Q*** 1  99999.5000-9999.5000    0.0000 11.0 .05\n", "", "", ""},
      {"x one digit too wide", [](std::ostream& o) { writeVertexRecord(o, 7, {100000.0f, 0, 0}); },
       "", ".AGL", "corner 7: x = 100000", "F10.4, -9999.9999 to 99999.9999"},
      {"negative z one digit too wide",
       [](std::ostream& o) { writeVertexRecord(o, 1200, {0, 0, -10000.0f}); }, "", ".AGL",
       "corner 1200: z = -10000", "F10.4, -9999.9999 to 99999.9999"},
      {"centre not a number", [&](std::ostream& o) { writeCentreRecord(o, {1.0f, nan, 1.0f}); },
       "", ".AGL", "face centre: y = NaN", "F10.4, -9999.9999 to 99999.9999"},
      {"normal point infinite",
       [&](std::ostream& o) { writeNormalPointRecord(o, {-inf, 0, 0}); }, "", ".AGL",
       "normal point: x = -Infinity", "F10.4, -9999.9999 to 99999.9999"},
      {"edge to vertex 10000", [](std::ostream& o) { writeEdgeRecord(o, 12, 10000); }, "", ".BGL",
       "edge 12 10000", "I4, up to 9999"},
      {"triangle about centre 100000",
       [](std::ostream& o) { writeTriangleRecord(o, 1, 2, 100000); }, "", ".TGL",
       "triangle 1 2 100000", "I5, up to 99999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out;
    try {
      c.write(out);
      EXPECT_TRUE(c.extension.empty()) << "not refused";
    } catch (const ViewerFieldMisfit& e) {
      EXPECT_EQ(e.extension, c.extension);
      EXPECT_EQ(e.record, c.record);
      EXPECT_EQ(e.field, c.field);
    }
    EXPECT_EQ(out.str(), c.written);
  }
}

TEST_F(ViewerFilesTest, OpenedWithTheHeadingReplacingEarlierFilesThenCopied) {
  t.write("asp.agl", "old atoms\n");  // replaced under its existing name
  t.write("asp.BGL", "old edges\n");
  t.write("asp_qev.ngl", "old copy\n");
  ViewerFiles files;
  files.open("asp");
  writeLabelRecord(files.NGL.out(), " 1 0 0");
  kit::fileset::FileSet outputs(".", "a test");
  files.close(outputs);
  files.close(outputs);  // closing again adds nothing
  copyViewerFiles(vx, "asp", outputs);
  // Nothing replaced before the set is put in place.
  EXPECT_EQ(t.read("asp.agl"), "old atoms\n");
  EXPECT_EQ(t.read("asp_qev.ngl"), "old copy\n");
  outputs.commit();
  EXPECT_EQ(t.read("asp.agl"), "TITL     XTAL\nREM XTAL\nCELL .71069 1. 1. 1. 90. 90. 90.\nFVAR\n");
  EXPECT_FALSE(t.exists("asp.AGL"));
  EXPECT_EQ(t.read("asp.BGL"), "");
  EXPECT_EQ(t.read("asp.TGL"), "");
  EXPECT_EQ(t.read("asp.NGL"), " 1 0 0\n");

  const std::pair<std::string, std::string> copied[] = {{"asp_qev.agl", "asp.agl"},
                                                        {"asp_qev.bgl", "asp.BGL"},
                                                        {"asp_qev.ngl", "asp.NGL"},
                                                        {"asp_qev.tgl", "asp.TGL"}};
  for (const auto& [copy, source] : copied) EXPECT_EQ(t.read(copy), t.read(source)) << copy;
  // The copies of new files are the set's, not the kit's.
  EXPECT_TRUE(kit.callsOf("IOsCopyFile").empty());
}

// Viewer files that the command did not write (no face list) are copied
// as they stand, through the kit.
TEST_F(ViewerFilesTest, EarlierFilesAreCopiedThroughTheKit) {
  for (const char* name : {"asp.AGL", "asp.BGL", "asp.NGL", "asp.TGL"})
    t.write(name, std::string("earlier ") + name + "\n");
  kit::fileset::FileSet outputs(".", "a test");
  copyViewerFiles(vx, "asp", outputs);
  EXPECT_EQ(t.read("asp_qev.agl"), "earlier asp.AGL\n");
  EXPECT_EQ(t.read("asp_qev.tgl"), "earlier asp.TGL\n");
  std::vector<std::string> copies;
  for (const auto& c : kit.callsOf("IOsCopyFile")) copies.push_back(c.args[0] + ">" + c.args[1]);
  EXPECT_EQ(copies, (std::vector<std::string>{"asp.agl>asp_qev.agl", "asp.bgl>asp_qev.bgl",
                                              "asp.ngl>asp_qev.ngl", "asp.tgl>asp_qev.tgl"}));
}

TEST_F(ViewerFilesTest, CopiesOfMissingFilesArePassedOverSilently) {
  t.write("job.TGL", "   1   2   3\n");
  kit::fileset::FileSet outputs(".", "a test");
  copyViewerFiles(vx, "job", outputs);
  EXPECT_EQ(t.read("job_qev.tgl"), "   1   2   3\n");
  EXPECT_FALSE(t.exists("job_qev.agl"));
  EXPECT_TRUE(kit.messages().empty());
}

// On a full disk a copy that cannot be made keeps the earlier copy, leaves
// no temporary, and is reported in one box and the run log naming the
// file; the copies that fit are made.
TEST_F(ViewerFilesTest, CopiesThatFailOnAFullDiskAreReportedNamingTheFile) {
  t.write("asp.agl", std::string(300, 'a') + "\n");
  t.write("asp.BGL", "   1   2\n");
  t.write("asp.NGL", std::string(400, 'n') + "\n");
  t.write("asp_qev.agl", "old atoms\n");
  t.write("asp_qev.ngl", "old labels\n");
  const int code = testing_support::runWithFileSizeLimit(256, [this] {
    kit::fileset::FileSet outputs(".", "a test");
    copyViewerFiles(vx, "asp", outputs);
    const auto& boxes = kit.messages();
    if (boxes.size() != 1) return 1;
    const std::string& box = boxes[0].text;
    const bool named = box.starts_with("Copies of the viewer files not made (the earlier copies "
                                       "stay):\rasp_qev.agl: ") &&
                       box.find("\rasp_qev.ngl: ") != std::string::npos &&
                       box.find("bgl") == std::string::npos;
    if (!named) return 2;
    const std::string logged = log();
    return logged.find(" Copy not made: asp_qev.agl: ") != std::string::npos &&
                   logged.find(" Copy not made: asp_qev.ngl: ") != std::string::npos
               ? 0
               : 3;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(t.read("asp_qev.agl"), "old atoms\n");
  EXPECT_EQ(t.read("asp_qev.ngl"), "old labels\n");
  EXPECT_EQ(t.read("asp_qev.bgl"), "   1   2\n");
  for (const auto& e : std::filesystem::directory_iterator(t.path())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
}

}  // namespace
}  // namespace shape
