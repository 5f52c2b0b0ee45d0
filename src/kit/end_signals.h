// Ending the program on SIGINT, SIGTERM and SIGHUP as its exit steps would,
// without what follows them: the temporaries of the pending files and the
// scratch files of the job folder are removed, and the program ends with
// status 128 + the signal number. The handler does only what is safe in a
// handler: it reads lists prepared beforehand, unlinks and calls _exit.
//
// While an awaited program runs (the editor, kest) a signal is passed on to
// it, and the program ends as soon as that one has ended, so that the child
// never outlives it on the terminal. A program that reads the terminal gets
// Ctrl-C itself, as it does under system(3): SIGINT then does nothing here.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kit::endsignals {

// The scratch list's bounds: names, and the room of each name with its
// terminating zero.
inline constexpr std::size_t kMaxScratchNames = 16;
inline constexpr std::size_t kScratchNameRoom = 64;

// Installs the handler for the three signals; a signal that the program was
// started with ignored (nohup, a background job) stays ignored. Call on the
// main thread before any other thread starts.
void install();

// The files to delete on a signal: those of `folder` whose names match one
// of `names` without regard to case (regular files, as the exit's deletes
// take them). Replaces an earlier list; throws std::invalid_argument for a
// list beyond the bounds above. false, and no list, when `folder` cannot be
// opened for listing.
bool setScratchFiles(const std::filesystem::path& folder, const std::vector<std::string>& names);

// Deletes the files of the list above (what the exit steps would delete),
// as a signal does. Async-signal-safe.
void removeScratchFiles() noexcept;

// What a signal does now: removes the pending temporaries and the scratch
// files, then ends with status 128 + `signal`. Async-signal-safe.
[[noreturn]] void endNow(int signal) noexcept;

// ---- for the program runner

// Holds the three signals back on this thread for its life (or until
// release()), so that a fork and the bookkeeping of its child are not cut
// in two.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld() { release(); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  void release() noexcept;

 private:
  bool held_ = false;
  sigset_t previous_{};
};

// In a forked child before exec: the three signals, and SIGXFSZ, as the
// program found them. Async-signal-safe.
void resetInChild() noexcept;

// The child that the program now waits for; signals are passed on to it
// but for SIGINT when the child reads the terminal (`readsTerminal`).
void awaitChild(pid_t child, bool readsTerminal) noexcept;

// The awaited child has ended (not yet reaped): a signal that came while it
// ran ends the program now.
void childEnded() noexcept;

}  // namespace kit::endsignals
