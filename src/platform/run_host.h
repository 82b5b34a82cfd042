// Where a run is shown and where its keys come from: a window when one can be
// opened, otherwise headless on the same surface with the terminal's keys.
#pragma once

#include <memory>
#include <string>

#include "platform/sdl_window.h"
#include "platform/terminal_keyboard.h"
#include "run/run_time_services.h"

namespace quendra {

class RunHost {
 public:
  // With `tryWindow` false the run is headless without looking for a display.
  RunHost(bool tryWindow, const std::string& caption, const WindowRequest& request = {});

  GasWindow* window() { return window_.get(); }
  // Why there is no window (empty when there is one).
  const std::string& headlessReason() const { return headlessReason_; }
  bool keysFromTerminal() const { return keyboard_.isTerminal(); }

  // The next key from the window or the terminal; Escape after Ctrl-C.
  int pollKey();

  // True once Escape was typed or a stop signal arrived; the keys waiting
  // before it are taken and dropped, as the simulator drops every other key.
  bool stopRequested();

  // The local clock, this host's keys and, with a window, its pacing.
  HostServices services();

 private:
  TerminalKeyboard keyboard_;
  std::unique_ptr<GasWindow> window_;
  std::string headlessReason_;
};

}  // namespace quendra
