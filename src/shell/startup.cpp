#include "shell/startup.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/elements.h"
#include "kit/end_signals.h"
#include "kit/kit.h"
#include "kit/file_set.h"
#include "kit/os_services.h"
#include "shell/atom_types.h"
#include "shell/event_loop.h"
#include "context/file_select.h"
#include "context/file_units.h"
#include "shell/instance_file.h"
#include "shell/job_name.h"
#include "shape/quavel.h"
#include "shell/morphology_input.h"
#include "context/services.h"
#include "shell/structure_file.h"
#include "pending_file.h"

namespace shell {

const char* const kWindowTitle =
    "Vorfax  Crystal Morphology Prediction, the Vorfax authors Ver. 5.1.2";

namespace {

// What the main routine itself holds between start-up and exit.
struct Run {
  bool withJobArgument = false;
  char CIOSCR = kDefaultInstanceDigit;  // launcher digit
  int ISPGR = 0;                        // space-group number, 0 until read
  Cell cell{};                          // the structure cell
  long cellLine = 0;                    // the number of its line in <job>.INS
  std::string jobFolder;                // the job folder as named (status-bar part 4)
  bool refused = false;                 // the start ended before the menu (refuseStart)
  kit::os::FolderLock folderLock;       // held from the start-up to the end of the run
};

// Files of the job folder deleted by the exit steps: the copies of the
// installation's programs and data files, and the scratch files.
constexpr const char* kInstallationCopies[] = {"kest",       "pliron",      "slabcomposer",
                                               "l_j_17.dat", "l_j_103.dat", "htypcon.dat"};
constexpr const char* kScratchFiles[] = {"pliron.inp", "pli_face.lst", "dummy.dat", "youngs.dat"};

// Files of the job folder that the start and the commands write through a
// temporary besides the copies and scratch files above (Quavel's own are
// shape::quavelFiles).
std::vector<std::string> writtenAside(const std::string& job) {
  return {"HABSYM.LST", job + ".INS", "habit.inp", "ru_aty.lst", job + "_hb.lst"};
}

// The main window and what is set up before the job is known: the
// settings at their start values, the element table, the platform code,
// whether habit.inp lies in the folder vorfax was started from, the
// window's units, text alignment and greys, and the five status-bar parts.
void openMainWindow(Vorfax& vx) {
  vx.kit.WindowOpen(kWindowTitle, kMainMenu);
  vx.set.reset();
  crystal::SETRAD(vx.elements);
  vx.set.IRSET(irs::Platform) = vx.kit.IOsSystemItem(kit::SystemPlatform);
  if (CKHABINP() == 1) vx.set.RSET(rss::HabitInpAtStart) = 1.0f;
  vx.kit.IGrUnits(0.0f, 0.0f, 14.0f, 10.5f);
  vx.kit.IGrTextJustify('L');
  for (int i = 0; i < 16; ++i) {
    const int grey = 131 + 5 * i;
    vx.kit.IGrColourDefine(240 + i, grey, grey, grey);
  }
  vx.kit.WStatusBarSplit({900, 2000, 1300, 3500, 1200});
  statusText(vx, part::Label, "Jobname");
  statusText(vx, part::Message, " ");
}

void showSplash(Vorfax& vx) {
  vx.kit.WDialogLoad(kSplashDialog);
  vx.kit.WDialogSelect(kSplashDialog);
  vx.kit.WDialogShow(kit::ShowMode::Modeless);
  vx.kit.IOsPause(100);
  vx.kit.WDialogUnload();
  vx.kit.WindowErase();
}

void refuseJobName(Vorfax& vx, const std::string& name) {
  messageBox(vx, joinLines({"Job name not usable: " + shownJobName(name),
                            "A job name has 1 to 50 characters, no blanks, no / * or ?,",
                            "no control characters (line break, tab),",
                            "does not start with - and is not . or .."}));
}

// Argument 2, the launcher instance: an integer, which must be one digit.
// Not an integer is a fatal error; outside 0-9 is refused with a message.
std::optional<char> launcherDigit(Vorfax& vx) {
  const std::string arg = vx.kit.IOsCommandArg(2);
  int IOSCR = 0;
  if (textio::readFree(arg, {&IOSCR}) != textio::ReadStatus::Ok) {
    throw textio::FileError("launcher instance is not an integer: '" + arg + "'",
                            "command line argument 2", unit::Arguments);
  }
  if (IOSCR < 0 || IOSCR > 9) {
    messageBox(vx, "Launcher instance must be one digit 0-9, not " + arg);
    return std::nullopt;
  }
  return static_cast<char>('0' + IOSCR);
}

// Makes the job folder current. false: it cannot be entered; the current
// folder is unchanged.
bool enterJobFolder(Vorfax& vx, Run& run, const std::string& folder) {
  if (!vx.kit.IOsDirChange(folder)) return false;
  run.jobFolder = folder;
  return true;
}

void setJobName(Vorfax& vx, const std::string& name) {
  vx.job.JNAME = name;
  vx.job.NJ = static_cast<int>(name.size());
}

// A start by the launcher: the job name and the launcher digit from the
// command line, the splash dialog, and the job folder that the digit's
// instance file names made current. false: refused (message shown).
bool takeJobArgument(Vorfax& vx, Run& run, const std::string& name) {
  if (!isValidJobName(name)) {
    refuseJobName(vx, name);
    return false;
  }
  std::optional<char> digit = launcherDigit(vx);
  if (!digit) return false;
  run.CIOSCR = *digit;
  showSplash(vx);
  setJobName(vx, name);
  const std::filesystem::path instance = instanceFilePath(vx.job.DRIVE, run.CIOSCR);
  const std::string folder = readInstanceFile(instance);
  // Without its folder the job cannot start: nothing may land in the folder
  // vorfax was started from.
  if (!enterJobFolder(vx, run, folder)) {
    messageBox(vx,
               joinLines({"Job folder not usable: " + folder, "named in " + instance.string()}));
    return false;
  }
  return true;
}

// A start without a job argument: the user chooses the job file and its
// folder becomes current. false: cancelled or refused. The instance file records
// the folder once the run holds it (recordChosenFolder).
bool chooseJob(Vorfax& vx, Run& run) {
  const std::filesystem::path instance = instanceFilePath(vx.job.DRIVE, run.CIOSCR);
  vx.kit.IOsDirChange(readInstanceFile(instance));  // the dialog opens in the last folder
  showSplash(vx);
  std::string stem, DLINE;
  int flag = 1;
  FWSELECT(vx, "Find Jobname and Directory", stem, flag, DLINE);
  if (flag == kSelectCancelled) return false;
  if (!isValidJobName(stem)) {
    refuseJobName(vx, stem);
    return false;
  }
  setJobName(vx, stem);
  return enterJobFolder(vx, run, DLINE);
}

void recordChosenFolder(const Vorfax& vx, const Run& run) {
  writeInstanceFile(instanceFilePath(vx.job.DRIVE, run.CIOSCR), run.jobFolder);
}

// The first name of HABSYM_user.LST, HABSYM_user2.LST, ... that no file of
// the job folder bears in any case.
std::string freeKeptSymmetryName() {
  for (int n = 1;; ++n) {
    const std::string name = "HABSYM_user" + (n == 1 ? std::string() : std::to_string(n)) + ".LST";
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(textio::files::resolve(name), ec)))
      return name;
  }
}

