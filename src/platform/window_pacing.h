// How fast the window lets the gas run. The simulation itself has no clock:
// the window delays the end of a display cycle until the cycle has been on
// screen long enough, and decides which cycles are presented at all. Nothing
// here touches the run's numbers, so every pace gives the same results.
#pragma once

#include "display/display.h"
#include "model/physical_model.h"

namespace quendra {

// At the default pace a molecule at the root-mean-square speed covers about
// this many screen pixels per second: a few seconds to cross the container.
inline constexpr double kDefaultScreenSpeed = 120;
inline constexpr double kMinCyclesPerSecond = 2;
inline constexpr double kMaxCyclesPerSecond = 2000;
// The animation speed is the default pace times 2^speedStep.
inline constexpr int kSlowestSpeedStep = -4;
inline constexpr int kFastestSpeedStep = 6;
// At full speed the screen is still shown about this often.
inline constexpr double kFullSpeedPresentRate = 60;
// A run that falls further behind its schedule than this starts afresh from
// now instead of hurrying through the cycles it missed.
inline constexpr double kMaxLag = 0.25;

struct PacingState {
  int speedStep = 0;
  bool fullSpeed = false;
  double baseCyclesPerSecond = 0;  // display cycles per second at speed step 0
  double refreshRate = 60;         // presents per second the display can show
  bool scheduled = false;          // false until the first cycle, and after a change of pace
  double lastDue = 0;              // when the previous cycle was due on screen, s
  double lastPresent = -1e300;     // when the screen was last presented, s
};

// Display cycles per second for the default pace of this gas.
double defaultCyclesPerSecond(const PhysicalModel& model, const ViewLayout& layout);

// Cycles per second at the current speed step (not at full speed).
double pacedCyclesPerSecond(const PacingState& pacing);

// Moves the speed step by delta within its limits; the schedule restarts.
void changeSpeed(PacingState& pacing, int delta);
void toggleFullSpeed(PacingState& pacing);

struct CycleDecision {
  double waitUntil;  // hold the end of the cycle until this time, s
  bool present;      // show the screen then
};

// Called when a display cycle has been computed at time `now` (s, any
// monotonic origin): when to let the run go on, and whether to present.
CycleDecision decideAfterCycle(PacingState& pacing, double now);

// A readable pace for the window's title: "1x", "4x", "1/2x", "full speed".
const char* paceName(const PacingState& pacing);

}  // namespace quendra
