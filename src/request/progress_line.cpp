/*
 * Formats the state of a run as one line of text and redraws it in place on standard error. Each
 * engine has a formatter that writes into a caller's buffer, a wrapper that returns the text as a
 * string, and a function that shows it. The exact engine's line is limited in rate through the
 * shared ProgressLine, and finishProgress draws it a last time and ends it. The fast engine's line
 * is drawn at every call, so its caller sets the pace.
 */
#include "request/progress_line.h"

#include <cmath>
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
  // At zero elapsed time the rate is shown as 0 instead of dividing by it.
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
  // The time of the last drawing moves only when a line is drawn, so skipped calls do not put off
  // the next one.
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
  // Setting the last time back to -1 lets the final state past the tenth-of-a-second limit in
  // showProgress, even just after a drawing.
  progress.lastShown = -1;
  showProgress(progress, state, now);
  std::fputs("\n", stderr);
}

void formatFastProgress(char* out, int size, std::uint64_t done, std::uint64_t total,
                        double collisionsPerSecond) {
  // The dashes stay when there is no rate yet or when done exceeds total, where the unsigned
  // subtraction below would wrap to a huge number.
  char left[32] = "--:--";
  if (collisionsPerSecond > 0 && done <= total) {
    // With 902 collisions left at 10 per second this is 90.2 s, rounded up to 91 and shown as
    // 1:31. From 3.6e7 s, which is 10000 hours, the value is not converted, so a tiny rate cannot
    // overflow the integer.
    const double seconds = static_cast<double>(total - done) / collisionsPerSecond;
    // Whole seconds, rounded up, so that the clock says 0:00 only at the end.
    const long long whole = seconds < 3.6e7 ? static_cast<long long>(std::ceil(seconds)) : -1;
    if (whole < 0) {
      // Hours appear from 3600 s on: 3725 s reads 1:02:05.
      std::snprintf(left, sizeof left, "> 10000 h");
    } else if (whole >= 3600) {
      std::snprintf(left, sizeof left, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                    whole % 60);
    } else {
      std::snprintf(left, sizeof left, "%lld:%02lld", whole / 60, whole % 60);
    }
  }
  std::snprintf(out, static_cast<size_t>(size),
                "%.3E of %.3E collisions, %.3E collisions/s, %s to go", static_cast<double>(done),
                static_cast<double>(total), collisionsPerSecond, left);
}

std::string fastProgressText(std::uint64_t done, std::uint64_t total, double collisionsPerSecond) {
  char line[160];
  formatFastProgress(line, sizeof line, done, total, collisionsPerSecond);
  return line;
}

void showFastProgress(ProgressLine& progress, std::uint64_t done, std::uint64_t total,
                      double collisionsPerSecond) {
  if (!progress.enabled) return;
  char line[160];
  formatFastProgress(line, sizeof line, done, total, collisionsPerSecond);
  std::fprintf(stderr, "\r%s\x1b[K", line);
  std::fflush(stderr);
  progress.shownOnce = true;
}

}  // namespace quendra