// A job with a P4P file gets the identity symmetry file. A HABSYM.LST that
// holds anything else was written by the user: once the identity is
// written whole, the user's file is kept under a name of its own before
// the identity replaces it (or, when it cannot be moved, it is left as it
// is). Returns what the box said, for the run log; empty when nothing was
// kept.
std::string writeP4pSymmetry(Vorfax& vx) {
  std::ostringstream identity;
  writeIdentitySymmetry(identity);
  textio::PendingFile out("HABSYM.LST", unit::Habsym);
  out.out() << identity.str();
  out.finishWriting();
  const std::filesystem::path present = textio::files::resolve("HABSYM.LST");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(present, ec)) {
    out.commit();
    return {};
  }
  std::ifstream in(present, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad() || text == identity.str()) {
    out.commit();
    return {};
  }
  const std::string kept = freeKeptSymmetryName();
  const std::string file = present.filename().string();
  const std::string use =
      "A job with " + vx.job.JNAME + ".p4p uses the identity HABSYM.LST that Vorfax writes";
  std::filesystem::rename(present, kept, ec);
  if (ec) {
    out.discard();
    const std::string note =
        file + " is not the identity: left as it is, not replaced (" + ec.message() + ")";
    messageBox(vx, joinLines({note, use}));
    return note;
  }
  out.commit();
  const std::string note = file + " is not the identity: kept as " + kept;
  messageBox(vx, joinLines({note, use,
                            "To use yours, rename " + kept +
                                " to HABSYM2.LST and tick Use HABSYM2.LST in Setup"}));
  return note;
}

