// The input files that vorfax splits into fields, each read as typed with
// blanks, with tabs between the fields, and with a UTF-8 byte-order mark
// before its first line: every way gives the same values.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "context/file_units.h"
#include "crystal/elements.h"
#include "crystal/hbond.h"
#include "faces/block_input.h"
#include "faces/face_state.h"
#include "shape/face_list.h"
#include "shape/shape_state.h"
#include "shape/symmetry.h"
#include "shell/p4p_crystal.h"
#include "shell/structure_file.h"
#include "textio.h"

namespace shell {
namespace {

// Put in front of every case's text for the second read of each layout; every reader must then
// give the same line as without it, so the mark is skipped at the very start of the text and
// nowhere else.
const std::string kMark = "\xEF\xBB\xBF";

// Each helper feeds one text to one reader, through an istringstream or a file written into the
// fixture's folder t, and flattens what was read into one line of text, so that every case is a
// plain string comparison.
struct InputFields : CommandFixture {
  // What a reader took from a file's text, as one line of text.
  using Reader = std::function<std::string(const std::string&)>;

  // An empty optional gives "no cell" rather than six zeros, so a reader that found no cell cannot
  // match a case. The expected lines show each value led by one blank, e.g. " 5 6 7 90 100 90".
  std::string cellText(const std::optional<Cell>& c) {
    return c ? textio::fmt::free((*c)[0], (*c)[1], (*c)[2], (*c)[3], (*c)[4], (*c)[5])
             : "no cell";
  }

  // The cell counts only when cellFound is set, and ISPGR follows " SG ". In the INS case the CELL
  // line gives " 11.72 6.33 11.39 90 94.27 90" without its first field 0.71069, and "REM SG 14"
  // gives " SG 14".
  std::string structureHeader(const std::string& text) {
    std::istringstream in(text);
    const StructureHeader h = readStructureHeader(in, "asp.INS");
    return cellText(h.cellFound ? std::optional<Cell>(h.cell) : std::nullopt) + " SG " +
           std::to_string(h.ISPGR);
  }

  // Read as the P4P command reads it (unit::ChosenP4p); the text after the CELL line must not
  // change the cell.
  std::string p4pCell(const std::string& text) {
    std::istringstream in(text);
    return cellText(readP4pCell(in, "asp.p4p", unit::ChosenP4p));
  }

  // Differs from p4pCell only in the unit passed (unit::P4p); both cases expect the same cell, so
  // both units must split fields alike.
  std::string p4pCellAtStart(const std::string& text) {
    std::istringstream in(text);
    return cellText(readP4pCell(in, "asp.p4p", unit::P4p));
  }

  // Each name is shown padded inside brackets, e.g. "[H3  ]", then "+" when IHB is positive and
  // "-" otherwise. The case gives the two donors "+" and the acceptor "-", whatever word follows
  // the name.
  std::string hbondList(const std::string& text) {
    std::istringstream in(text);
    crystal::HBondList list;
    crystal::H_BCHK(in, list);
    std::string out;
    for (int i = 0; i < list.count; ++i) {
      out += "[" + std::string(crystal::nameText(list.HBNM[i])) + "]" +
             (list.IHB[i] > 0 ? "+" : "-");
    }
    return out;
  }

  // A refusal is reported with the line it stopped at. Otherwise the line is BCELL[0] and
  // BCELL[4], then each atom's name and first three AT values. In the block case, CELL 0.71069 10
  // 12 8 90 95 90 gives " 10 95", and C1 gives " [C1  ] 0.1 0.2 0.3".
  std::string blockAtoms(const std::string& text) {
    crystal::SETRAD(vx.elements);
    const auto owned =
        std::make_unique<faces::FaceRun>(vx, crystal::Cell{10.0f, 12.0f, 8.0f, 90.0f, 95.0f, 90.0f});
    faces::FaceRun& run = *owned;
    std::istringstream in(text);
    const faces::BlockRead r = faces::readBlockAtoms(in, run.atoms, vx.elements);
    if (r.status != faces::BlockRead::Status::Ok) return "refused at line " + std::to_string(r.line);
    std::string out = textio::fmt::free(run.atoms.BCELL[0], run.atoms.BCELL[4]);
    const crystal::AtomTable& t = run.atoms.tab();
    for (int k = 0; k < run.atoms.LATM; ++k) {
      out += " [" + std::string(crystal::nameText(t.ATNM[k])) + "]" +
             textio::fmt::free(t.AT[k][0], t.AT[k][1], t.AT[k][2]);
    }
    return out;
  }

