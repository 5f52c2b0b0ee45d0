// The whole "Analyse Faces" on small fuzzed blocks: block a, b and c, the
// charge list, the H-bond list and block_s.ins are the input's parts after
// the first (cut at NUL bytes; an empty part leaves its file out), then the
// journal of an earlier commit cut short and the leftovers of earlier runs
// (earlier_run.h), among them earlier results such as "job_100_hit.ins".
// As the command does, the run starts with the recovery of an earlier one,
// and stops where that refuses. The first
// part chooses the settings: its first byte "Use block_s" (1), "Calculate
// Field" (2), "Probe Radius Auto" (4), the log's detail lines (8) and the
// structure cell (16: aspirin's shrunk to a third, else 3 x 3.6 x 2.4 A,
// beta 95); its second byte the probe radius, 0.5 to 3.5 A. The run goes
// through the blocks, the molecules, the probe-grid and plane-probe scans,
// the slab files and their scans and the report, and ends with one of its
// result codes or the fatal file error of a file that does not read; it
// never crashes or hangs. Its results replace the earlier ones as one set:
// of the earlier hit files that the recovery leaves, either all stand as
// they were or none does.
//
// Blocks that read but are large are passed over (small_block.h); blocks
// that the reader refuses still run the command. The journal and the
// leftovers stay within the scratch folder (earlier_run.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "context/vorfax_state.h"
#include "earlier_run.h"
#include "element_table.h"
#include "fake_kit.h"
#include "faces/analyse.h"
#include "faces/face_state.h"
#include "fuzz_support.h"
#include "kit/file_set.h"
#include "resources.h"
#include "small_block.h"
#include "textio.h"

namespace {

enum Part { Settings, Journal = 7, Leftovers, kParts };

// The edges of the structure cells below are at most 4 A.
constexpr float kStructureEdge = 4.0f;

// The hit files of the current folder and their texts.
std::map<std::string, std::string> hitFiles() {
  std::map<std::string, std::string> hits;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
    const std::string leaf = e.path().filename().string();
    if (!textio::files::matches("*_hit.ins", leaf) || !e.is_regular_file(ec)) continue;
    std::ifstream in(e.path(), std::ios::binary);
    hits[leaf] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return hits;
}

// How many of `earlier` stand as they were.
std::size_t standing(const std::map<std::string, std::string>& earlier) {
  const std::map<std::string, std::string> now = hitFiles();
  return static_cast<std::size_t>(std::count_if(earlier.begin(), earlier.end(), [&](const auto& e) {
    const auto found = now.find(e.first);
    return found != now.end() && found->second == e.second;
  }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), kParts);
  const char* const names[] = {"block_a.ins", "block_b.ins", "block_c.ins", "ru_aty.lst",
                               "job_hb.lst", "block_s.ins"};
  std::vector<std::pair<std::string, std::string>> files;
  for (int k = 0; k < 6; ++k) {
    const std::string& text = p[static_cast<std::size_t>(k) + 1];
    if (text.empty()) continue;
    if (k != 3 && k != 4 && !fuzz::smallBlock(text, kStructureEdge)) return 0;
    files.emplace_back(names[k], text);
  }
  const fuzz::EarlierRun earlier =
      fuzz::earlierRun(".", kit::fileset::kJournalName, p[Journal], p[Leftovers]);
  if (!earlier.withinScratch) return 0;
  files.insert(files.end(), earlier.files.begin(), earlier.files.end());
  fuzz::lay(files);
  // The command works in the current folder: the scratch folder for this
  // input, then back, so that the fuzzer's own relative paths stay valid.
  static const std::filesystem::path home = std::filesystem::current_path();
  struct Return {
    ~Return() { std::filesystem::current_path(home); }
  } back;
  std::filesystem::current_path(fuzz::scratch());

  const unsigned flags = p[Settings].empty() ? 0u : static_cast<unsigned char>(p[Settings][0]);
  const unsigned radius =
      p[Settings].size() < 2 ? 10u : static_cast<unsigned char>(p[Settings][1]);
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
  std::map<std::string, std::string> earlierHits;
  std::size_t stand = 0;
  if (faces::recoverEarlierResults(vx)) {
    earlierHits = hitFiles();
    try {
      faces::SUB_ANALYSE_F(vx, cell, code);
      if (code != 0 && code != faces::kCellDiffers && code != faces::kMissingBlock &&
          code != faces::kStoppedWithMessage)
        __builtin_trap();
    } catch (const textio::FileError&) {
    }
    stand = standing(earlierHits);
    if (stand != 0 && stand != earlierHits.size()) __builtin_trap();
  }
  // For writing seeds: VORFAX_FUZZ_ECHO=1 shows the message boxes, the
  // result code and the earlier hit files that stand.
  if (std::getenv("VORFAX_FUZZ_ECHO") != nullptr) {
    for (const auto& m : kit.messages()) std::fprintf(stderr, "%s\n", m.text.c_str());
    std::fprintf(stderr, "code %d, %zu of %zu earlier hit files stand\n", code, stand,
                 earlierHits.size());
  }
  return 0;
}
