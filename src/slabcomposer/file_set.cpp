#include "file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "crystal/block_exchange.h"
#include "end_signals.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace slabcomposer {

namespace {

constexpr std::string_view kJournal = crystal::kUnfinishedBlocksMark;
// First line of the journal; then three fields a file, each ended by a NUL
// (no path holds one): the file, its temporary, its backup (empty: none),
// each by its name within the folder or by its whole path (journalText).
constexpr std::string_view kJournalHeader = "slabcomposer commit\n";
constexpr std::string_view kBackupEnd = ".earlier";

// One file of a commit.
struct Move {
  fs::path target;
  fs::path temp;
  fs::path backup;  // empty when there was no earlier file
};

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

fs::path backupOf(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + std::string(kBackupEnd));
}

using textio::files::sameIgnoringCase;

// Whether `leaf` names the backup of a file named `name` (in any case).
bool isBackupOf(std::string_view leaf, std::string_view name) {
  return sameIgnoringCase(leaf, "." + std::string(name) + std::string(kBackupEnd));
}

// A file that could not be put in place or back, and why.
struct Failure {
  std::string file;
  std::error_code error;
};

std::error_code lastError() { return {errno, std::generic_category()}; }

// Removes `p`; a file already gone is no failure.
std::error_code removeFile(const fs::path& p) {
  return ::unlink(p.c_str()) == 0 || errno == ENOENT ? std::error_code() : lastError();
}

// Puts the earlier files back, last file first, from what each has reached:
// a backup present holds the earlier file (the file itself is then the new
// one or missing); with no earlier file, a temporary gone means the new file
// stands in its place. Temporaries left are removed. Returns the first
// failure; undoing again later goes on from there.
std::optional<Failure> undo(const std::vector<Move>& moves, const Rename& rename) {
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    std::error_code ec;
    if (!m->backup.empty()) {
      if (present(m->backup)) ec = rename(m->backup, m->target);
    } else if (!present(m->temp) && present(m->target)) {
      ec = removeFile(m->target);
    }
    if (!ec) ec = removeFile(m->temp);
    if (ec) return Failure{m->target.filename().string(), ec};
  }
  return std::nullopt;
}

// A file of the job folder `folder` goes into the journal by its name alone,
// so that the journal still holds for the folder moved or copied after a
// kill; a file elsewhere (reached through a link) by its whole path.
std::string journalText(const std::vector<Move>& moves, const fs::path& folder) {
  std::string text(kJournalHeader);
  for (const Move& m : moves)
    for (const fs::path* p : {&m.target, &m.temp, &m.backup}) {
      std::error_code ec;
      const bool inFolder = !p->empty() && fs::equivalent(p->parent_path(), folder, ec);
      text += inFolder ? p->filename().string() : p->string();
      text += '\0';
    }
  return text;
}

// Whether `m`, as the journal gives it, is a move that a commit makes: the
// temporary and the backup are the file's own, beside it, and a file that
// had no earlier version (the one file the undo removes) is one of `names`
// in the folder.
bool isCommitMove(const Move& m, const std::vector<std::string_view>& names) {
  if (m.target.filename().empty() || m.temp.parent_path() != m.target.parent_path() ||
      !textio::pending::isTemporaryOf(m.temp.filename().string(), m.target.filename().string()))
    return false;
  if (!m.backup.empty()) return m.backup == backupOf(m.target);
  return m.target.parent_path().empty() &&
         std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return sameIgnoringCase(m.target.string(), name); });
}

// The moves of the journal `path` of a commit of the files `names`; throws
// textio::FileError naming it when it cannot be read, is cut short or holds
// what no commit writes.
std::vector<Move> readJournal(const fs::path& path, const std::vector<std::string_view>& names) {
  // slabcomposer writes its journal whole under a temporary name, so one it
  // cannot follow was left by something else: the user decides.
  const std::string cure = " (check the files it names, then remove it)";
  const std::string foreign = "Not a journal of slabcomposer" + cure;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw textio::FileError("Cannot read the journal of an earlier run", path.string(), 0);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (text.compare(0, kJournalHeader.size(), kJournalHeader) != 0)
    throw textio::FileError(foreign, path.string(), 0);
  std::vector<fs::path> fields;
  std::size_t at = kJournalHeader.size();
  for (std::size_t end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    fields.emplace_back(text.substr(at, end - at));
  if (at != text.size() || fields.size() % 3 != 0)
    throw textio::FileError("The journal of an earlier run is cut short" + cure, path.string(), 0);
  // A name alone is a file of the folder that holds the journal.
  const auto inFolder = [&](const fs::path& p) { return p.empty() ? p : path.parent_path() / p; };
  std::vector<Move> moves;
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    const Move m{fields[i], fields[i + 1], fields[i + 2]};
    if (!isCommitMove(m, names))
      throw textio::FileError(foreign, path.string(), 0);
    moves.push_back({inFolder(m.target), inFolder(m.temp), inFolder(m.backup)});
  }
  return moves;
}

