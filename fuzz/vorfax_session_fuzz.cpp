// vorfax as a whole, from the launcher's command line to the exit steps,
// with the console kit: its start-up files and the console lines that
// choose menu commands and fill their dialogs come from the input. The
// parts of the input (cut at NUL bytes), in order:
//   0  the console lines: menu commands, dialog fields and buttons, paths
//      typed into the file dialog (settings, "Calc. Face Angles", the
//      slice's h k l dialog, "Calc. &P4p Xtal", "&Quavel", ...)
//   1  the launcher: its first byte picks the job (bit 0: the molecule job
//      aspirin_QEV, else aspirin) and whether vorfax gets a job argument
//      at all (bit 1: none; the job is then chosen in the file dialog);
//      the rest is argument 2, the launcher digit
//   2  what follows the job folder's path on the line of the instance file
//      pelvan/dir<digit>.def (empty: the job folder itself)
//   3  htypcon.dat    4  SPG_A.LST    (in the installation folder)
//   5  <job>.INS      6  <job>.p4p     7  haten.dat      8  slice.ins
//   9  ru_aty.lst     10 <job>_hb.lst     11 HABSYM.LST
//   12 block_a.ins    13 block_b.ins      14 block_c.ins
//   15 the journal of an earlier commit cut short (slabcomposer's or
//      Analyse Faces'), and 18 the leftovers of earlier runs (earlier_run.h)
//   16 kest's run: its first byte less '0' (modulo 256) the status kest
//      ends with ("0" 0, "1" 1, "/" 255: kest could not be started), the
//      rest what it writes on standard error
//   17 the pli_face.lst that kest leaves in the job folder
// An empty file part leaves that file out. vorfax ends through its exit
// steps, a refusal, or the fatal file error of its conventions; it never
// crashes or hangs. Outside programs are not run: kest is answered from
// parts 16 and 17 (nothing written, status 0 and nothing said when they are
// empty); for the others (the editor, the viewer, HABIT, the launcher) the
// kit records nothing and goes on.
//
// Harness preconditions:
// - Everything stays in the scratch folder: console lines with "/" or "..",
//   and an instance line with "..", are passed over (a typed path could
//   otherwise name any folder, and the exit steps delete files there), and
//   so are a journal and leftovers that leave it (earlier_run.h).
// - A slice structure whose atoms lie beyond 1000 angstrom is passed over
//   when it is chosen (slice_reach.h).
// - The verbose listings of the crystal shape write n^4/6 lines for n
//   planes (quiet_shape.h): when the shape is about to run verbose, a quiet
//   run of it on a copy of the folder's files (for "Calc. &P4p Xtal" with
//   the face file the chosen P4P file gives) counts its planes after the
//   symmetry step, and more than kVerbosePlanes pass the input over. The
//   verbose status bar of the face analysis writes a line for every probe
//   position: verbose is passed over when a block is laid.
// - Blocks too large for one quick face analysis are passed over
//   (small_block.h; block a must have the structure cell within 0.1 for the
//   analysis to go on, so the structure cell is small as well).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console_kit.h"
#include "context/vorfax_state.h"
#include "earlier_run.h"
#include "fuzz_support.h"
#include "kit/file_set.h"
#include "quiet_shape.h"
#include "resources.h"
#include "shape/face_list.h"
#include "shell/p4p_crystal.h"
#include "shell/startup.h"
#include "shell/structure_file.h"
#include "slice_reach.h"
#include "small_block.h"
#include "textio.h"

namespace {

// Thrown by the harness's kit to pass over an input that breaks a
// precondition; caught below.
struct PassOver {};

enum Part {
  Console, Launcher, InstanceLine, AtomTypes, SpaceGroups, Structure, P4p, Faces, Slice,
  Charges, HBonds, Symmetry, BlockA, BlockB, BlockC, Journal, KestRun, KestList, Leftovers,
  kParts
};

// How far the cell of block a may lie from the structure cell (the sum of
// the differences) for the face analysis to go on.
constexpr float kCellTolerance = 0.1f;

// The title of the file dialog of "Calc. &P4p Xtal".
constexpr std::string_view kP4pTitle = "Find the P4P file or Cancel.";

// The planes of a quiet crystal shape on a copy of the regular files of
// `folder`, under `set`; with a face file given, it replaces haten.dat and
// the planes are taken as listed, as "Calc. &P4p Xtal" takes them.
int previewPlanes(const std::filesystem::path& folder, shell::Settings set,
                  const std::string& job, const std::string* faceFile) {
  const std::filesystem::path preview = fuzz::scratch() / "shape-preview";
  std::filesystem::remove_all(preview);
  std::filesystem::create_directories(preview);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), preview / entry.path().filename());
    }
  }
  if (faceFile != nullptr) {
    std::ofstream(preview / shape::kFaceFile, std::ios::binary) << *faceFile;
    set.IRSET(shell::irs::UseDummy) = 1;
  }
  set.IRSET(shell::irs::Verbose) = 0;
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(preview);
  const int planes = fuzz::shapePlanes(set, shell::Cell{10, 10, 10, 90, 90, 90}, job);
  std::filesystem::current_path(back);
  return planes;
}

