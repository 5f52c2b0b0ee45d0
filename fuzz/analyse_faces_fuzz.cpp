// The whole "Analyse Faces" on small fuzzed blocks: block a, b and c, the
// charge list, the H-bond list and block_s.ins are the input's parts after
// the first (cut at NUL bytes; an empty part leaves its file out). The first
// part chooses the settings: its first byte "Use block_s" (1), "Calculate
// Field" (2), "Probe Radius Auto" (4), the log's detail lines (8) and the
// structure cell (16: aspirin's shrunk to a third, else 3 x 3.6 x 2.4 A,
// beta 95); its second byte the probe radius, 0.5 to 3.5 A. The run goes
// through the blocks, the molecules, the probe-grid and plane-probe scans,
// the slab files and their scans and the report, and ends with one of its
// result codes or the fatal file error of a file that does not read; it
// never crashes or hangs.
//
// Blocks that read but are large are passed over (small_block.h); blocks
// that the reader refuses still run the command.
#include <filesystem>

#include "context/vorfax_state.h"
#include "element_table.h"
#include "fake_kit.h"
#include "faces/analyse.h"
#include "faces/block_input.h"
#include "faces/face_state.h"
#include "fuzz_support.h"
#include "small_block.h"
#include "resources.h"
#include "textio.h"

namespace {

// The edges of the structure cells below are at most 4 A.
constexpr float kStructureEdge = 4.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), 7);
  const char* const names[] = {"block_a.ins", "block_b.ins", "block_c.ins", "ru_aty.lst",
                               "job_hb.lst", "block_s.ins"};
  std::vector<std::pair<std::string, std::string>> files;
  for (int k = 0; k < 6; ++k) {
    const std::string& text = p[static_cast<std::size_t>(k) + 1];
    if (text.empty()) continue;
    if (k != 3 && k != 4 && !fuzz::smallBlock(text, kStructureEdge)) return 0;
    files.emplace_back(names[k], text);
  }
  fuzz::lay(files);
  // The command works in the current folder: the scratch folder for this
  // input, then back, so that the fuzzer's own relative paths stay valid.
  static const std::filesystem::path home = std::filesystem::current_path();
  struct Return {
    ~Return() { std::filesystem::current_path(home); }
  } back;
  std::filesystem::current_path(fuzz::scratch());

  const unsigned flags = p[0].empty() ? 0u : static_cast<unsigned char>(p[0][0]);
  const unsigned radius = p[0].size() < 2 ? 10u : static_cast<unsigned char>(p[0][1]);
  kit::FakeKit kit(&resources::all());
  shell::Vorfax vx(kit);
  vx.job.JNAME = "job";
  vx.job.NJ = 3;
  vx.log.create(".");
  vx.elements = fuzz::elements();
  vx.set.RSET(shell::rss::UseBlockS) = (flags & 1u) ? 1.0f : 0.0f;
  // As the settings dialog leaves them: the series turns the field maps off.
  vx.set.IRSET(shell::irs::ProbeAuto) = (flags & 4u) ? 1 : 0;
  vx.set.IRSET(shell::irs::CalcField) = (flags & 2u) && !(flags & 4u) ? 1 : 0;
  // The log's detail lines; the verbose status bar, which shows every probe
  // position, is left out: it costs the kit, not the analysis.
  vx.set.RSET(shell::rss::VerboseRan) = (flags & 8u) ? 1.0f : 0.0f;
  vx.set.RSET(shell::rss::ProbeRadius) = 0.5f + 0.1f * static_cast<float>(radius % 31u);
  const shell::Cell cell = (flags & 16u)
                               ? shell::Cell{3.9069f, 2.1092f, 3.7972f, 90.0f, 94.273f, 90.0f}
                               : shell::Cell{3.0f, 3.6f, 2.4f, 90.0f, 95.0f, 90.0f};
  int code = faces::kFaceAnalysis;
  try {
    faces::SUB_ANALYSE_F(vx, cell, code);
    if (code != 0 && code != faces::kCellDiffers && code != faces::kMissingBlock &&
        code != faces::kStoppedWithMessage)
      __builtin_trap();
  } catch (const textio::FileError&) {
  }
  return 0;
}
