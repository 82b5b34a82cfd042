// A run in a web page. The page cannot be held inside a display cycle as a
// window is, so the run goes the other way round: the page calls
// `advanceBrowserRun` once per animation frame, and the run computes the
// display cycles that are due by then, at the pace the window would keep.
// The keys are the window's:
//   Space        pause and resume
//   Right arrow  one display cycle while paused
//   + and -      double or halve the animation speed
//   F            full speed on and off
//   Escape       end the run (the result file is made)
// Every other key goes on to the simulator's key poll. Nothing here touches
// the run's numbers: every pace and every pause give the same results.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window_pacing.h"
#include "run/simulation.h"

namespace quendra {

// Key codes the page passes for keys that have no character.
inline constexpr int kBrowserEscapeKey = 27;
inline constexpr int kBrowserRightKey = 0x1001;

struct BrowserRun {
  std::unique_ptr<RunState> state = std::make_unique<RunState>();
  PacingState pacing;
  bool running = false;   // prepared and not yet ended
  bool finished = false;  // ended; `resultText` holds the result file
  bool paused = false;
  bool stepRequested = false;
  bool escapePressed = false;
  CycleOutcome ending = CycleOutcome::Continue;
  std::string resultText;
  // Optional: called after every readout of the run, with the readouts
  // current (the page keeps the blocks of its table's error bars).
  std::function<void(const RunState&)> afterReadout;
  // Keys for the simulator's poll, oldest first.
  std::array<int, 16> keys{};
  int keyStart = 0;
  int keyEnd = 0;
};

// Prepares the run on the screen already in `run.state->display` (the caller
// draws what surrounds the simulator's drawing). Returns an empty string, or
// the reason the simulator refuses the gas; the run is then not running.
std::string startBrowserRun(BrowserRun& run, const RunParameters& parameters);

// One key from the page, handled as the window handles it.
void pressBrowserKey(BrowserRun& run, int key);

struct BrowserFrame {
  int cycles = 0;        // display cycles computed in this frame
  bool redraw = false;   // the surface changed and should be shown
  bool ended = false;    // the run ended in this frame
};

// Computes the display cycles due by `now` (seconds, any monotonic origin),
// stopping early once `clock` passes `now + budget` so that the page keeps
// its frame rate; a run that falls behind starts its schedule afresh.
BrowserFrame advanceBrowserRun(BrowserRun& run, double now, double budget,
                               const std::function<double()>& clock);

// "paused", "finished", or the pace: "1x", "1/2x", "full speed", ...
std::string browserRunStatus(const BrowserRun& run);

}  // namespace quendra