// The console kit with the outside programs left out, and the checks of the
// preconditions at the dialogs that need them.
class SessionKit : public kit::ConsoleKit {
 public:
  SessionKit(std::istream& in, std::ostream& out, std::vector<std::string> args, bool blocks,
             const std::string& kestRun, const std::string& kestList)
      : ConsoleKit(resources::all(), in, out, std::move(args), false),
        blocks_(blocks),
        kestRun_(kestRun),
        kestList_(kestList) {}

  // The session whose settings and job the checks read.
  void watch(const shell::Vorfax& vx) { vx_ = &vx; }

  // kest leaves its list in the current folder (the job folder) and ends
  // with the status and the text of the input; the other programs end
  // with 0.
  kit::CommandResult IOsCommand(const kit::Argv& argv, int flags) override {
    if (argv.empty() || std::filesystem::path(argv[0]).filename() != "kest") return {};
    if (!kestList_.empty()) std::ofstream("pli_face.lst", std::ios::binary) << kestList_;
    if (kestRun_.empty()) return {};
    const int status = static_cast<unsigned char>(kestRun_[0] - '0');
    return {status == 255 ? -1 : status, (flags & kit::CommandKeepErrors) != 0
                                             ? kestRun_.substr(1, kCommandErrorRoom)
                                             : std::string()};
  }
  void IOsExecute(const kit::Argv&) override {}

  bool WDialogLoad(int id) override {
    current_ = id;
    return ConsoleKit::WDialogLoad(id);
  }
  void WDialogSelect(int id) override {
    current_ = id;
    ConsoleKit::WDialogSelect(id);
  }
  std::string WDialogGetString(int id) override {
    std::string text = ConsoleKit::WDialogGetString(id);
    namespace s = resources::settings;
    if (current_ == s::Dialog && id == s::Verbose && !text.empty() && text[0] == 'v' && blocks_) {
      throw PassOver{};
    }
    return text;
  }
  // "&Quavel" says that the shape runs just before it runs.
  void WStatusBarText(int part, std::string_view text) override {
    if (text.starts_with("Quavel running") && verbose() &&
        previewPlanes(std::filesystem::current_path(), vx_->set, vx_->job.JNAME, nullptr) >
            fuzz::kVerbosePlanes) {
      throw PassOver{};
    }
    ConsoleKit::WStatusBarText(part, text);
  }
  using ConsoleKit::WSelectFile;
  bool WSelectFile(std::string_view filter, int flags, std::string& path,
                   std::string_view title) override {
    const std::filesystem::path folder = std::filesystem::current_path();
    const bool chosen = ConsoleKit::WSelectFile(filter, flags, path, title);
    if (chosen && !fuzz::sliceFileWithinReach(path)) throw PassOver{};
    if (chosen && title == kP4pTitle && verbose()) checkP4pPlanes(folder, path);
    return chosen;
  }

 private:
  bool verbose() const { return vx_ != nullptr && vx_->set.IRSET(shell::irs::Verbose) == 1; }

  // "Calc. &P4p Xtal" writes the face file of the P4P file chosen and runs
  // the shape in the job folder (`folder`) when it holds six faces or more.
  void checkP4pPlanes(const std::filesystem::path& folder, const std::string& p4p) {
    // The command opens the path from the job folder.
    std::ifstream in(folder / p4p, std::ios::binary);
    std::ostringstream faces;
    try {
      long cellLine = 0;
      if (!in || !shell::readP4pCell(in, p4p, 0, &cellLine)) return;
      const shell::FaceFileResult made = shell::writeFaceFile(in, p4p, faces, cellLine);
      if (made.refused || made.NFACE < 6) return;
    } catch (const textio::FileError&) {
      return;
    }
    const std::string faceFile = faces.str();
    if (previewPlanes(folder, vx_->set, vx_->job.JNAME, &faceFile) > fuzz::kVerbosePlanes) {
      throw PassOver{};
    }
  }

