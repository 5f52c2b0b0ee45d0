#include "file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>

#include "end_signals.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace kit::fileset {

namespace {

// The journal: a first line "<program> commit", then three fields a file,
// each ended by a NUL (no name holds one): the file, its temporary (empty:
// the file is deleted), its backup (empty: none), each by its bare name in
// the folder that holds the journal.
constexpr std::string_view kCommitWord = " commit";
constexpr std::string_view kBackupEnd = ".earlier";
// What a refused journal says to do.
constexpr std::string_view kCure = " (check the files it names, then remove it)";

// One file of a commit.
struct Move {
  fs::path target;
  fs::path temp;    // empty when the commit deletes the file
  fs::path backup;  // empty when there was no earlier file
};

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string backupName(std::string_view name) {
  return "." + std::string(name) + std::string(kBackupEnd);
}

fs::path backupOf(const fs::path& target) {
  return target.parent_path() / backupName(target.filename().string());
}

bool matchesOne(const std::vector<std::string_view>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](std::string_view pattern) {
    return textio::files::matches(pattern, name);
  });
}

// The file whose temporary `leaf` is; empty when it is none.
std::string temporaryOf(const std::string& leaf) {
  // ".<name>.part-XXXXXX": the name is what the six letters and the mark
  // leave, when the leaf is a temporary of it.
  constexpr std::size_t kTail = std::string_view(".part-XXXXXX").size();
  if (leaf.size() > 1 + kTail && leaf.front() == '.') {
    std::string name = leaf.substr(1, leaf.size() - 1 - kTail);
    if (textio::pending::isTemporaryOf(leaf, name)) return name;
  }
  return {};
}

// The file whose temporary or backup `leaf` is; empty when it is neither.
std::string leftoverOf(const std::string& leaf) {
  if (leaf.size() > 1 + kBackupEnd.size() && leaf.front() == '.' &&
      leaf.compare(leaf.size() - kBackupEnd.size(), kBackupEnd.size(), kBackupEnd) == 0)
    return leaf.substr(1, leaf.size() - 1 - kBackupEnd.size());
  return temporaryOf(leaf);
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

// Removes the files and links of `dir` whose name `leaf` satisfies
// remove(leaf). A link is a leftover too (a backup of a link that stood
// there): it goes, what it leads to stays.
template <class Remove>
void removeMatching(const fs::path& dir, Remove remove) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError) && !it->is_symlink(statusError)) continue;
    if (remove(it->path().filename().string())) removeFile(it->path());
  }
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
    if (!ec && !m->temp.empty()) ec = removeFile(m->temp);
    if (ec) return Failure{m->target.filename().string(), ec};
  }
  return std::nullopt;
}

// The journal of a commit of `owner` with `moves`, all in one folder.
std::string journalText(std::string_view owner, const std::vector<Move>& moves) {
  std::string text = std::string(owner) + std::string(kCommitWord) + "\n";
  for (const Move& m : moves)
    for (const fs::path* p : {&m.target, &m.temp, &m.backup}) {
      text += p->filename().string();
      text += '\0';
    }
  return text;
}

// A name of the journal's own folder: no separator, not "." or "..".
bool isBareName(const std::string& name) {
  return name.find('/') == std::string::npos && name != "." && name != "..";
}

// Whether `m`, as the journal gives it, is a move that a commit makes: the
// temporary and the backup are the file's own, and a file the commit
// deletes has its backup.
bool isCommitMove(const Move& m) {
  const std::string target = m.target.string();
  if (target.empty()) return false;
  if (!m.temp.empty() && !textio::pending::isTemporaryOf(m.temp.string(), target)) return false;
  if (!m.backup.empty()) return m.backup == backupName(target);
  return !m.temp.empty();
}

// The first line of the journal `text` without its line end; nothing when
// it has none.
std::optional<std::string> firstLine(const std::string& text) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return std::nullopt;
  return text.substr(0, end);
}

// The program named by a journal's first line, or empty.
std::string ownerOf(const std::string& line) {
  if (line.size() <= kCommitWord.size() ||
      line.compare(line.size() - kCommitWord.size(), kCommitWord.size(), kCommitWord) != 0)
    return {};
  std::string owner = line.substr(0, line.size() - kCommitWord.size());
  for (unsigned char c : owner)
    if (c < ' ' || c == 0x7f) return {};
  return owner;
}

