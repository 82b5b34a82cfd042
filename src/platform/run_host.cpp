/*
 * Merges the keys of the terminal and an optional window into one poll, and hands that poll, the
 * clock and the window's pacing to the run as callbacks.
 */
#include "platform/run_host.h"

namespace quendra {

RunHost::RunHost(bool tryWindow, const std::string& caption, const WindowRequest& request)
    : keyboard_(0) {
  if (tryWindow) {
    window_ = openGasWindow(caption, request, headlessReason_);
  } else {
    headlessReason_ = "a headless run was asked for";
  }
}

int RunHost::pollKey() {
  // The terminal first: it answers Escape once an interrupt has arrived.
  const int terminalKey = keyboard_.pollKey();
  if (terminalKey == kEscapeKey) return kEscapeKey;
  if (window_ != nullptr) {
    const int windowKey = window_->pollKey();
    if (windowKey != 0) return windowKey;
  }
  return terminalKey;
}

bool RunHost::stopRequested() {
  // With a, b and Escape waiting this takes all three and returns true; with only a and b it ends
  // at the 0.
  while (true) {
    const int key = pollKey();
    if (key == kEscapeKey) return true;
    if (key == 0) return false;
  }
}

HostServices RunHost::services() {
  HostServices host;
  host.readClock = readLocalClock;
  // The callbacks hold this object's address, so it must stay in place and outlive them.
  host.pollKey = [this] { return pollKey(); };
  host.stopRequested = [this] { return stopRequested(); };
  if (window_ != nullptr) {
    host.afterCycle = [window = window_.get()](const RunState& state) {
      window->afterCycle(state);
    };
  }
  return host;
}

}  // namespace quendra
