/*
 * Shows a run's progress on one line of standard error that is rewritten in place. The caller
 * passes the time in seconds, from the same clock as startTime; showProgress drops calls that come
 * too soon after the last one shown, and finishProgress forces a last line and ends it.
 */
#include "frontend/progress_line.h"

#include <cstdio>

#include "run/simulation.h"

namespace quendra {

void formatProgress(char* out, int size, const RunState& state, double elapsed) {
  const RunParameters& p = state.parameters;
  char updates[64];
  // Only a run with a limit counts its histogram updates; the others show cycles.
  if (p.pairCollisions == PairCollisionsOn && p.cycleLimit > 0) {
    std::snprintf(updates, sizeof updates, "histogram update %d of %d",
                  static_cast<int>(state.loop.histogramUpdates), static_cast<int>(p.cycleLimit));
  } else {
    std::snprintf(updates, sizeof updates, "%lld counted cycles, until Escape",
                  static_cast<long long>(state.loop.countedCycles));
  }
  // With no time elapsed the rate is shown as 0 rather than divided by zero.
  const double rate = elapsed > 0 ? static_cast<double>(state.loop.events) / elapsed : 0;
  std::snprintf(out, static_cast<size_t>(size), "%s, simulated %.3E s, %.3E events/s", updates,
                state.measurements.simulatedTime, rate);
}

std::string progressText(const RunState& state, double elapsed) {
  char line[160];
  formatProgress(line, sizeof line, state, elapsed);
  return line;
}

void showProgress(ProgressLine& progress, const RunState& state, double now) {
  // At most ten lines a second: after one at 5.00 s, a call at 5.05 s returns here.
  if (!progress.enabled || now - progress.lastShown < 0.1) return;
  progress.lastShown = now;
  progress.shownOnce = true;
  // Carriage return and clear-to-end-of-line rewrite the same terminal line.
  char line[160];
  formatProgress(line, sizeof line, state, now - progress.startTime);
  std::fprintf(stderr, "\r%s\x1b[K", line);
  std::fflush(stderr);
}

void finishProgress(ProgressLine& progress, const RunState& state, double now) {
  if (!progress.enabled) return;
  // Any clock reading from 0 up is now more than 0.1 past lastShown, so the last state is shown
  // however recent the previous line was.
  progress.lastShown = -1;
  showProgress(progress, state, now);
  std::fputs("\n", stderr);
}

}  // namespace quendra
