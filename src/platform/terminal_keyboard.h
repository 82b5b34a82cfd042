// Keys for a run without a window: the terminal on standard input, read without
// waiting, and Ctrl-C turned into Escape so that an interrupted run still ends
// the ordinary way and writes its result file.
//
// Where the system has no POSIX terminal and signals (Windows), the keys come
// only from a window, and an interrupt or terminate still ends the run as
// Escape does.
#pragma once

#if !defined(_WIN32)
#include <signal.h>
#include <termios.h>
#endif

#include <array>
#include <functional>

namespace quendra {

inline constexpr int kEscapeKey = 27;
// Keys that arrive as an escape sequence (arrows, function keys) are reported
// as one code at or above this, so that they never read as a bare Escape.
inline constexpr int kTerminalSequenceKey = 256;

// While one lives, an interrupt, terminate or hang-up signal, any number of
// them, makes `interruptReceived` true: the run ends at its next poll as on
// Escape and writes everything. A quit or stop signal (Ctrl-\, Ctrl-Z) first
// gives the terminal back its own mode, then has its usual effect; on
// continue the keyboard's mode comes back. Guards nest: an inner one leaves
// the outer one's handlers, and a signal that arrived before it, in place, so
// a program can take the signals on the first line of main.
class InterruptAsEscape {
 public:
  InterruptAsEscape();
  ~InterruptAsEscape();
  InterruptAsEscape(const InterruptAsEscape&) = delete;
  InterruptAsEscape& operator=(const InterruptAsEscape&) = delete;

 private:
  bool outermost_ = false;
#if defined(_WIN32)
  void (*saved_[2])(int){};
#else
  struct sigaction saved_[6]{};
#endif
};

// True once an interrupt, terminate or hang-up signal arrived under a live guard.
bool interruptReceived();

// The terminal on a file descriptor, in non-canonical no-echo mode while the
// object lives; the old mode comes back when it goes, on every way out of the
// run (return, exception, or an interrupt turned into Escape).
class TerminalKeyboard {
 public:
  explicit TerminalKeyboard(int fd = 0);
  ~TerminalKeyboard();
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // False when the descriptor is not a terminal, or is one that belongs to
  // another foreground job (changing its mode would stop this process).
  bool isTerminal() const { return terminal_; }

  // Never waits: Escape after an interrupt, otherwise the next key typed, or 0.
  // Reads nothing while the run is a background job after a stop and continue.
  int pollKey();

 private:
  bool refill();
  // The signal handlers let go of this terminal.
  void forgetTerminal();

  int fd_;
  bool terminal_ = false;
#if !defined(_WIN32)
  termios savedMode_{};
#endif
  InterruptAsEscape interrupts_;
  std::array<unsigned char, 64> pending_{};
  int pendingStart_ = 0;
  int pendingEnd_ = 0;
};

// A key source that answers Escape at its `escapeAtPoll`-th call (counted
// from 1) and every call after; before that it asks `keys`. With the poll
// made once per counted cycle, this stops a run after that many cycles.
std::function<int()> escapeAtPoll(long escapeAtPoll, std::function<int()> keys);

}  // namespace quendra