// Undoes the commit of `moves` and removes the journal; throws when the
// earlier files cannot all be put back. `cause` tells why the commit is
// undone, for the message.
void undoCommit(const std::vector<Move>& moves, const fs::path& journal, const Rename& rename,
                const std::string& cause, const std::string& file) {
  std::optional<Failure> failed = undo(moves, rename);
  if (!failed) {
    if (const std::error_code ec = removeFile(journal)) failed = Failure{journal.string(), ec};
  }
  if (failed)
    throw textio::FileError(cause + "Cannot put the earlier file back (" +
                                failed->error.message() +
                                "), so old and new files may stand side by side until "
                                "slabcomposer runs again",
                            failed->file, 0);
  if (!cause.empty()) throw textio::FileError(cause + "the earlier files stay", file, 0);
}

}  // namespace

FolderLock::FolderLock(const fs::path& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) busy_ = errno == EWOULDBLOCK;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code systemRename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

void FileSet::add(std::string_view name, std::string text) {
  auto file = std::make_unique<textio::PendingFile>(name, 0, dir_);
  file->out().write(text.data(), static_cast<std::streamsize>(text.size()));
  file->finishWriting();
  entries_.push_back({std::string(name), std::move(text), std::move(file)});
}

const std::string& FileSet::text(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.text;
  throw textio::FileError("not written in this run", std::string(name), 0);
}

void FileSet::commit() {
  // A signal that comes now takes effect once every file is in place.
  kit::endsignals::SignalsHeld held;
  std::vector<Move> moves;
  std::vector<const Entry*> moved;
  for (Entry& e : entries_) {
    e.file->finishWriting();
    // A device or pipe is written as it is: nothing to put in place.
    if (e.file->temporary().empty()) continue;
    const fs::path& target = e.file->target();
    // A backup left by an earlier run must not pass for this one's.
    if (const std::error_code ec = removeFile(backupOf(target)))
      throw textio::FileError("Cannot remove the earlier backup (" + ec.message() + ")",
                              backupOf(target).string(), 0);
    moves.push_back({target, e.file->temporary(), present(target) ? backupOf(target) : fs::path()});
    moved.push_back(&e);
  }
  if (moves.empty()) return;

  textio::PendingFile journalFile(kJournal, 0, dir_);
  const std::string text = journalText(moves, journalFile.target().parent_path());
  journalFile.out().write(text.data(), static_cast<std::streamsize>(text.size()));
  journalFile.commit();
  const fs::path journal = journalFile.target();

  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    std::error_code ec;
    if (!m.backup.empty()) ec = rename_(m.target, m.backup);
    if (!ec) ec = rename_(m.temp, m.target);
    if (ec)
      undoCommit(moves, journal, rename_, "Cannot put the new file in place (" + ec.message() + "); ",
                 moved[i]->name);
  }
  for (const Entry* e : moved) e->file->release();
  if (const std::error_code ec = removeFile(journal))
    undoCommit(moves, journal, rename_, "Cannot remove the journal (" + ec.message() + "); ",
               std::string(kJournal));
  // The new set stands; a backup left here is removed by the next run.
  for (const Move& m : moves)
    if (!m.backup.empty()) removeFile(m.backup);
}

bool recoverEarlierRun(const fs::path& dir, const std::vector<std::string_view>& names,
                       const Rename& rename) {
  kit::endsignals::SignalsHeld held;
  const fs::path journal = textio::files::resolve(kJournal, dir);
  const bool interrupted = present(journal);
  if (interrupted) undoCommit(readJournal(journal, names), journal, rename, "", "");

  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string leaf = it->path().filename().string();
    std::error_code statusError;
    if (!it->is_regular_file(statusError)) continue;
    for (std::string_view name : names) {
      if (textio::pending::isTemporaryOf(leaf, name) || isBackupOf(leaf, name) ||
          textio::pending::isTemporaryOf(leaf, kJournal)) {
        removeFile(it->path());
        break;
      }
    }
  }
  return interrupted;
}

}  // namespace slabcomposer
