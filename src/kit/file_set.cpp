#include "file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "end_signals.h"
#include "textio.h"

namespace fs = std::filesystem;

namespace kit::fileset {

namespace {

// The journal: a first line "<program> commit", then fields each ended by a
// NUL (no name holds one): kFormat, then five fields a file: the file, its
// temporary (empty: the file is deleted), the identity of the temporary,
// its backup (empty: none), the identity of the earlier file moved there;
// each name bare in the folder that holds the journal, each identity as
// identityText() writes it (empty with no name).
constexpr std::string_view kCommitWord = " commit";
constexpr std::string_view kBackupEnd = ".earlier";
// The first field: no name can be it (it holds a '/'). Journals of earlier
// versions, which held three fields a file and no identities, lack it.
constexpr std::string_view kFormat = "/identities";
constexpr std::size_t kFieldsPerFile = 5;
// What a refused journal says to do.
constexpr std::string_view kCure = " (check the files it names, then remove it)";

// What a file of a commit is known by: its kind, its size and a digest of
// its bytes (of a link, of the path it holds). A folder copied whole keeps
// every identity; another text at a name, or another link, changes it.
struct Identity {
  char kind = 0;  // 'f' a file, 'l' a link, 'o' anything else or a file that cannot be read
  std::uint64_t size = 0;
  std::uint64_t digest = 0;  // for 'o', of the device and inode
  bool operator==(const Identity&) const = default;
};

// FNV-1a, 64 bits: tells a text from another, not from a forged one (whoever
// can forge a journal can move the files as well).
class Digest {
 public:
  void add(std::string_view bytes) {
    for (unsigned char c : bytes) {
      value_ ^= c;
      value_ *= 1099511628211ULL;
    }
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ULL;
};

Identity identityOfText(std::string_view text) {
  Digest d;
  d.add(text);
  return {'f', text.size(), d.value()};
}

// Anything but a readable file or a link: known by where it lies.
Identity identityOfNode(const struct stat& st) {
  Digest d;
  d.add(std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  return {'o', static_cast<std::uint64_t>(st.st_size), d.value()};
}

// The identity of the file `fd` (open for reading), read whole; nothing
// when it cannot be read.
std::optional<Identity> identityOfOpenFile(int fd) {
  Digest d;
  std::uint64_t size = 0;
  const bool read = textio::files::readToEnd(fd, [&](std::string_view piece) {
    d.add(piece);
    size += piece.size();
  });
  if (!read) return std::nullopt;
  return Identity{'f', size, d.value()};
}

// Whether the file whose status is `st` belongs to the user this run acts
// for (its effective user).
bool isOwn(const struct stat& st) { return st.st_uid == ::geteuid(); }

// What stands at a name, as one look at it finds it: its identity and
// whether it is the user's own.
struct Found {
  Identity identity;
  bool own = false;
};

// What stands at `p`, unfollowed: nothing, or what inspect() finds. A file
// is read without following a link and without waiting on a pipe; a device
// or pipe is never opened. The owner of a file that is read is the owner of
// the descriptor it is read through, so that both tell of the same file,
// whatever is put at the name meanwhile.
std::optional<Found> inspect(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return Found{Identity{'o', 0, 0}, false};  // there, but what it is cannot be told
  }
  if (S_ISLNK(st.st_mode)) {
    std::string path(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t got = ::readlink(p.c_str(), path.data(), path.size());
    if (got >= 0 && static_cast<std::size_t>(got) < path.size()) {
      Identity id = identityOfText(std::string_view(path.data(), static_cast<std::size_t>(got)));
      id.kind = 'l';
      return Found{id, isOwn(st)};
    }
    return Found{identityOfNode(st), isOwn(st)};
  }
  if (!S_ISREG(st.st_mode)) return Found{identityOfNode(st), isOwn(st)};
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Found{identityOfNode(st), isOwn(st)};
  struct stat opened {};
  std::optional<Found> found;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
    if (const std::optional<Identity> id = identityOfOpenFile(fd))
      found = Found{*id, isOwn(opened)};
  }
  ::close(fd);
  return found ? *found : Found{identityOfNode(st), isOwn(st)};
}

// The identity of what `found` found, when it found anything.
std::optional<Identity> identityOf(const std::optional<Found>& found) {
  if (!found) return std::nullopt;
  return found->identity;
}

// The identity of what stands at `p`, unfollowed (inspect()); nothing when
// nothing does.
std::optional<Identity> identify(const fs::path& p) { return identityOf(inspect(p)); }

// "<kind> <size> <digest in 16 hexadecimal digits>".
std::string identityText(const Identity& id) {
  std::array<char, 17> digest{};
  std::snprintf(digest.data(), digest.size(), "%016llx",
                static_cast<unsigned long long>(id.digest));
  return std::string(1, id.kind) + " " + std::to_string(id.size) + " " + digest.data();
}

// The identity that `text` gives, as identityText() writes it; nothing when
// it is not of that form.
std::optional<Identity> parseIdentity(std::string_view text) {
  if (text.size() < 4 || (text[0] != 'f' && text[0] != 'l' && text[0] != 'o') || text[1] != ' ')
    return std::nullopt;
  Identity id{text[0], 0, 0};
  const char* at = text.data() + 2;
  const char* const end = text.data() + text.size();
  if (*at < '0' || *at > '9') return std::nullopt;
  auto size = std::from_chars(at, end, id.size);
  if (size.ec != std::errc() || size.ptr == end || *size.ptr != ' ') return std::nullopt;
  at = size.ptr + 1;
  if (end - at != 16) return std::nullopt;
  for (const char* c = at; c != end; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return std::nullopt;
  auto digest = std::from_chars(at, end, id.digest, 16);
  if (digest.ec != std::errc() || digest.ptr != end) return std::nullopt;
  return id;
}

// One file of a commit.
struct Move {
  fs::path target;
  fs::path temp;     // empty when the commit deletes the file
  fs::path backup;   // empty when there was no earlier file
  Identity made;     // of the temporary, when there is one
  Identity earlier;  // of the earlier file, when there is a backup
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

// A file that could not be put in place or back, and why: the system's
// error, or none when the folder does not hold what the commit left there
// (`foreign`: the file is not the user's own).
struct Failure {
  std::string file;
  std::error_code error;
  bool foreign = false;
};

std::error_code lastError() { return {errno, std::generic_category()}; }

// Removes `p`; a file already gone is no failure.
std::error_code removeFile(const fs::path& p) {
  return ::unlink(p.c_str()) == 0 || errno == ENOENT ? std::error_code() : lastError();
}

// Removes the files and links of `dir` whose name `leaf` satisfies
// remove(leaf). A link is a leftover too (a backup of a link that stood
// there): it goes, what it leads to stays, and is not even looked at. Only
// the name goes: another user who may write the folder can put a name
// there, not move a file of the user's to it.
template <class Remove>
void removeMatching(const fs::path& dir, Remove remove) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) continue;
    if (remove(it->path().filename().string())) removeFile(it->path());
  }
}

// What undoing one file of a commit does, decided from what the folder
// holds.
struct UndoStep {
  bool putBack = false;     // the backup back over the file
  bool removeNew = false;   // the new file removed: it had no earlier one
  bool removeTemp = false;  // the temporary removed
};

// What the folder holds at the names of one file of a commit, each found
// by one look.
struct Standing {
  std::optional<Found> target, temp, backup;
};

Standing standingOf(const Move& m) {
  return {inspect(m.target), m.temp.empty() ? std::nullopt : inspect(m.temp),
          m.backup.empty() ? std::nullopt : inspect(m.backup)};
}

// The temporary or backup of `m` that stands in the folder but is not the
// user's own; nothing when there is none.
std::optional<fs::path> foreignFileOf(const Move& m, const Standing& s) {
  if (s.temp && !s.temp->own) return m.temp;
  if (s.backup && !s.backup->own) return m.backup;
  return std::nullopt;
}

// The step that undoes `m`, touching only what the commit made or set
// aside; nothing when the folder, as `s` found it, does not hold what a
// commit of `m` cut short, or an undo of it cut short, leaves there.
std::optional<UndoStep> undoStepOf(const Move& m, const Standing& s) {
  const std::optional<Identity> target = identityOf(s.target);
  const std::optional<Identity> temp = identityOf(s.temp);
  if (temp && *temp != m.made) return std::nullopt;
  UndoStep step;
  step.removeTemp = temp.has_value();
  if (!m.backup.empty()) {
    const std::optional<Identity> backup = identityOf(s.backup);
    // Not moved aside yet, or put back already: the earlier file stands.
    if (!backup) return target == m.earlier ? std::optional(step) : std::nullopt;
    // Moved aside: the file is missing, or the new one stands there.
    if (*backup != m.earlier || (target && (m.temp.empty() || *target != m.made)))
      return std::nullopt;
    step.putBack = true;
    return step;
  }
  // No earlier file: the new one goes once its commit has put it in place
  // (its temporary gone); a file that came there since stays.
  step.removeNew = !temp && target == m.made;
  return step;
}

// Whose files an undo may move.
enum class Owners {
  Any,      // the commit of this run: it set the files aside itself
  OwnOnly,  // a commit of an earlier run: only the user's own temporaries and backups
};

// Puts the earlier files back, last file first: a backup back over its
// file, a new file that had no earlier version removed, and the
// temporaries; each only when it is what the commit made or set aside.
// Returns the first failure; undoing again later goes on from there. When
// the folder does not match the commit, or (OwnOnly) a temporary or backup
// that stands there is not the user's own, nothing is touched.
std::optional<Failure> undo(const std::vector<Move>& moves, const Rename& rename,
                            Owners owners) {
  // Each name is looked at once: what decides the step is what it moves.
  // Another user may add a name that was not there, but in a shared folder
  // (sticky) cannot replace or rename a file of the user's.
  std::vector<Standing> standing;
  for (const Move& m : moves) standing.push_back(standingOf(m));
  if (owners == Owners::OwnOnly) {
    for (std::size_t i = 0; i < moves.size(); ++i)
      if (const std::optional<fs::path> foreign = foreignFileOf(moves[i], standing[i]))
        return Failure{foreign->filename().string(), {}, true};
  }
  std::vector<UndoStep> steps;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const std::optional<UndoStep> step = undoStepOf(moves[i], standing[i]);
    if (!step) return Failure{moves[i].target.filename().string(), {}};
    steps.push_back(*step);
  }
  for (std::size_t i = moves.size(); i-- > 0;) {
    const Move& m = moves[i];
    std::error_code ec;
    if (steps[i].putBack) ec = rename(m.backup, m.target);
    if (!ec && steps[i].removeNew) ec = removeFile(m.target);
    if (!ec && steps[i].removeTemp) ec = removeFile(m.temp);
    if (ec) return Failure{m.target.filename().string(), ec};
  }
  return std::nullopt;
}

// The journal of a commit of `owner` with `moves`, all in one folder.
std::string journalText(std::string_view owner, const std::vector<Move>& moves) {
  std::string text = std::string(owner) + std::string(kCommitWord) + "\n";
  const auto field = [&](std::string_view value) {
    text += value;
    text += '\0';
  };
  field(kFormat);
  for (const Move& m : moves) {
    field(m.target.filename().string());
    field(m.temp.filename().string());
    field(m.temp.empty() ? std::string() : identityText(m.made));
    field(m.backup.filename().string());
    field(m.backup.empty() ? std::string() : identityText(m.earlier));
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

// What keeps a journal from being read as one.
enum class Unread {
  None,        // read
  NotPlain,    // a link, a folder, a pipe, a device, or nothing
  NotOwn,      // another user's file
  Unreadable,  // a file of the user's that cannot be read
};

// Reads the journal `path` whole into `text`, when it is a file itself and
// the user's own. A link is not followed and a pipe not waited on; a device
// is never opened. Its kind and owner are those of the descriptor it is
// read through, so that what is read is the file that was judged, whatever
// is put at the name meanwhile.
Unread readJournalFile(const fs::path& path, std::string& text) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Unread::NotPlain;
  // Another user's journal is refused as such even when this user may not
  // read it.
  if (!isOwn(st)) return Unread::NotOwn;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Unread::Unreadable;
  Unread result = Unread::Unreadable;
  if (::fstat(fd, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      result = Unread::NotPlain;
    } else if (!isOwn(st)) {
      result = Unread::NotOwn;
    } else if (textio::files::readToEnd(fd, [&](std::string_view piece) { text += piece; })) {
      result = Unread::None;
    }
  }
  ::close(fd);
  return result;
}

// Whether the files of `moves` are a set that a commit of `files` makes:
// each file once, and every file it always puts in place among them.
bool isCommitSet(const std::vector<Move>& moves, const CommitFiles& files) {
  for (std::size_t i = 0; i < moves.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (moves[i].target == moves[j].target) return false;
  return std::all_of(files.always.begin(), files.always.end(), [&](std::string_view name) {
    return std::any_of(moves.begin(), moves.end(), [&](const Move& m) {
      return !m.temp.empty() && textio::files::matches(name, m.target.filename().string());
    });
  });
}

// The moves of the journal `path` of a commit of `owner`, whose files are
// `files`; throws textio::FileError naming it when it cannot be read, is
// cut short, is another program's or an earlier version's, names a file
// that is not one of the program's (an input of the folder, say), holds
// what no commit writes, or names a set of files that no commit makes.
std::vector<Move> readJournal(const fs::path& path, std::string_view owner,
                              const CommitFiles& files) {
  // A commit writes its journal whole under a temporary name, so one that
  // cannot be followed was left by something else: the user decides.
  const std::string cure(kCure);
  const std::string foreign = "Not a journal of " + std::string(owner) + cure;
  const auto refuse = [&](const std::string& why) {
    throw textio::FileError(why + cure, path.string(), 0);
  };
  std::string text;
  switch (readJournalFile(path, text)) {
    case Unread::None:
      break;
    // A link, a folder or a pipe is no journal, and reading one (a link to a
    // device, a pipe no one writes) might never end.
    case Unread::NotPlain:
      refuse("The journal of an earlier run is not a plain file");
      break;
    // Another user who may write the folder can put a journal there, and
    // the files it names beside it, with the identities of the user's files.
    case Unread::NotOwn:
      refuse("The journal of an earlier run is not your own");
      break;
    case Unread::Unreadable:
      throw textio::FileError("Cannot read the journal of an earlier run", path.string(), 0);
  }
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
  // Without the identities of its files an undo could not tell them from
  // others of the same names.
  if (fields.empty() || fields.front() != kFormat)
    refuse("The journal of an earlier run is of an earlier version of " + std::string(owner));
  fields.erase(fields.begin());
  if (at != text.size() || fields.size() % kFieldsPerFile != 0)
    refuse("The journal of an earlier run is cut short");
  // Every name is one of the journal's own folder, or nothing is followed.
  for (std::size_t i = 0; i < fields.size(); i += kFieldsPerFile)
    for (std::size_t name : {i, i + 1, i + 3})
      if (!isBareName(fields[name])) refuse("The journal of an earlier run names a file outside its folder");
  const auto inFolder = [&](const std::string& name) {
    return name.empty() ? fs::path() : path.parent_path() / name;
  };
  std::vector<Move> moves;
  for (std::size_t i = 0; i < fields.size(); i += kFieldsPerFile) {
    // The undo puts a backup back over its file or removes the file: only
    // the program's own results may be touched so.
    if (!matchesOne(files.names, fields[i]))
      refuse("The journal of an earlier run names a file that " + std::string(owner) +
             " does not write");
    // A name comes with its identity, and only then.
    const std::optional<Identity> made = parseIdentity(fields[i + 2]);
    const std::optional<Identity> earlier = parseIdentity(fields[i + 4]);
    if (fields[i + 1].empty() != fields[i + 2].empty() || (!fields[i + 1].empty() && !made) ||
        fields[i + 3].empty() != fields[i + 4].empty() || (!fields[i + 3].empty() && !earlier))
      throw textio::FileError(foreign, path.string(), 0);
    if (!isCommitMove(Move{fields[i], fields[i + 1], fields[i + 3], {}, {}}))
      throw textio::FileError(foreign, path.string(), 0);
    moves.push_back({inFolder(fields[i]), inFolder(fields[i + 1]), inFolder(fields[i + 3]),
                     made.value_or(Identity{}), earlier.value_or(Identity{})});
  }
  if (!isCommitSet(moves, files))
    refuse("The journal of an earlier run names files that no run of " + std::string(owner) +
           " replaces together");
  return moves;
}

// Undoes the commit of `moves` and removes the journal; throws when the
// earlier files cannot all be put back. `cause` tells why the commit is
// undone, for the message (empty: a commit of an earlier run, whose
// journal is followed only where the folder holds what it says and the
// temporaries and backups it names are the user's own: where one is
// another user's, the journal is refused, naming that file); `owner` is
// the program that runs it again.
void undoCommit(const std::vector<Move>& moves, const fs::path& journal, const Rename& rename,
                std::string_view owner, const std::string& cause, const std::string& file) {
  std::optional<Failure> failed =
      undo(moves, rename, cause.empty() ? Owners::OwnOnly : Owners::Any);
  if (failed && failed->foreign)
    throw textio::FileError("The journal of an earlier run names " + failed->file +
                                ", which is not your own" + std::string(kCure),
                            journal.string(), 0);
  if (failed && !failed->error && cause.empty())
    throw textio::FileError("The files of the folder are not as the journal of an earlier run "
                            "left them" + std::string(kCure),
                            journal.string(), 0);
  if (!failed) {
    if (const std::error_code ec = removeFile(journal)) failed = Failure{journal.string(), ec};
  }
  if (failed)
    throw textio::FileError(
        cause +
            (failed->error ? "Cannot put the earlier file back (" + failed->error.message() + ")"
                           : std::string("A file is not as the commit left it")) +
            ", so old and new files may stand side by side until " + std::string(owner) +
            " runs again",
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
  // The move of `target`, with its backup and the identity of the earlier
  // file when there is one, and the temporary `temp` holding `text`.
  const auto moveOf = [&](const fs::path& target, const fs::path& temp,
                          std::string_view text) {
    // A backup left by an earlier run must not pass for this one's.
    if (const std::error_code failed = removeFile(backupOf(target)))
      throw textio::FileError("Cannot remove the earlier backup (" + failed.message() + ")",
                              backupOf(target).string(), 0);
    Move m{target, temp, fs::path(), temp.empty() ? Identity{} : identityOfText(text), Identity{}};
    if (const std::optional<Identity> earlier = identify(target)) {
      m.backup = backupOf(target);
      m.earlier = *earlier;
    }
    return m;
  };
  for (Entry& e : entries_) {
    e.file->finishWriting();
    // A device or pipe is written as it is: nothing to put in place.
    if (e.file->temporary().empty()) continue;
    moves.push_back(moveOf(e.file->target(), e.file->temporary(), e.text));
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
      moves.push_back(moveOf(target, fs::path(), {}));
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
  std::string text;
  if (readJournalFile(journal, text) != Unread::None) return std::string();
  const std::optional<std::string> line = firstLine(text);
  return line ? ownerOf(*line) : std::string();
}

bool recoverEarlierRun(const fs::path& dir, std::string_view owner, const CommitFiles& files,
                       const Rename& rename, std::string_view journalName) {
  endsignals::SignalsHeld held;
  const fs::path journal = textio::files::resolve(journalName, dir);
  const bool interrupted = present(journal);
  if (interrupted)
    undoCommit(readJournal(journal, owner, files), journal, rename, owner, "", "");
  removeLeftovers(dir, files.names, journalName);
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