// The job kind (a molecule job ends in _QEV), the search for <job>.p4p of
// a plain job, and the identity HABSYM.LST that a P4P job gets. Returns the
// note on a kept symmetry file, for the run log.
std::string classifyJob(Vorfax& vx) {
  Settings& s = vx.set;
  const bool plain = !isMoleculeJob(vx.job.JNAME);
  s.IRSET(irs::PlainJob) = plain ? 1 : 0;
  if (!plain) return {};
  const bool p4p = isPresent(vx, vx.job.JNAME + ".p4p");
  s.IRSET(irs::HasP4p) = p4p ? 1 : 0;
  s.IRSET(irs::HasP4pToo) = p4p ? 1 : 0;
  if (!p4p) s.IRSET(irs::NoP4p) = 1;
  if (p4p) return writeP4pSymmetry(vx);
  return {};
}

// The run log, replacing the log of the run before, and its header line.
void openRunLog(Vorfax& vx) {
  vx.log.create();
  std::string name = vx.job.JNAME;
  name.resize(JobIdentity::kMaxName, ' ');
  vx.log.line(" Vorfax run for " + name);
}

// A start in a job folder that cannot be locked: a second vorfax there
// would go unguarded too and take this one's files for leftovers. The box
// names the cause and the cure and the run log gets the same lines; no
// other file of the folder is touched. A run log that cannot be written
// either leaves the box to say it.
void refuseUnlockedFolder(Vorfax& vx, const Run& run) {
  const std::string lines[] = {
      "Job folder cannot be locked against a second Vorfax: " + run.jobFolder,
      run.folderLock.problem(),
      "Make it a plain file Vorfax can open, or remove it (Vorfax makes one), in a folder "
      "Vorfax can write, then start the job again"};
  messageBox(vx, joinLines({lines[0], lines[1], lines[2]}));
  try {
    openRunLog(vx);
    for (const std::string& line : lines) vx.log.free(line);
    vx.log.close();
  } catch (const textio::FileError&) {
    vx.log.abandon();
  }
}

// The job folder (the current folder) for this run alone: another vorfax
// that holds it refuses this start before anything is written, and so does
// a folder where no lock can be had (its lock file a folder, a link or
// unreadable, a read-only folder without one).
bool holdJobFolder(Vorfax& vx, Run& run) {
  switch (run.folderLock.acquire()) {
    case kit::os::FolderLock::Result::Held:
      return true;
    case kit::os::FolderLock::Result::InUse:
      messageBox(vx, joinLines({"Job folder in use by another Vorfax: " + run.jobFolder,
                                "Close that Vorfax first, or choose another folder"}));
      return false;
    case kit::os::FolderLock::Result::Unavailable:
      break;
  }
  refuseUnlockedFolder(vx, run);
  return false;
}

// The box of a structure file without its space group.
std::string addSpaceGroupText(const Vorfax& vx) {
  return "Add SG to .INS: a line REM SG <number> after the CELL line of " + vx.job.JNAME +
         ".INS";
}

// Runs a read of the start-up. A file error it throws stays fatal, as
// everywhere; like the cause of a refused start, the box's lines go into
// the run log first (control characters of a quoted line as '?'). A log that
// cannot take them does not hide the error itself.
template <typename Read> auto loggingFileErrors(Vorfax& vx, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const textio::FileError& e) {
    try {
      for (const std::string& line : fileErrorLines(e)) vx.log.free(textio::fmt::printable(line));
    } catch (const textio::FileError&) {
    }
    throw;
  }
}

// A start that cannot go on once the run log is open: the box names the
// cause (and the cure), the run log gets the same lines, and the exit steps
// follow without the launcher, ending vorfax with status 1.
void refuseStart(Vorfax& vx, Run& run, std::initializer_list<std::string_view> lines) {
  logAndShowLines(vx, lines);
  run.refused = true;
}

// Whether an entry of that name (any case), file or folder, is in the job
// folder: what is there but cannot be read is reported as such, not as
// missing.
bool entryPresent(std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(textio::files::resolve(name), ec);
}