// Whether `p` is a file itself, not a link or anything else.
bool isPlainFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw textio::FileError("Cannot read the journal of an earlier run", path.string(), 0);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// The moves of the journal `path` of a commit of `owner`, whose result
// files are `names`; throws textio::FileError naming it when it cannot be
// read, is cut short, is another program's, names a file that is not one of
// `names` (an input of the folder, say), or holds what no commit writes.
std::vector<Move> readJournal(const fs::path& path, std::string_view owner,
                              const std::vector<std::string_view>& names) {
  // A commit writes its journal whole under a temporary name, so one that
  // cannot be followed was left by something else: the user decides.
  const std::string cure(kCure);
  const std::string foreign = "Not a journal of " + std::string(owner) + cure;
  // A link, a folder or a pipe is no journal, and reading one (a link to a
  // device, a pipe no one writes) might never end.
  if (!isPlainFile(path))
    throw textio::FileError("The journal of an earlier run is not a plain file" + cure,
                            path.string(), 0);
  const std::string text = readWhole(path);
  const std::optional<std::string> line = firstLine(text);
  const std::string writer = line ? ownerOf(*line) : std::string();
  if (writer.empty()) throw textio::FileError(foreign, path.string(), 0);
  if (writer != owner)
    throw textio::FileError(writer + " stopped while it replaced its files: run " + writer +
                                " again in this folder, it puts the earlier files back",
                            path.string(), 0);
  std::vector<std::string> fields;
  std::size_t at = line->size() + 1;
  for (std::size_t end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    fields.push_back(text.substr(at, end - at));
  if (at != text.size() || fields.size() % 3 != 0)
    throw textio::FileError("The journal of an earlier run is cut short" + cure, path.string(), 0);
  // Every name is one of the journal's own folder, or nothing is followed.
  for (const std::string& field : fields)
    if (!isBareName(field))
      throw textio::FileError(
          "The journal of an earlier run names a file outside its folder" + cure, path.string(), 0);
  const auto inFolder = [&](const std::string& name) {
    return name.empty() ? fs::path() : path.parent_path() / name;
  };
  std::vector<Move> moves;
  for (std::size_t i = 0; i < fields.size(); i += 3) {
    // The undo puts a backup back over its file or removes the file: only
    // the program's own results may be touched so.
    if (!matchesOne(names, fields[i]))
      throw textio::FileError("The journal of an earlier run names a file that " +
                                  std::string(owner) + " does not write" + cure,
                              path.string(), 0);
    const Move m{fields[i], fields[i + 1], fields[i + 2]};
    if (!isCommitMove(m)) throw textio::FileError(foreign, path.string(), 0);
    moves.push_back({inFolder(fields[i]), inFolder(fields[i + 1]), inFolder(fields[i + 2])});
  }
  return moves;
}

// Undoes the commit of `moves` and removes the journal; throws when the
// earlier files cannot all be put back. `cause` tells why the commit is
// undone, for the message; `owner` is the program that runs it again.
void undoCommit(const std::vector<Move>& moves, const fs::path& journal, const Rename& rename,
                std::string_view owner, const std::string& cause, const std::string& file) {
  std::optional<Failure> failed = undo(moves, rename);
  if (!failed) {
    if (const std::error_code ec = removeFile(journal)) failed = Failure{journal.string(), ec};
  }
  if (failed)
    throw textio::FileError(cause + "Cannot put the earlier file back (" +
                                failed->error.message() +
                                "), so old and new files may stand side by side until " +
                                std::string(owner) + " runs again",
                            failed->file, 0);
  if (!cause.empty()) throw textio::FileError(cause + "the earlier files stay", file, 0);
}

}  // namespace

FolderLock::FolderLock(const fs::path& dir, Mode mode) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int how = mode == Mode::Shared ? LOCK_SH : LOCK_EX;
  if (fd_ >= 0 && ::flock(fd_, how | LOCK_NB) != 0) busy_ = errno == EWOULDBLOCK;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::error_code systemRename(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

void FileSet::add(std::string_view name, std::string text, int unit) {
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.name == name; });
  // A later text of the same file (the next pass) replaces the earlier one.
  if (same != entries_.end()) entries_.erase(same);
  auto file = std::make_unique<textio::PendingFile>(name, unit, dir_);
  file->out().write(text.data(), static_cast<std::streamsize>(text.size()));
  file->finishWriting();
  entries_.push_back({std::string(name), std::move(text), std::move(file)});
}

bool FileSet::holds(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.name == name; });
}

const std::string& FileSet::text(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.name == name) return e.text;
  throw textio::FileError("not written in this run", std::string(name), 0);
}

void FileSet::removeAtCommit(std::string pattern) { removed_.push_back(std::move(pattern)); }

