#include "platform/terminal_keyboard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

#if defined(_WIN32)

namespace quendra {

namespace {

// An interrupt or terminate arrived; the run reads it through the key poll.
std::atomic<bool> stopAsked{false};
std::atomic<bool> guarded{false};

extern "C" void raiseStop(int) {
  stopAsked.store(true);
}

}  // namespace

InterruptAsEscape::InterruptAsEscape() {
  if (guarded.exchange(true)) return;
  outermost_ = true;
  stopAsked.store(false);
  saved_[0] = std::signal(SIGINT, raiseStop);
  saved_[1] = std::signal(SIGTERM, raiseStop);
}

InterruptAsEscape::~InterruptAsEscape() {
  if (!outermost_) return;
  std::signal(SIGINT, saved_[0] == SIG_ERR ? SIG_DFL : saved_[0]);
  std::signal(SIGTERM, saved_[1] == SIG_ERR ? SIG_DFL : saved_[1]);
  guarded.store(false);
}

bool interruptReceived() {
  return stopAsked.load();
}

// No terminal keys on this system: only the stop signals reach the run.
TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {}
TerminalKeyboard::~TerminalKeyboard() = default;
bool TerminalKeyboard::refill() {
  return false;
}
void TerminalKeyboard::forgetTerminal() {}
int TerminalKeyboard::pollKey() {
  return interruptReceived() ? kEscapeKey : 0;
}

}  // namespace quendra

#else

#include <pthread.h>
#include <unistd.h>