  // The table holds C1 then O1, and 2 is the count of names to match. Each charge read lands in
  // AT[i][4]: "C1 1 -0.12" and "O1 2 0.34" give " -0.12 0.34".
  std::string charges(const std::string& text) {
    auto table = std::make_unique<crystal::AtomTable>();
    table->ATNM[0] = crystal::toAtomName("C1");
    table->ATNM[1] = crystal::toAtomName("O1");
    std::istringstream in(text);
    const faces::ChargeRead r = faces::assignCharges(in, *table, 2);
    if (!r.ok) return "refused at line " + std::to_string(r.line);
    return textio::fmt::free(table->AT[0][4], table->AT[1][4]);
  }

  // The reader takes HABSYM.LST from the fixture's folder. Each operation is shown as " /" and its
  // integers in order, so the case's first matrix gives " / 1 0 0 0 1 0 0 0 1". No operation at
  // all gives "refused".
  std::string symmetryFile(const std::string& text) {
    t.write("HABSYM.LST", text);
    std::string out;
    for (const shape::SymmetryOp& op : shape::readOperationsQuietly(vx)) {
      out += " /";
      for (int v : op) out += " " + std::to_string(v);
    }
    return out.empty() ? "refused" : out;
  }

  // Only the planes before the "99" line are kept: the case yields two planes, each shown as three
  // Miller indices and its PLANEE, " 1 0 0 10 0 1 1 20".
  std::string faceFile(const std::string& text) {
    const std::unique_ptr<shape::ShapeState> state = shape::ShapeState::create();
    std::istringstream in(text);
    if (!shape::readFaceRecords(vx, in, *state)) return "refused";
    std::string out;
    for (int i = 0; i < state->planes.NPLANE; ++i) {
      const shape::Miller& m = state->planes.IPLANE[static_cast<std::size_t>(i)];
      out += textio::fmt::free(m[0], m[1], m[2], state->planes.PLANEE[static_cast<std::size_t>(i)]);
    }
    return out;
  }

