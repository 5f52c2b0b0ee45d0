#include "pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

#include "textio.h"

namespace fs = std::filesystem;

namespace textio {

namespace pending {

namespace {

// A slot goes Free -> Filling (claimed, path being copied) -> Listed (the
// handler may unlink the path) -> Free. Only Listed slots are read by
// removeTemporaries(), so a handler never sees half a path.
enum SlotState : int { Free = 0, Filling = 1, Listed = 2 };

struct Slot {
  std::atomic<int> state{Free};
  char path[kPathRoom];
};
static_assert(std::atomic<int>::is_always_lock_free, "the registry is read in signal handlers");

std::array<Slot, kCapacity> slots;

// Lists `path`; the slot number, or -1 when the registry is full.
int list(const std::string& path) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int expected = Free;
    if (!slots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acq_rel))
      continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(Listed, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void unlist(int slot) {
  if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(Free, std::memory_order_release);
}

}  // namespace

void removeTemporaries() noexcept {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == Listed) ::unlink(slot.path);
  }
}

}  // namespace pending

namespace {

constexpr std::string_view kPartMark = ".part-";
constexpr std::size_t kSuffixLength = 6;

// The start of the name of every temporary of the file `leaf`.
std::string temporaryStem(const std::string& leaf) { return "." + leaf + std::string(kPartMark); }

bool isSuffixChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool pending::isTemporaryOf(std::string_view leaf, std::string_view name) {
  const std::string stem = temporaryStem(std::string(name));
  if (leaf.size() != stem.size() + kSuffixLength) return false;
  if (!files::sameIgnoringCase(leaf.substr(0, stem.size()), stem)) return false;
  for (std::size_t i = stem.size(); i < leaf.size(); ++i)
    if (!isSuffixChar(leaf[i])) return false;
  return true;
}

namespace {

// Six letters or digits that make the temporary's name hard to guess.
std::string randomSuffix() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                         static_cast<std::uint64_t>(::getpid())};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kAlphabet[pick(generator)];
  return suffix;
}

