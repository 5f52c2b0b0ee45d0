#include "faces/block_input.h"

#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "context/services.h"
#include "crystal/cell.h"
#include "crystal/cellcompare.h"
#include "crystal/lines.h"
#include "faces/analyse.h"
#include "faces/atom_bounds.h"
#include "textio.h"

namespace faces {

namespace {

// Lines are read as text of up to 256 columns.
constexpr std::size_t kColumns = crystal::kLineColumns;

bool hasKeyword(const std::string& line, std::string_view keyword) {
  return textio::fixed::startsWith(line, keyword);
}

// The text after the name columns 1-4.
std::string_view afterName(const std::string& line) {
  return line.size() > 4 ? std::string_view(line).substr(4) : std::string_view();
}

// The case rule under which names are compared.
crystal::AtomName normalised(crystal::AtomName name) {
  crystal::ULCASE(name);
  return name;
}

void setGridSteps(BlockAtoms& atoms) {
  for (int i = 0; i < 3; ++i) atoms.GS[i] = STEP / atoms.BCELL[i];
}

// What tells the three blocks apart.
struct BlockTraits {
  std::string_view word;  // in the verbose log lines
  std::string_view file;
  crystal::AtomValue sortKey;  // the coordinate along the face normal
};

const BlockTraits& traits(Block block) {
  static constexpr BlockTraits kBlocks[] = {
      {"block_a", "block_a.ins", crystal::AtomValue::X},
      {"block_b", "block_b.ins", crystal::AtomValue::Y},
      {"block_c", "block_c.ins", crystal::AtomValue::Z},
  };
  return kBlocks[static_cast<int>(block)];
}

}  // namespace

std::string_view blockFileName(Block block) { return traits(block).file; }

// ------------------------------------------------------------ reading

BlockRead readBlockAtoms(std::istream& in, BlockAtoms& atoms,
                         const crystal::ElementTable& elements,
                         const crystal::Cell* structureCell, const crystal::Cell* reachCell) {
  textio::LineReader lines(in, kColumns, textio::LineReader::Tabs::Separating);
  std::string line;
  BlockRead result;
  auto fail = [&](BlockRead::Status status) {
    result.status = status;
    result.line = lines.lineNumber();
    return result;
  };

  // Up to FVAR: the last CELL line counts.
  bool haveCell = false, readable = false;
  for (;;) {
    if (!lines.next(line)) {
      return fail(readable ? BlockRead::Status::EndBeforeFvar : BlockRead::Status::NothingToRead);
    }
    readable = readable || textio::fmt::holdsText(line);
    if (hasKeyword(line, "FVAR")) break;
    if (!hasKeyword(line, "CELL")) continue;
    float wavelength = 0.0f;
    crystal::Cell c{};
    if (textio::readFree(afterName(line), {&wavelength, &c[0], &c[1], &c[2], &c[3], &c[4],
                                           &c[5]}) != textio::ReadStatus::Ok) {
      return fail(BlockRead::Status::BadLine);
    }
    atoms.BCELL = c;
    haveCell = true;
  }
  atoms.LATM = 0;
  if (!haveCell) return fail(BlockRead::Status::NoCell);
  if (structureCell != nullptr) {
    int differs = 0;
    crystal::TCELL(*structureCell, atoms.BCELL, differs);
    if (differs == 1) return fail(BlockRead::Status::CellDiffers);
  }

  // Atoms up to HKLF.
  atoms.XMIN = {100.0f, 100.0f, 100.0f};
  atoms.XMAX = {-100.0f, -100.0f, -100.0f};
  crystal::AtomTable& t = atoms.tab();
  for (;;) {
    if (!lines.next(line)) return fail(BlockRead::Status::EndBeforeHklf);
    if (hasKeyword(line, "HKLF")) break;
    if (hasKeyword(line, "REM") || textio::fmt::trimmed(line).size() < 4) continue;
    ++result.atomLines;
    if (result.atomLines > BlockAtoms::kCapacity) continue;  // counted only
    const int k = atoms.LATM;
    float sfac = 0.0f;
    std::array<float, 6>& at = t.AT[k];
    if (textio::readFree(afterName(line), {&sfac, &at[0], &at[1], &at[2]}) !=
        textio::ReadStatus::Ok) {
      return fail(BlockRead::Status::BadLine);
    }
    if (!withinBounds({at[0], at[1], at[2]}, atoms.BCELL, reachCell)) {
      return fail(BlockRead::Status::FarAtom);
    }
    t.ATNM[k] = crystal::toAtomName(line);
    crystal::AtomName copy = t.ATNM[k];
    at[3] = crystal::ARAD(copy, crystal::kVanDerWaals, elements);
    for (int j = 0; j < 3; ++j) {
      if (atoms.XMIN[j] > at[j]) atoms.XMIN[j] = at[j];
      if (atoms.XMAX[j] < at[j]) atoms.XMAX[j] = at[j];
    }
    atoms.INDAT[k] = 0;
    atoms.LATM = k + 1;
  }
  if (result.atomLines > BlockAtoms::kCapacity) result.status = BlockRead::Status::TooManyAtoms;
  return result;
}

ChargeRead readChargeList(std::istream& in, ChargeList& charges) {
  textio::LineReader lines(in, kColumns, textio::LineReader::Tabs::Separating);
  std::string line;
  while (lines.next(line)) {
    int type = 0;
    float charge = 0.0f;
    if (textio::readFree(afterName(line), {&type, &charge}) != textio::ReadStatus::Ok) {
      return ChargeRead{false, lines.lineNumber()};
    }
    charges[normalised(crystal::toAtomName(line))] = charge;
  }
  // A list without a line gives no atom its charge.
  if (lines.lineNumber() == 0) return ChargeRead{false, 0};
  return ChargeRead{};
}

void applyCharges(const ChargeList& charges, crystal::AtomTable& table, int n) {
  for (int k = 0; k < n; ++k) {
    const auto found = charges.find(normalised(table.ATNM[k]));
    table.AT[k][4] = found == charges.end() ? 0.0f : found->second;
  }
}

ChargeRead assignCharges(std::istream& in, crystal::AtomTable& table, int n) {
  ChargeList charges;
  const ChargeRead r = readChargeList(in, charges);
  if (r.ok) applyCharges(charges, table, n);
  return r;
}

// ------------------------------------------------------ steps of the run

namespace {

Step refuseBlockSCopy(FaceRun& run, std::string_view to) {
  return run.stop(kStoppedWithMessage,
                  shell::joinLines({"Cannot copy block_s.ins to " + std::string(to),
                                    "Put a readable block_s.ins into the job folder, or untick "
                                    "Use block_s in Setup"}));
}

}  // namespace

Step copyBlockS(FaceRun& run, Block block) {
  const std::string from = textio::files::resolve("block_s.ins").string();
  const std::string_view to = blockFileName(block);
  if (run.vx.kit.IOsCopyFile(from, to)) return Step::Next;
  return refuseBlockSCopy(run, to);
}

namespace {

// Whether the read stopped where the run stops without refusing the block
// with a box of its own: a file cut short, a cell that differs.
bool endsTheRunOtherwise(BlockRead::Status status) {
  return status == BlockRead::Status::EndBeforeFvar ||
         status == BlockRead::Status::EndBeforeHklf || status == BlockRead::Status::CellDiffers;
}

// A block's file as its boxes name it: with "Use block_s", the copy's
// origin too.
std::string shownName(const FaceRun& run, const std::string& name) {
  return run.useBlockS() ? name + " (copied from block_s.ins)" : name;
}

// Stops with the box of a block read that the run cannot use (see
// loadBlock); Step::Next for a usable one of `atoms` atoms.
Step refuseUnusable(FaceRun& run, const std::string& name, const BlockRead& r, int atoms) {
  switch (r.status) {
    case BlockRead::Status::NoCell:
      return run.stopAtUnusableBlock("No CELL line before FVAR in " + name);
    case BlockRead::Status::NothingToRead:
      return run.stopAtUnusableBlock(shownName(run, name) + " holds no readable line");
    case BlockRead::Status::TooManyAtoms:
      return run.stopAtUnusableBlock(name + " holds " + std::to_string(r.atomLines) +
                                     " atoms, more than " + std::to_string(BlockAtoms::kCapacity));
    case BlockRead::Status::BadLine:
      return run.stopAtUnusableBlock("Cannot read line " + std::to_string(r.line) + " of " + name);
    case BlockRead::Status::FarAtom:
      return run.stopAtUnusableBlock(farAtomText(shownName(run, name), r.line));
    default:
      break;
  }
  if (atoms == 0) return run.stopAtUnusableBlock("No atoms in " + name);
  return Step::Next;
}

// Reads the file `file` (the block's own file, or block_s.ins in its place)
// into the record of `block`, with the checks of loadBlock; on a stop the
// record and the atom table stay as they were.
Step readBlockRecord(FaceRun& run, std::string_view file, Block block,
                     std::shared_ptr<const BlockAtoms>& record) {
  const std::string name(blockFileName(block));
  const bool blockS = file == "block_s.ins";
  const auto missing = [&] {
    return blockS ? refuseBlockSCopy(run, name) : run.stop(kMissingBlock);
  };
  // A file that is there but does not open (a folder, no read permission)
  // is named with the reason.
  const std::string why = textio::files::unreadableReason(file);
  if (why == textio::files::kNotFound) return missing();
  if (!why.empty()) return run.stopAtUnusableBlock(std::string(file) + " cannot be read: " + why);
  std::ifstream in = textio::files::openIfPresent(file, unit::Block);
  if (!in) return missing();
  auto atoms = std::make_shared<BlockAtoms>();
  const BlockRead r = readBlockAtoms(in, *atoms, run.vx.elements,
                                     block == Block::A ? &run.CELL : nullptr, &run.CELL);
  if (r.status == BlockRead::Status::CellDiffers) return run.stop(kCellDiffers);
  if (endsTheRunOtherwise(r.status)) {
    throw textio::FileError("end of file", std::string(file), unit::Block);
  }
  if (refuseUnusable(run, name, r, atoms->LATM) == Step::Stop) return Step::Stop;
  record = std::move(atoms);
  return Step::Next;
}

// The atoms of a record into the table in hand, as a read of the file
// fills it: rows 0..LATM-1 (positions, radii, names, hit flags cleared),
// BCELL, XMIN and XMAX; later rows and the charges stay.
void takeRecord(BlockAtoms& to, const BlockAtoms& from) {
  to.BCELL = from.BCELL;
  to.LATM = from.LATM;
  to.XMIN = from.XMIN;
  to.XMAX = from.XMAX;
  for (int k = 0; k < from.LATM; ++k) {
    for (int j = 0; j < 4; ++j) to.tab().AT[k][j] = from.tab().AT[k][j];
    to.tab().ATNM[k] = from.tab().ATNM[k];
    to.INDAT[k] = 0;
  }
}

}  // namespace

Step loadBlock(FaceRun& run, Block block) {
  std::shared_ptr<const BlockAtoms>& record = run.inputs.blocks[static_cast<int>(block)];
  if (!record && readBlockRecord(run, blockFileName(block), block, record) == Step::Stop) {
    return Step::Stop;
  }
  takeRecord(run.atoms, *record);
  return Step::Next;
}

Step checkBlocks(FaceRun& run) {
  std::array<std::shared_ptr<const BlockAtoms>, 3>& blocks = run.inputs.blocks;
  // With "Use block_s" every block is a copy of block_s.ins: read once.
  if (run.useBlockS()) {
    if (readBlockRecord(run, "block_s.ins", Block::A, blocks[0]) == Step::Stop) return Step::Stop;
    blocks[1] = blocks[2] = blocks[0];
    return Step::Next;
  }
  for (Block block : {Block::A, Block::B, Block::C}) {
    if (readBlockRecord(run, blockFileName(block), block, blocks[static_cast<int>(block)]) ==
        Step::Stop) {
      return Step::Stop;
    }
  }
  return Step::Next;
}

Step readCharges(FaceRun& run) {
  if (run.inputs.charges) return Step::Next;
  constexpr std::string_view kList = "ru_aty.lst";
  std::ifstream in = textio::files::openRead(kList, unit::ChargeList);
  ChargeList charges;
  const ChargeRead r = readChargeList(in, charges);
  if (r.ok) {
    run.inputs.charges = std::move(charges);
    return Step::Next;
  }
  const std::string list(kList);
  if (r.line == 0) {
    return run.stop(kStoppedWithMessage,
                    shell::joinLines({"No line in " + list,
                                      "Each line holds an atom name in columns 1-4, a type and "
                                      "a charge: click RID2adozu to write the list again"}));
  }
  return run.stop(kStoppedWithMessage,
                  shell::joinLines({"Cannot read line " + std::to_string(r.line) + " of " + list,
                                    "Each line holds an atom name in columns 1-4, a type and "
                                    "a charge: mend the line, or click RID2adozu to write the "
                                    "list again"}));
}

Step loadCharges(FaceRun& run, crystal::AtomTable& table, int n) {
  if (readCharges(run) == Step::Stop) return Step::Stop;
  applyCharges(*run.inputs.charges, table, n);
  return Step::Next;
}

Step readBlock(FaceRun& run, Block block) {
  BlockAtoms& atoms = run.atoms;
  if (block != Block::A) {
    setGridSteps(atoms);
    if (run.useBlockS() && copyBlockS(run, block) == Step::Stop) return Step::Stop;
  }
  const bool a = block == Block::A;
  if (loadBlock(run, block) == Step::Stop) return Step::Stop;
  if (a) {
    setGridSteps(atoms);
    crystal::Orthogonalisation& o = run.vx.ort;
    if (!crystal::MATL(atoms.BCELL, o.ORT, o.RECMAT) || !crystal::MATL2(atoms.BCELL, o.ORTI)) {
      return run.stop(kCellDiffers);
    }
  }
  if (loadCharges(run, atoms.tab(), atoms.LATM) == Step::Stop) return Step::Stop;
  crystal::SH_SORT(atoms.tab(), atoms.LATM, traits(block).sortKey);
  if (a) {
    shell::statusText(run.vx, shell::part::Message,
                      textio::fmt::line("(A6,F6.2)", "Probe ", run.PROBER));
  }
  if (run.vx.set.RSET(shell::rss::VerboseRan) > 0.5f) {
    run.vx.log.free(traits(block).word);
    run.vx.log.free(atoms.LATM, " Atoms read in and sorted " + std::string(traits(block).word));
  }
  return Step::Next;
}

}  // namespace faces
