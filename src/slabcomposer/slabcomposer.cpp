#include "slabcomposer.h"

#include "block_builder.h"
#include "layer_extraction.h"
#include "refusal.h"
#include "textio.h"

namespace slabcomposer {

int run(const std::vector<std::string>& args, const std::filesystem::path& dir,
        std::ostream& out, std::ostream& err) {
  try {
    const bool reduced = isReducedMode(args);
    const PackedCell cell = readPackedCell(dir, out);
    buildBlocks(cell, reduced, dir, out);
    if (!reduced && !cell.INFRAG) extractLayers(cell.A, dir, out);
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
