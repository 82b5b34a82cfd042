/*
 * Derives a default pace from the gas's typical speed and times the end of each cycle against it.
 * The speed controls only edit PacingState; decideAfterCycle reads it and advances the schedule
 * kept there. The waiting itself is left to the caller, which gets a time and a present flag.
 */
#include "platform/window_pacing.h"

#include <algorithm>
#include <cmath>

namespace quendra {

double defaultCyclesPerSecond(const PhysicalModel& model, const ViewLayout& layout) {
  const double cycleLength = model.stepDistance / model.maxComponentSpeed;
  const double pixelsPerCycle = model.rmsSpeed * cycleLength * layout.displayScale;
  if (!std::isfinite(pixelsPerCycle) || !(pixelsPerCycle > 0)) return 30;
  return std::clamp(kDefaultScreenSpeed / pixelsPerCycle, kMinCyclesPerSecond, kMaxCyclesPerSecond);
}

double pacedCyclesPerSecond(const PacingState& pacing) {
  return std::ldexp(pacing.baseCyclesPerSecond, pacing.speedStep);
}

void changeSpeed(PacingState& pacing, int delta) {
  pacing.speedStep = std::clamp(pacing.speedStep + delta, kSlowestSpeedStep, kFastestSpeedStep);
  pacing.scheduled = false;
}

void toggleFullSpeed(PacingState& pacing) {
  pacing.fullSpeed = !pacing.fullSpeed;
  pacing.scheduled = false;
}

CycleDecision decideAfterCycle(PacingState& pacing, double now) {
  if (pacing.fullSpeed) {
    const bool present = now - pacing.lastPresent >= 1 / kFullSpeedPresentRate;
    if (present) pacing.lastPresent = now;
    return {now, present};
  }
  const double period = 1 / pacedCyclesPerSecond(pacing);
  // Counting from the last due time, not from now, keeps small delays from adding up.
  double due = pacing.scheduled ? pacing.lastDue + period : now;
  if (now - due > kMaxLag) due = now;
  pacing.scheduled = true;
  pacing.lastDue = due;
  // Faster than the display refreshes, some cycles are computed but not shown.
  const double refresh = pacing.refreshRate > 0 ? pacing.refreshRate : 60;
  // The 0.999 absorbs rounding when a cycle falls just on a refresh; at 240 cycles per second and
  // 60 Hz, every fourth cycle is shown.
  const bool present = due - pacing.lastPresent >= 0.999 / refresh;
  if (present) pacing.lastPresent = due;
  return {due, present};
}

const char* paceName(const PacingState& pacing) {
  if (pacing.fullSpeed) return "full speed";
  static constexpr const char* kNames[] = {"1/16x", "1/8x", "1/4x", "1/2x", "1x", "2x",
                                           "4x",    "8x",   "16x",  "32x",  "64x"};
  // Step -4 is index 0 and step 0 is index 4, "1x"; the clamp in changeSpeed keeps the index
  // inside the table.
  return kNames[pacing.speedStep - kSlowestSpeedStep];
}

}  // namespace quendra
