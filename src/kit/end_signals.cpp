#include "end_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "pending_file.h"
#include "program.h"

namespace kit::endsignals {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

// Everything the handler reads, prepared before it can run.
struct HandlerState {
  struct sigaction original[kSignalCount];  // the dispositions found at install()
  pid_t process = 0;                        // the process that installed the handler
  pid_t mainThread = 0;                     // thread id of the main thread
  pthread_t mainHandle{};
  std::atomic<pid_t> awaited{0};            // the child waited for, 0 when none
  std::atomic<bool> childReadsTerminal{false};
  std::atomic<int> deferred{0};             // a signal that came while it ran
  // The scratch list: the job folder (an open descriptor, so that a change
  // of the current folder does not matter) and the names, lower case. The
  // count is 0 while the list is rewritten.
  std::atomic<int> folder{-1};
  std::atomic<std::size_t> nameCount{0};
  char names[kMaxScratchNames][kScratchNameRoom] = {};
  alignas(8) char entries[8192] = {};  // directory entries read by the handler
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::size_t>::is_always_lock_free,
              "the handler reads these atomics");

HandlerState state;

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isScratchName(const char* name, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const char* want = state.names[i];
    std::size_t k = 0;
    while (want[k] != '\0' && foldCase(name[k]) == want[k]) ++k;
    if (want[k] == '\0' && name[k] == '\0') return true;
  }
  return false;
}

// A regular file, or a link to one, as the exit's delete takes them.
bool isRegularFile(int folder, const struct dirent64& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st{};
  return ::fstatat(folder, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

void resetHandlers() noexcept;

}  // namespace

// Deletes the scratch files of the job folder: only system calls.
void removeScratchFiles() noexcept {
  const int folder = state.folder.load();
  const std::size_t count = state.nameCount.load();
  if (folder < 0 || count == 0) return;
  if (::lseek(folder, 0, SEEK_SET) != 0) return;
  for (;;) {
    const ssize_t got = ::getdents64(folder, state.entries, sizeof state.entries);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(state.entries + at);
      at += entry->d_reclen;
      if (isScratchName(entry->d_name, count) && isRegularFile(folder, *entry))
        ::unlinkat(folder, entry->d_name, 0);
    }
  }
}

namespace {

void onSignal(int signal) {
  const int savedErrno = errno;
  if (::getpid() != state.process) {
    // A forked child before its exec: the lists are not its own. The signal
    // takes the action the program found, once this handler returns.
    resetHandlers();
    ::kill(::getpid(), signal);
  } else if (::gettid() != state.mainThread) {
    // The lists belong to the main thread: a signal that another thread
    // took is handed to it.
    ::pthread_kill(state.mainHandle, signal);
  } else if (const pid_t child = state.awaited.load(); child > 0) {
    // Ctrl-C at the terminal has reached the program that reads it.
    if (signal != SIGINT || !state.childReadsTerminal.load()) {
      state.deferred.store(signal);
      ::kill(child, signal);
    }
  } else {
    endNow(signal);
  }
  errno = savedErrno;
}

// The three signals as the program found them, where the handler stands.
void resetHandlers() noexcept {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current{};
    ::sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == onSignal) ::sigaction(kSignals[i], &state.original[i], nullptr);
  }
}

sigset_t endSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void install() {
  state.process = ::getpid();
  state.mainThread = ::gettid();
  state.mainHandle = ::pthread_self();
  struct sigaction action{};
  action.sa_handler = onSignal;
  action.sa_mask = endSignalSet();  // one handler at a time
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    ::sigaction(kSignals[i], nullptr, &state.original[i]);
    if (state.original[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kSignals[i], &action, nullptr);
  }
}

bool setScratchFiles(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  if (names.size() > kMaxScratchNames)
    throw std::invalid_argument("too many scratch names for the signal handler");
  for (const std::string& name : names) {
    if (name.empty() || name.size() >= kScratchNameRoom || name.find('/') != std::string::npos)
      throw std::invalid_argument("scratch name not usable by the signal handler: " + name);
  }
  // The handler sees no list while this one is written.
  state.nameCount.store(0);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int old = state.folder.exchange(fd);
  if (old >= 0) ::close(old);
  if (fd < 0) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    char* slot = state.names[i];
    for (std::size_t k = 0; k < names[i].size(); ++k) slot[k] = foldCase(names[i][k]);
    slot[names[i].size()] = '\0';
  }
  state.nameCount.store(names.size());
  return true;
}

void endNow(int signal) noexcept {
  textio::pending::removeTemporaries();
  removeScratchFiles();
  ::_exit(128 + signal);
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = endSignalSet();
  held_ = ::pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
}

void SignalsHeld::release() noexcept {
  if (!held_) return;
  held_ = false;
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void resetInChild() noexcept {
  resetHandlers();
  textio::program::restoreFileSizeSignal();
}

void awaitChild(pid_t child, bool readsTerminal) noexcept {
  state.deferred.store(0);
  state.childReadsTerminal.store(readsTerminal);
  state.awaited.store(child);
}

void childEnded() noexcept {
  state.awaited.store(0);
  if (const int signal = state.deferred.exchange(0); signal != 0) endNow(signal);
}

}  // namespace kit::endsignals