std::string describeErrno(int error) {
  return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

constexpr const char* kCannotCreate = "Cannot create file";
constexpr int kNameAttempts = 100;

// The file a new one replaces, as found at its name (a link not followed):
// whether it is a file to be replaced (not a link, nothing or a pipe), its
// permission bits, and why the user may not write it (0: may write it).
struct Earlier {
  bool replacing = false;
  mode_t bits = 0;
  int unwritable = 0;
};

// One look at the name, through a descriptor that holds what the name held
// then: its kind, bits and write right all belong to that one file.
Earlier lookAtEarlier(const fs::path& target) {
  Earlier found;
  const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return found;
  struct stat st {};
  found.replacing = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  found.bits = st.st_mode & 0777;
  if (found.replacing && ::faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    found.unwritable = errno;
    // A system that cannot check a descriptor so checks the name: an older
    // kernel (ENOSYS, EINVAL), or a container whose system-call filter
    // refuses the call it needs (EPERM, which no file's bits give).
    if (errno == ENOSYS || errno == EINVAL || errno == EPERM)
      found.unwritable = ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  ::close(fd);
  return found;
}

}  // namespace

PendingFile::PendingFile(std::string_view name, int unit, const fs::path& dir,
                         Protected earlier) {
  open(name, unit, dir, earlier);
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::open(std::string_view name, int unit, const fs::path& dir,
                       Protected earlier) {
  discard();
  name_ = std::string(name);
  unit_ = unit;
  // The same name, case rule and messages as files::openWrite.
  const fs::path resolved = files::resolve(name, dir);
  const std::string shown = resolved.string();
  std::error_code ec;
  if (fs::is_directory(resolved, ec))
    throw FileError(std::string(kCannotCreate) + " (is a folder)", shown, unit);
  constexpr std::ios::openmode kMode = std::ios::out | std::ios::trunc | std::ios::binary;
  out_ = files::openDeviceOrPipe(resolved, unit, kCannotCreate, kMode);
  if (out_.is_open()) {
    direct_ = true;
    return;
  }
  // The name itself is replaced: a link there (to a file in another folder,
  // or to nothing) gives way to the new file, and what it led to stays as it
  // was.
  target_ = fs::absolute(resolved, ec);
  if (ec) throw FileError(std::string(kCannotCreate) + " (" + ec.message() + ")", shown, unit);
  const Earlier found = lookAtEarlier(target_);
  // A file the user may not write stays as it is, as it would when opened
  // for writing in place (so the check goes by the effective user and
  // rights, as open does); the one replaced keeps its permission bits.
  if (found.replacing && earlier == Protected::Refused && found.unwritable != 0)
    throw FileError(kCannotCreate + describeErrno(found.unwritable), shown, unit);

  const std::string stem = temporaryStem(target_.filename().string());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path candidate = target_.parent_path() / (stem + randomSuffix());
    const std::string text = candidate.string();
    if (text.size() >= pending::kPathRoom)
      throw FileError(std::string(kCannotCreate) + " (name too long)", shown, unit);
    // Listed before it exists: a signal at any moment finds it.
    const int slot = pending::list(text);
    if (slot < 0)
      throw FileError(std::string(kCannotCreate) + " (too many files pending)", shown, unit);
    // Mode 0666 under the umask: the permissions of any other new file.
    // The file is written through this descriptor alone: whatever takes
    // the name meanwhile (a link put there by whoever can write the folder)
    // is never opened.
    const int fd =
        ::open(text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      pending::unlist(slot);
      if (error == EEXIST) continue;
      throw FileError(kCannotCreate + describeErrno(error), shown, unit);
    }
    fd_ = fd;
    temp_ = candidate;
    slot_ = slot;
    break;
  }
  if (temp_.empty()) throw FileError(std::string(kCannotCreate) + " (no free name)", shown, unit);
  // The stream writes through a copy of the descriptor, which stays to
  // check the temporary and put it in place.
  errno = 0;
  const int writer = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (writer >= 0) out_ = OutputFile(writer, kMode);
  if (!out_.is_open()) {
    const int error = errno;
    discard();
    throw FileError(kCannotCreate + describeErrno(error), shown, unit);
  }
  // Given once the temporary is open: bits that deny its owner writing
  // (a file the user writes as one of its group) do not stop the writing.
  if (found.replacing && ::fchmod(fd_, found.bits) != 0) {
    const int error = errno;
    discard();
    throw FileError(kCannotCreate + describeErrno(error), shown, unit);
  }
}

void PendingFile::setPermissions(fs::perms mode) {
  if (temp_.empty()) return;
  if (::fchmod(fd_, static_cast<mode_t>(mode & fs::perms::mask)) != 0)
    throw FileError(std::strerror(errno), name_, unit_);
}

void PendingFile::finishWriting() {
  if (out_.is_open()) files::closeWritten(out_, name_, unit_);
  if (!temp_.empty() && !holdsWhatWasWritten())
    throw FileError("write error (its temporary " + temp_.filename().string() +
                        " was replaced by another file)",
                    name_, unit_);
}

bool PendingFile::holdsWhatWasWritten() const {
  struct stat written {};
  struct stat named {};
  return ::fstat(fd_, &written) == 0 && ::lstat(temp_.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == written.st_dev &&
         named.st_ino == written.st_ino;
}

void PendingFile::closeDescriptor() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void PendingFile::commit() {
  finishWriting();
  direct_ = false;
  if (temp_.empty()) return;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) throw FileError(ec.message(), name_, unit_);
  closeDescriptor();
  pending::unlist(slot_);
  slot_ = -1;
  temp_.clear();
}

void PendingFile::release() noexcept {
  if (out_.is_open()) out_.close();
  direct_ = false;
  if (temp_.empty()) return;
  closeDescriptor();
  pending::unlist(slot_);
  slot_ = -1;
  temp_.clear();
}

void PendingFile::discard() noexcept {
  if (out_.is_open()) out_.close();
  out_.clear();
  direct_ = false;
  if (temp_.empty()) return;
  closeDescriptor();
  ::unlink(temp_.c_str());
  pending::unlist(slot_);
  slot_ = -1;
  temp_.clear();
}

}  // namespace textio