namespace quendra {

namespace {

// The one piece of global state of the program. A signal handler can reach
// nothing else: it cannot be handed a record, and it may touch nothing but a
// lock-free atomic. The run reads it through the key poll. Its bits:
enum SignalStateBits : int {
  kStopAsked = 1 << 0,       // an interrupt, terminate or hang-up arrived
  kGuarded = 1 << 1,         // a guard's handlers are in place
  kKeyboardWanted = 1 << 2,  // a keyboard holds a terminal in its mode
  kKeyboardMode = 1 << 3,    // ... and the terminal is in that mode now
  kHadCanonical = 1 << 4,    // the terminal's own mode had ICANON
  kHadEcho = 1 << 5,         // ... and ECHO
  kDescriptorShift = 8,      // the keyboard's descriptor, from this bit up
};
std::atomic<int> signalState{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kLeavingSignals[] = {SIGQUIT, SIGTSTP, SIGCONT};

int keyboardDescriptor(int state) {
  return state >> kDescriptorShift;
}

bool inForeground(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  return foreground == -1 || foreground == getpgrp();
}

// The keyboard's mode, from whatever mode the terminal has now. Async-signal-safe.
bool setKeyboardMode(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // A read returns at once with whatever has been typed, possibly nothing.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

// The terminal's own canonical and echo flags back. Async-signal-safe.
void giveTerminalBack(int state) {
  if ((state & kKeyboardMode) == 0) return;
  const int fd = keyboardDescriptor(state);
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return;
  if (state & kHadCanonical) mode.c_lflag |= ICANON;
  if (state & kHadEcho) mode.c_lflag |= ECHO;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &mode);
  signalState.fetch_and(~kKeyboardMode);
}

extern "C" void raiseInterruptFlag(int) {
  signalState.fetch_or(kStopAsked);
}

// Back from a stop: the keyboard's mode again, if the run is in the foreground.
// Async-signal-safe.
void takeTerminalAgain() {
  const int state = signalState.load();
  if ((state & kKeyboardWanted) == 0 || (state & kKeyboardMode) != 0) return;
  const int fd = keyboardDescriptor(state);
  if (inForeground(fd) && setKeyboardMode(fd)) signalState.fetch_or(kKeyboardMode);
}

extern "C" void onLeavingSignal(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGCONT) {
    takeTerminalAgain();
    errno = savedErrno;
    return;
  }
  giveTerminalBack(signalState.load());
  // The signal's own effect: a stop here, from which SIGCONT returns; a quit
  // ends the process when this handler returns.
  struct sigaction ordinary {};
  ordinary.sa_handler = SIG_DFL;
  sigemptyset(&ordinary.sa_mask);
  struct sigaction ours {};
  sigaction(signalNumber, &ordinary, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  raise(signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  sigaction(signalNumber, &ours, nullptr);
  // Continued, or never stopped: the kernel drops a stop signal sent to an
  // orphaned process group.
  takeTerminalAgain();
  errno = savedErrno;
}

void installHandler(int signalNumber, void (*handler)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Every signal of the set waits while one is handled. No SA_RESETHAND: a
  // second Ctrl-C, or the second signal that `timeout` sends to the group,
  // must not kill a run that is ending on the first.
  for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
  for (int other : kLeavingSignals) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, &saved);
}

bool isFinalByte(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

InterruptAsEscape::InterruptAsEscape() {
  if (signalState.load() & kGuarded) return;
  outermost_ = true;
  signalState.fetch_or(kGuarded);
  int k = 0;
  for (int signalNumber : kStopSignals)
    installHandler(signalNumber, raiseInterruptFlag, saved_[k++]);
  for (int signalNumber : kLeavingSignals)
    installHandler(signalNumber, onLeavingSignal, saved_[k++]);
  // A signal ignored by whoever started the program stays ignored: a hang-up
  // under nohup, an interrupt of a background job of a script.
  k = 0;
  sigset_t taken;
  sigemptyset(&taken);
  for (int signalNumber : kStopSignals) sigaddset(&taken, signalNumber);
  for (int signalNumber : kLeavingSignals) sigaddset(&taken, signalNumber);
  for (int signalNumber : kStopSignals) {
    if (saved_[k].sa_handler == SIG_IGN) sigaction(signalNumber, &saved_[k], nullptr);
    ++k;
  }
  for (int signalNumber : kLeavingSignals) {
    if (saved_[k].sa_handler == SIG_IGN) sigaction(signalNumber, &saved_[k], nullptr);
    ++k;
  }
  // Signals held back by the one who started the program (or sent before its
  // handlers were in place) arrive now, and are taken.
  pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

InterruptAsEscape::~InterruptAsEscape() {
  if (!outermost_) return;
  int k = 0;
  for (int signalNumber : kStopSignals) sigaction(signalNumber, &saved_[k++], nullptr);
  for (int signalNumber : kLeavingSignals) sigaction(signalNumber, &saved_[k++], nullptr);
  signalState.fetch_and(~(kGuarded | kStopAsked));
}

bool interruptReceived() {
  return (signalState.load() & kStopAsked) != 0;
}

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {
  if (isatty(fd_) == 0) return;
  // Setting the mode of our controlling terminal from a background job would
  // stop the process; such a run simply has no keys.
  if (!inForeground(fd_)) return;
  if (tcgetattr(fd_, &savedMode_) != 0) return;
  // The handlers of a stop or quit need the descriptor and the flags to give back.
  int state = (fd_ << kDescriptorShift) | kKeyboardWanted | kKeyboardMode;
  if (savedMode_.c_lflag & ICANON) state |= kHadCanonical;
  if (savedMode_.c_lflag & ECHO) state |= kHadEcho;
  signalState.fetch_or(state);
  terminal_ = setKeyboardMode(fd_);
  if (!terminal_) forgetTerminal();
}

void TerminalKeyboard::forgetTerminal() {
  int state = signalState.load();
  while (!signalState.compare_exchange_weak(state, state & (kStopAsked | kGuarded))) {
  }
}

TerminalKeyboard::~TerminalKeyboard() {
  if (!terminal_) return;
  const bool inMode = (signalState.load() & kKeyboardMode) != 0;
  forgetTerminal();
  // A run continued in the background has the terminal's own mode already,
  // and setting it from there would stop the process.
  if (inMode) tcsetattr(fd_, TCSANOW, &savedMode_);
}

bool TerminalKeyboard::refill() {
  if (pendingStart_ > 0) {
    int kept = 0;
    for (int i = pendingStart_; i < pendingEnd_; ++i) pending_[kept++] = pending_[i];
    pendingStart_ = 0;
    pendingEnd_ = kept;
  }
  const auto room = static_cast<size_t>(static_cast<int>(pending_.size()) - pendingEnd_);
  if (room == 0) return false;
  ssize_t got;
  do {
    got = read(fd_, pending_.data() + pendingEnd_, room);
  } while (got < 0 && errno == EINTR && !interruptReceived());
  if (got <= 0) return false;
  pendingEnd_ += static_cast<int>(got);
  return true;
}

int TerminalKeyboard::pollKey() {
  if (interruptReceived()) return kEscapeKey;
  if (!terminal_ || (signalState.load() & kKeyboardMode) == 0) return 0;
  if (pendingStart_ == pendingEnd_ && !refill()) return 0;
  const unsigned char first = pending_[pendingStart_++];
  if (first != kEscapeKey) return first;
  // A lone Escape byte is the Escape key; Escape followed at once by '[' or
  // 'O' is an arrow or function key, whose bytes the terminal sends together.
  if (pendingStart_ == pendingEnd_) refill();
  if (pendingStart_ == pendingEnd_) return kEscapeKey;
  const unsigned char introducer = pending_[pendingStart_];
  if (introducer != '[' && introducer != 'O') return kEscapeKey;
  ++pendingStart_;
  while (true) {
    if (pendingStart_ == pendingEnd_ && !refill()) return kTerminalSequenceKey;
    const unsigned char c = pending_[pendingStart_++];
    if (introducer == 'O' || isFinalByte(c)) return kTerminalSequenceKey + c;
  }
}

}  // namespace quendra

#endif

namespace quendra {

std::function<int()> escapeAtPoll(long escapeAtPoll, std::function<int()> keys) {
  auto polls = std::make_shared<long>(0);
  return [escapeAtPoll, polls, keys = std::move(keys)]() {
    *polls += 1;
    if (*polls >= escapeAtPoll) return kEscapeKey;
    return keys ? keys() : 0;
  };
}

}  // namespace quendra