fs::path FileSet::writeJournal(const std::string& text) const {
  try {
    textio::PendingFile journal(journal_, 0, dir_);
    journal.out().write(text.data(), static_cast<std::streamsize>(text.size()));
    journal.commit();
    return journal.target();
  } catch (const textio::FileError& e) {
    // Nothing is renamed yet: the earlier files stand.
    throw textio::FileError(owner_ + " cannot write the journal of its files: " + e.error() +
                                "; no file is replaced, the earlier files stay",
                            e.file(), 0);
  }
}

void FileSet::commit() {
  // A signal that comes now takes effect once every file is in place.
  endsignals::SignalsHeld held;
  std::error_code ec;
  const fs::path folder = fs::absolute(dir_, ec);
  std::vector<Move> moves;
  std::vector<const Entry*> moved;  // the entry of each move; none for a deletion
  const auto setAside = [&](const fs::path& target) {
    // A backup left by an earlier run must not pass for this one's.
    if (const std::error_code failed = removeFile(backupOf(target)))
      throw textio::FileError("Cannot remove the earlier backup (" + failed.message() + ")",
                              backupOf(target).string(), 0);
    return present(target) ? backupOf(target) : fs::path();
  };
  for (Entry& e : entries_) {
    e.file->finishWriting();
    // A device or pipe is written as it is: nothing to put in place.
    if (e.file->temporary().empty()) continue;
    const fs::path& target = e.file->target();
    moves.push_back({target, e.file->temporary(), setAside(target)});
    moved.push_back(&e);
  }
  for (const std::string& pattern : removed_) {
    for (const std::string& name : textio::files::list(pattern, dir_)) {
      const fs::path target = folder / name;
      // A file this run writes is replaced, not deleted.
      const bool written = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.file->target().filename() == name;
      });
      if (written) continue;
      moves.push_back({target, fs::path(), setAside(target)});
      moved.push_back(nullptr);
    }
  }

  if (!moves.empty()) {
    const fs::path journal = writeJournal(journalText(owner_, moves));

    for (std::size_t i = 0; i < moves.size(); ++i) {
      const Move& m = moves[i];
      std::error_code failed;
      if (!m.backup.empty()) failed = rename_(m.target, m.backup);
      if (!failed && !m.temp.empty()) failed = rename_(m.temp, m.target);
      if (failed)
        undoCommit(moves, journal, rename_, owner_,
                   "Cannot put the new file in place (" + failed.message() + "); ",
                   moved[i] != nullptr ? moved[i]->name : m.target.filename().string());
    }
    for (const Entry* e : moved)
      if (e != nullptr) e->file->release();
    if (const std::error_code failed = removeFile(journal))
      undoCommit(moves, journal, rename_, owner_,
                 "Cannot remove the journal (" + failed.message() + "); ", journal_);
    // The new set stands; a backup left here is removed by the next run.
    for (const Move& m : moves)
      if (!m.backup.empty()) removeFile(m.backup);
  }
  // The files are the folder's now: a later add() starts the next set.
  entries_.clear();
  removed_.clear();
}

std::optional<std::string> unfinishedCommit(const fs::path& dir) {
  const fs::path journal = textio::files::resolve(kJournalName, dir);
  if (!present(journal)) return std::nullopt;
  if (!isPlainFile(journal)) return std::string();
  std::ifstream in(journal, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || in.eof()) return std::string();
  return ownerOf(line);
}

bool recoverEarlierRun(const fs::path& dir, std::string_view owner,
                       const std::vector<std::string_view>& names, const Rename& rename,
                       std::string_view journalName) {
  endsignals::SignalsHeld held;
  const fs::path journal = textio::files::resolve(journalName, dir);
  const bool interrupted = present(journal);
  if (interrupted)
    undoCommit(readJournal(journal, owner, names), journal, rename, owner, "", "");
  removeLeftovers(dir, names, journalName);
  return interrupted;
}

void removeLeftovers(const fs::path& dir, const std::vector<std::string_view>& names,
                     std::string_view journal) {
  removeMatching(dir, [&](const std::string& leaf) {
    const std::string name = leftoverOf(leaf);
    if (name.empty()) return false;
    return matchesOne(names, name) ||
           (!journal.empty() && textio::pending::isTemporaryOf(leaf, journal));
  });
}

void removeTemporaries(const fs::path& dir, const std::vector<std::string_view>& names) {
  removeMatching(dir, [&](const std::string& leaf) {
    const std::string name = temporaryOf(leaf);
    return !name.empty() && matchesOne(names, name);
  });
}

}  // namespace kit::fileset
