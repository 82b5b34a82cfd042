#include "platform/terminal_keyboard.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>

namespace quendra {

namespace {

// The one piece of global state of the program. A signal handler can reach
// nothing else: it cannot be handed a record, and writing anything but a
// sig_atomic_t from it is undefined. The run reads it through the key poll.
volatile std::sig_atomic_t interruptFlag = 0;

extern "C" void raiseInterruptFlag(int) {
  interruptFlag = 1;
}

void installHandler(int signalNumber, struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = raiseInterruptFlag;
  sigemptyset(&action.sa_mask);
  // Back to the default after the first signal, so a second Ctrl-C still ends
  // a program that has stopped polling.
  action.sa_flags = SA_RESETHAND;
  sigaction(signalNumber, &action, &saved);
}

bool isFinalByte(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

InterruptAsEscape::InterruptAsEscape() {
  interruptFlag = 0;
  installHandler(SIGINT, savedInterrupt_);
  installHandler(SIGTERM, savedTerminate_);
}

InterruptAsEscape::~InterruptAsEscape() {
  sigaction(SIGINT, &savedInterrupt_, nullptr);
  sigaction(SIGTERM, &savedTerminate_, nullptr);
}

bool interruptReceived() {
  return interruptFlag != 0;
}

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) {
  if (isatty(fd_) == 0) return;
  // Setting the mode of our controlling terminal from a background job would
  // stop the process; such a run simply has no keys.
  const pid_t foreground = tcgetpgrp(fd_);
  if (foreground != -1 && foreground != getpgrp()) return;
  if (tcgetattr(fd_, &savedMode_) != 0) return;
  termios mode = savedMode_;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // A read returns at once with whatever has been typed, possibly nothing.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  terminal_ = tcsetattr(fd_, TCSANOW, &mode) == 0;
}

TerminalKeyboard::~TerminalKeyboard() {
  if (terminal_) tcsetattr(fd_, TCSANOW, &savedMode_);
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
  if (!terminal_) return 0;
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

std::function<int()> escapeAtPoll(long escapeAtPoll, std::function<int()> keys) {
  auto polls = std::make_shared<long>(0);
  return [escapeAtPoll, polls, keys = std::move(keys)]() {
    *polls += 1;
    if (*polls >= escapeAtPoll) return kEscapeKey;
    return keys ? keys() : 0;
  };
}

}  // namespace quendra