  bool blocks_;
  const shell::Vorfax* vx_ = nullptr;
  const std::string& kestRun_;
  const std::string& kestList_;
  int current_ = 0;
};

// The digit of the instance file: the first digit of argument 2, else the
// one vorfax takes without a job argument.
char instanceDigit(const std::string& arg) {
  for (char c : arg) {
    if (c >= '0' && c <= '9') return c;
  }
  return shell::kDefaultInstanceDigit;
}

}  // namespace

// Mutations keep the parts apart, and every other one goes to the console
// lines, where the commands and their dialog values are.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  return fuzz::mutateOnePart(data, size, maxSize, seed, kParts, Console);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto p = fuzz::parts(fuzz::text(data, size), kParts);
  if (p[Console].find('/') != std::string::npos || p[Console].find("..") != std::string::npos ||
      p[InstanceLine].find("..") != std::string::npos) {
    return 0;
  }
  const unsigned choice = p[Launcher].empty() ? 0u : static_cast<unsigned char>(p[Launcher][0]);
  const std::string digitArg = p[Launcher].empty() ? "" : p[Launcher].substr(1);
  const std::string job = (choice & 1u) ? "aspirin_QEV" : "aspirin";

  const std::filesystem::path exe = fuzz::scratch() / "exe";
  const std::filesystem::path jobFolder = fuzz::scratch() / "job";
  std::vector<std::pair<std::string, std::string>> files = {
      {"exe/pelvan/dir" + std::string(1, instanceDigit(digitArg)) + ".def",
       jobFolder.string() + p[InstanceLine]},
      {"job/.keep", ""}};
  const std::pair<Part, std::string> named[] = {
      {AtomTypes, "exe/htypcon.dat"}, {SpaceGroups, "exe/SPG_A.LST"},
      {Structure, "job/" + job + ".INS"}, {P4p, "job/" + job + ".p4p"},
      {Faces, "job/haten.dat"}, {Slice, "job/slice.ins"},
      {Charges, "job/ru_aty.lst"}, {HBonds, "job/" + job + "_hb.lst"},
      {Symmetry, "job/HABSYM.LST"}, {BlockA, "job/block_a.ins"}, {BlockB, "job/block_b.ins"},
      {BlockC, "job/block_c.ins"}};
  for (const auto& [part, name] : named) {
    if (!p[part].empty()) files.emplace_back(name, p[part]);
  }
  const fuzz::EarlierRun earlier =
      fuzz::earlierRun("job", kit::fileset::kJournalName, p[Journal], p[Leftovers]);
  if (!earlier.withinScratch) return 0;
  files.insert(files.end(), earlier.files.begin(), earlier.files.end());
  bool blocks = false;
  for (const Part block : {BlockA, BlockB, BlockC}) {
    if (p[block].empty()) continue;
    if (!fuzz::smallBlock(p[block], fuzz::kLargestBlockEdge + kCellTolerance)) return 0;
    blocks = true;
  }
  fuzz::lay(files);
  static const bool home = [&] {
    ::setenv("VORFAX_HOME", exe.c_str(), 1);
    return true;
  }();
  (void)home;

  std::vector<std::string> args = {(exe / "vorfax").string()};
  if ((choice & 2u) == 0) {
    args.push_back(job);
    args.push_back(digitArg);
  }
  std::istringstream in(p[Console]);
  std::ostringstream out;
  SessionKit kit(in, out, args, blocks, p[KestRun], p[KestList]);
  shell::Vorfax vx(kit);
  kit.watch(vx);
  const fuzz::InFolder inJob(jobFolder);
  try {
    const int status = shell::VORFAX(vx);
    if (status != 0 && status != 1) __builtin_trap();
  } catch (const textio::FileError& e) {
    shell::fatalFileError(vx, e);
  } catch (const PassOver&) {
  }
  // For writing seeds: VORFAX_FUZZ_ECHO=1 shows the window's lines.
  if (std::getenv("VORFAX_FUZZ_ECHO") != nullptr) std::fputs(out.str().c_str(), stderr);
  return 0;
}