// The installation's atom-type table copied into the job folder. A table
// that is there but is a folder or cannot be read, and a copy that cannot
// be written (a read-only folder, a full disk), are fatal file errors that
// name the file, its folder and the reason; the log says the same. A table
// missing from the installation leaves the start to look for a copy in the
// job folder.
void copyAtomTypeTable(Vorfax& vx, const Run& run) {
  const std::filesystem::path table = textio::files::resolve(installPath(vx, "htypcon.dat"));
  std::error_code ec;
  if (!std::filesystem::exists(table, ec)) return;
  // A folder or a table that cannot be opened is named by the open.
  textio::files::openRead(table.string(), unit::AtomTypes);
  try {
    kit::os::copyFileOrFail(table.string(), "htypcon.dat");
  } catch (const textio::FileError& e) {
    vx.log.free("htypcon.dat not copied into the job folder", run.jobFolder + ":", e.error());
    const std::filesystem::path copy = std::filesystem::path(run.jobFolder) / "htypcon.dat";
    throw textio::FileError(e.error(), copy.string(), unit::AtomTypes);
  }
}

// The atom-type table. false: the start is refused.
bool loadAtomTypes(Vorfax& vx, Run& run) {
  copyAtomTypeTable(vx, run);
  if (!entryPresent("htypcon.dat")) {
    refuseStart(vx, run,
                {"htypcon.dat not found in the installation folder " + vx.job.DRIVE.string() +
                 ": the start ends here"});
    return false;
  }
  const bool ended = loggingFileErrors(vx, [&vx] {
    std::ifstream in = textio::files::openRead("htypcon.dat", unit::AtomTypes);
    return readAtomTypeTable(in, "htypcon.dat", vx.pairs, vx.log,
                             [&vx](const std::string& line) { SOUT(vx, line, 1); });
  });
  if (!ended) {
    refuseStart(vx, run, {"htypcon.dat ends without an END line: the start ends here"});
    return false;
  }
  vx.set.IRSET(irs::PairCount) = vx.pairs.count;
  return true;
}

// The dummy structure file of a plain job that has only its P4P file,
// from the P4P cell.
// false: the P4P file has no "CELL" line, or a cell the dummy file cannot
// hold; nothing is written and the start is refused.
bool writeDummyFromP4p(Vorfax& vx, Run& run, const std::string& insName) {
  const std::string p4pName = vx.job.JNAME + ".p4p";
  std::optional<Cell> cell;
  long cellLine = 0;
  {
    std::ifstream in = textio::files::openRead(p4pName, unit::P4p);
    cell = readP4pCell(in, p4pName, unit::P4p, &cellLine);
  }
  if (!cell) {
    refuseStart(vx, run, {"No CELL line in " + p4pName, "No dummy INS file written"});
    return false;
  }
  // A value too wide for its field would be asterisks, which the next
  // start could not read.
  if (!dummyStructureHolds(*cell)) {
    refuseStart(vx, run,
                {p4pName + " line " + std::to_string(cellLine) +
                     ": a cell value too large for the CELL line of " + insName,
                 "No dummy INS file written"});
    return false;
  }
  // Written aside: a cut file would be taken for the structure at the next
  // start.
  textio::PendingFile out(insName, unit::Structure);
  writeDummyStructure(out.out(), *cell);
  out.commit();
  return true;
}

// Whether the job folder holds the job: its structure file, or for a
// plain job a P4P file to write one from. A job without either, most often
// a mistyped job name, is refused before anything is written in the
// folder: the run log and the files of the real job stay as they are, and
// no lock file is left. The box names the file the user meant and where it
// was looked for. A structure file that is there but is a folder or cannot
// be read is a fatal file error, likewise before anything is written.
bool jobPresent(Vorfax& vx, const Run& run) {
  const std::string insName = vx.job.JNAME + ".INS";
  if (entryPresent(insName)) {
    // A folder or a file that cannot be opened is named by the open.
    textio::files::openRead(insName, unit::Structure);
    return true;
  }
  if (isMoleculeJob(vx.job.JNAME)) {
    messageBox(vx, joinLines({"INS file not found: " + insName, "in " + run.jobFolder,
                              "Check the job name"}));
    return false;
  }
  const std::string p4pName = vx.job.JNAME + ".p4p";
  if (textio::files::exists(p4pName)) return true;
  messageBox(vx, joinLines({"INS file not found: " + insName,
                            "nor " + p4pName + " in " + run.jobFolder, "Check the job name"}));
  return false;
}