  // The message count is taken before the rebuild, so a refusal reports only a message the rebuild
  // itself added. On success the line is the face file it wrote into outputs. The case shows each
  // listed plane written together with its negative, e.g. 1 0 0 and -1 0 0, each at 10.
  std::string bfdhList(const std::string& text) {
    t.write(shape::kBfdhList, text);
    const std::size_t boxes = kit.messages().size();
    kit::fileset::FileSet outputs(".", "a test");
    if (!shape::rebuildFaceFileFromBfdhList(vx, outputs)) {
      return "refused: " + (kit.messages().size() > boxes ? kit.messages().back().text : "");
    }
    return outputs.text(shape::kFaceFile);
  }
};

// Each file as typed with blanks and with tabs, each with and without a
// byte-order mark before it, against what the reader is to take from it.
TEST_F(InputFields, TabsSeparateFieldsAndAByteOrderMarkIsTakenAtTheStart) {
  // blanks and tabs hold the same fields, laid out two ways; expected is the one line both must
  // give.
  struct Case {
    const char* file;
    Reader read;
    std::string blanks;
    std::string tabs;
    std::string expected;
  } cases[] = {
      {"<job>.INS", [this](const std::string& s) { return structureHeader(s); },
       "CELL 0.71069 11.72 6.33 11.39 90 94.27 90\nTITL x\nREM SG 14\nFVAR\n",
       "CELL\t0.71069\t11.72\t6.33\t11.39\t90\t94.27\t90\nTITL\tx\nREM SG\t14\nFVAR\n",
       " 11.72 6.33 11.39 90 94.27 90 SG 14"},
      {"P4P file, the P4P command", [this](const std::string& s) { return p4pCell(s); },
       "CELL 5 6 7 90 100 90\nFACE 1 0 0 .1\n", "CELL\t5\t6\t7\t90\t100\t90\nFACE\t1\t0\t0\t.1\n",
       " 5 6 7 90 100 90"},
      {"P4P file, at start-up", [this](const std::string& s) { return p4pCellAtStart(s); },
       "CELL 5 6 7 90 100 90\n", "CELL\t5\t6\t7\t90\t100\t90\n", " 5 6 7 90 100 90"},
      {"H-bond list", [this](const std::string& s) { return hbondList(s); },
       "H-bond_donors\nH3\nH5   donor\nH-bond_acceptors\nO6   acceptor\nEND\n",
       "H-bond_donors\nH3\t\nH5\tdonor\nH-bond_acceptors\nO6\tacceptor\nEND\n",
       "[H3  ]+[H5  ]+[O6  ]-"},
      {"block file", [this](const std::string& s) { return blockAtoms(s); },
       "TITL   1x 3_bc BLOCK\nCELL 0.71069 10 12 8 90 95 90\nFVAR\n"
       "C1      1   0.10000   0.20000   0.30000 11. .05     1\n"
       "O1      1  -0.40000   0.50000   0.60000 11. .05     2\nHKLF 4\n",
       "TITL\t1x 3_bc BLOCK\nCELL\t0.71069\t10\t12\t8\t90\t95\t90\nFVAR\n"
       "C1\t1\t0.10000\t0.20000\t0.30000\t11.\t.05\t1\n"
       "O1\t1\t-0.40000\t0.50000\t0.60000\t11.\t.05\t2\nHKLF\t4\n",
       " 10 95 [C1  ] 0.1 0.2 0.3 [O1  ] -0.4 0.5 0.6"},
      {"ru_aty.lst", [this](const std::string& s) { return charges(s); },
       "C1    1  -0.12\nO1    2   0.34\n", "C1\t1\t-0.12\nO1\t2\t0.34\n", " -0.12 0.34"},
      {"HABSYM.LST", [this](const std::string& s) { return symmetryFile(s); },
       " 2\n \n1 0 0\n0 1 0\n0 0 1\n \n-1 0 0\n0 1 0\n0 0 -1\n",
       "\t2\n\t\n1\t0\t0\n0\t1\t0\n0\t0\t1\n\t\n-1\t0\t0\n0\t1\t0\n0\t0\t-1\n",
       " / 1 0 0 0 1 0 0 0 1 / -1 0 0 0 1 0 0 0 -1"},
      {"haten.dat", [this](const std::string& s) { return faceFile(s); },
       "title\n  1  0  0  10.\n  0  1  1  20.\n 99  0  0  0\n",
       "title\n\t1\t0\t0\t10.\n\t0\t1\t1\t20.\n\t99\t0\t0\t0\n", " 1 0 0 10 0 1 1 20"},
      {"pli_face.lst", [this](const std::string& s) { return bfdhList(s); },
       "   1   0   0\n   0   1   1\n\n", "\t1\t0\t0\n\t0\t1\t1\n\n",
       " 1 / d input file (leave this line)\n"
       "   1   0   0       10.\n  -1   0   0       10.\n"
       "   0   1   1       10.\n   0  -1  -1       10.\n"},
  };
  // Each case is read four times: with blanks and with tabs, each plain and after kMark. A failure
  // names the file, the layout and "marked".
  for (const Case& c : cases) {
    for (const std::string* text : {&c.blanks, &c.tabs}) {
      // The layout is told apart by the address of the member being read.
      const char* typed = text == &c.blanks ? "blanks" : "tabs";
      EXPECT_EQ(c.read(*text), c.expected) << c.file << ", " << typed;
      EXPECT_EQ(c.read(kMark + *text), c.expected) << c.file << ", " << typed << ", marked";
    }
  }
}

}  // namespace
}  // namespace shell
