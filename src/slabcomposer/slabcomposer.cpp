#include "slabcomposer.h"

#include "block_builder.h"
#include "file_set.h"
#include "layer_extraction.h"
#include "refusal.h"
#include "command_line.h"
#include "textio.h"

namespace slabcomposer {

const textio::Usage kUsage{
    "slabcomposer",
    "usage: slabcomposer [VORFAX]\n"
    "  run in the job folder, on the packed unit cell p1p.ins:\n"
    "  slabcomposer         writes ncube_block.ins, block_a.ins, block_b.ins, block_c.ins\n"
    "                       (block_*2.ins) and the layer files bl_110.ins, bl_101.ins,\n"
    "                       bl_011.ins, bl_111.ins\n"
    "  slabcomposer VORFAX  writes the blocks with fixed face blocks, no layer files\n"};

namespace {

using kit::fileset::FileSet;
using kit::fileset::FolderLock;

// The program's name in its journal and in the messages about it.
constexpr std::string_view kProgram = "slabcomposer";

// Every file a run may write (the leftovers of each are removed), and
// those that every run writes: the near-cubic block and the three face
// blocks.
const kit::fileset::CommitFiles kOutputs = {
    {"ncube_block.ins", "block_a.ins", "block_b.ins", "block_c.ins", "block_a2.ins", "block_b2.ins",
     "block_c2.ins", "bl_110.ins", "bl_101.ins", "bl_011.ins", "bl_111.ins"},
    {"ncube_block.ins", "block_a.ins", "block_b.ins", "block_c.ins"}};

}  // namespace

int run(const std::vector<std::string>& args, const std::filesystem::path& dir,
        std::ostream& out, std::ostream& err, const kit::fileset::Rename& rename) {
  // A help option shows the usage, whatever else the line holds; an
  // argument that selects no mode is refused before any file is written.
  if (textio::asksForHelp(args)) return textio::showUsage(kUsage, out);
  const bool reduced = isReducedMode(args);
  if (!reduced && !args.empty()) return textio::refuseArgument(kUsage, args.front(), err);
  try {
    const FolderLock lock(dir);
    if (lock.busy())
      throw Refusal("Another slabcomposer run, or vorfax's Analyse Faces, is at work in this "
                    "folder: start this one when it has ended");
    if (kit::fileset::recoverEarlierRun(dir, kProgram, kOutputs, rename))
      out << " The last run stopped while it replaced its files: the earlier files are back\n";
    const PackedCell cell = readPackedCell(dir, out);
    // The blocks and layers of this run replace the earlier ones together.
    FileSet files(dir, std::string(kProgram), rename);
    buildBlocks(cell, reduced, files, out);
    if (!reduced && !cell.INFRAG) extractLayers(cell.A, files, out);
    files.commit();
    out << " Slabcomposer Exit\n";
    out.flush();
    if (!out) {
      // The console lines are the run's only report: a run whose report is
      // lost does not end as a success.
      err << " write error: standard output\n";
      return kExitFileError;
    }
    return kExitOk;
  } catch (const Refusal& r) {
    out.flush();
    err << ' ' << r.what() << '\n';
    return kExitRefused;
  } catch (const textio::FileError& e) {
    out.flush();
    err << ' ' << e.what() << '\n';
    return kExitFileError;
  }
}

}  // namespace slabcomposer