// The structure file, written first from the P4P cell when only the P4P
// file is there, then its cell and space group. false: the start is
// refused. A dummy file has no space group: its start asks for one.
bool readStructure(Vorfax& vx, Run& run) {
  const std::string insName = vx.job.JNAME + ".INS";
  if (textio::files::exists(insName)) {
    vx.set.IRSET(irs::InsExisted) = 1;
  } else if (!writeDummyFromP4p(vx, run, insName)) {
    return false;
  }
  std::ifstream in = textio::files::openRead(insName, unit::Structure);
  const StructureHeader h = readStructureHeader(in, insName);
  if (!h.cellFound) {
    refuseStart(vx, run,
                {"No CELL line in " + insName,
                 "Add a line CELL <wavelength> a b c alpha beta gamma before its atoms"});
    return false;
  }
  if (!h.spaceGroupFound) {
    refuseStart(vx, run, {addSpaceGroupText(vx)});
    return false;
  }
  run.cell = h.cell;
  run.cellLine = h.cellLine;
  run.ISPGR = h.ISPGR;
  vx.spaceGroupLine = {h.spaceGroupLine, h.ISPGR};
  vx.set.RSET(rss::SpaceGroup) = static_cast<float>(h.ISPGR);
  return true;
}

// A REM SG number that names no space group (other than 0, for which the
// exit steps ask for the group): the start goes on, since only kest's BFDH
// list needs the group, but the box and the run log say that kest makes
// none and where to mend it.
void noteGroupNumberOutOfRange(Vorfax& vx) {
  const Vorfax::SpaceGroupLine& g = vx.spaceGroupLine;
  if (g.number == 0 || !g.namesNoGroup()) return;
  logAndShowLines(vx, {g.where(vx.job.JNAME) + " names no space group (1 to 230)",
                       "kest makes no BFDH list for it; the other commands work. Mend the "
                       "REM SG line and start the job again for a BFDH crystal"});
}

// Whether the job folder (the current folder) is the installation folder,
// compared as the folders they resolve to.
bool isInstallationFolder(const Vorfax& vx) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(".", vx.job.DRIVE, ec);
  return same && !ec;
}

// Whether the job folder (the current folder) still exists: it may have
// been deleted while vorfax waited for a command.
bool jobFolderPresent() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return !ec && !here.empty();
}

// The files of the job folder (the current folder) that the exit deletes,
// in the order it deletes them. A job kept in the installation folder itself
// keeps the installation's programs and data: those "copies" are the
// originals.
std::vector<std::string> exitDeletes(const Vorfax& vx) {
  std::vector<std::string> names;
  if (!isInstallationFolder(vx))
    names.assign(std::begin(kInstallationCopies), std::end(kInstallationCopies));
  names.insert(names.end(), std::begin(kScratchFiles), std::end(kScratchFiles));
  return names;
}

// The program that writes the packed cell and the structure file of a job
// from a CIF, as its journal names it.
constexpr std::string_view kPackCellProgram = "pack_cell.py";

// A pack_cell.py run cut short among its renames leaves its journal: the
// packed cell and the structure file may then be of two different runs, and
// only pack_cell.py puts the earlier pair back. The start says so and goes
// on; the journal stays for pack_cell.py.
void namePackedCellCutShort(Vorfax& vx) {
  if (kit::fileset::unfinishedCommit(".") != kPackCellProgram) return;
  logAndShowLines(vx, {"pack_cell.py stopped while it replaced p1p.ins and the structure "
                       "file: they may be of two different runs",
                       "Run pack_cell.py again on the job folder: it puts the earlier files "
                       "back, or packs the cell anew"});
}

// What earlier runs of vorfax and of the programs it starts (kest, the
// viewer) left in the job folder when they were killed: a commit of
// Quavel's files cut short is undone, and the temporaries of every file
// they write are removed. The folder is this run's (its lock is held);
// the leftovers of slabcomposer and of Analyse Faces are theirs to take,
// and those of pack_cell.py are named.
void removeEarlierLeftovers(Vorfax& vx) {
  namePackedCellCutShort(vx);
  shape::recoverEarlierCrystal(vx, vx.job.JNAME);
  std::vector<std::string> names = writtenAside(vx.job.JNAME);
  names.insert(names.end(), std::begin(kInstallationCopies), std::end(kInstallationCopies));
  names.insert(names.end(), std::begin(kScratchFiles), std::end(kScratchFiles));
  kit::fileset::removeTemporaries(".", std::vector<std::string_view>(names.begin(), names.end()));
}

// From the moment the job folder is current, a signal ends the run by
// deleting what the exit deletes (in a folder that cannot be listed the
// exit deletes nothing either).
void prepareSignalExit(const Vorfax& vx) {
  kit::endsignals::setScratchFiles(".", exitDeletes(vx));
}

// Exit steps: the last message, the log closed, the copied programs and
// scratch files deleted, and the launcher started in place of vorfax. A
// refused start has said why already; it ends with status 1 and starts no
// launcher.
int exitSteps(Vorfax& vx, const Run& run) {
  if (!run.refused && run.ISPGR == 0) messageBox(vx, addSpaceGroupText(vx));
  vx.log.close();
  if (jobFolderPresent()) {
    for (const std::string& name : exitDeletes(vx)) vx.kit.IOsDeleteFile(name);
  } else {
    // Nothing is left to delete, and the run log went with the folder.
    messageBox(vx, "Job folder is gone: " + run.jobFolder);
  }
  if (run.refused) return 1;
  if (run.withJobArgument) {
    vx.kit.IOsExecute({installPath(vx, "Zelkor"), vx.job.JNAME, std::string(1, run.CIOSCR)});
  }
  return 0;
}

}  // namespace

std::string usageText(const std::filesystem::path& installFolder) {
  return "usage: vorfax JOB DIGIT\n"
         "  JOB    the job name: JOB.INS (or JOB.p4p) in the job folder; a name ending\n"
         "         in _QEV is a molecule job\n"
         "  DIGIT  the launcher instance 0-9: the job folder is the one line of the\n"
         "         instance file pelvan/dir<DIGIT>.def in the installation folder\n"
         "  The installation folder is $VORFAX_HOME when set, else the folder of the\n"
         "  vorfax program; here: " +
         installFolder.string() +
         "\n"
         "  Without arguments vorfax asks for the job file, in the folder named by\n"
         "  pelvan/dir1.def.\n";
}

int CKHABINP() { return textio::files::exists("habit.inp") ? 1 : 0; }

int VORFAX(Vorfax& vx) {
  Run run;
  openMainWindow(vx);
  vx.job.DRIVE = kit::installFolder();
  // A job argument given empty is a job name that is refused, not a start
  // without one.
  run.withJobArgument = vx.kit.IOsArgNum() >= 1;
  if (run.withJobArgument) {
    if (!takeJobArgument(vx, run, vx.kit.IOsCommandArg(1))) return 1;
  } else if (!chooseJob(vx, run)) {
    return 0;
  }
  if (!jobPresent(vx, run) || !holdJobFolder(vx, run)) return 1;
  prepareSignalExit(vx);
  if (!run.withJobArgument) recordChosenFolder(vx, run);
  const std::string symmetryNote = classifyJob(vx);
  statusText(vx, part::Job, vx.job.JNAME);
  statusText(vx, part::Progress, run.jobFolder);
  openRunLog(vx);
  if (!symmetryNote.empty()) vx.log.free(symmetryNote);
  removeEarlierLeftovers(vx);
  if (!loadAtomTypes(vx, run) ||
      !loggingFileErrors(vx, [&vx, &run] { return readStructure(vx, run); })) {
    return exitSteps(vx, run);
  }

  crystal::Mat3 CELLMAT{};
  if (!crystal::MATL(run.cell, CELLMAT, vx.ort.RECMAT)) {
    refuseStart(vx, run, {"CELL of " + vx.job.JNAME + ".INS is not a valid unit cell"});
    return exitSteps(vx, run);
  }
  // A cell that PLIRON.INP cannot carry would reach kest as asterisks.
  if (const std::optional<std::string> why = morphologyCellMisfit(run.cell)) {
    const std::string where = vx.job.JNAME + ".INS line " + std::to_string(run.cellLine) + ":";
    refuseStart(vx, run, {where + " " + *why, "Mend the CELL line and start the job again"});
    return exitSteps(vx, run);
  }
  noteGroupNumberOutOfRange(vx);
  RPLIRON(vx, run.cell, run.ISPGR);
  SPARE(vx, run.cell, run.CIOSCR);
  return exitSteps(vx, run);
}

void fatalFileError(Vorfax& vx, const textio::FileError& e) {
  const std::vector<std::string> lines = fileErrorLines(e);
  messageBox(vx,
             lines.size() == 3 ? joinLines({lines[0], lines[1], lines[2]})
                               : joinLines({lines[0], lines[1]}),
             kit::BoxIcon::Stop);
  vx.log.abandon();
  // The scratch files go as the exit steps and the ending signals take them.
  kit::endsignals::removeScratchFiles();
}

}  // namespace shell
