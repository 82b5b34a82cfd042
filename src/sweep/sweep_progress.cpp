/*
 * Draws a sweep's progress as one line on standard error, rewritten in place. showSweepProgress
 * marks the bar as shown, and finishSweepProgress ends the line only if that mark is set.
 */
#include "sweep/sweep_progress.h"

#include <cstdio>

namespace quendra {

namespace {

constexpr int kBarWidth = 30;

}  // namespace

std::string sweepProgressText(int finished, int running, int total, double elapsed) {
  // Rounds down: 7 of 24 runs fill 8 of the 30 places. finished must lie within 0 and total, or
  // one of the two lengths below turns negative.
  const int filled = total > 0 ? finished * kBarWidth / total : kBarWidth;
  std::string bar = "[" + std::string(static_cast<size_t>(filled), '#') +
                    std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
  // Minutes run on past the hour: 3661 s reads 61:01.
  const long seconds = elapsed > 0 ? static_cast<long>(elapsed) : 0;
  char text[120];
  std::snprintf(text, sizeof text, " %d of %d runs, %d running, %ld:%02ld", finished, total,
                running, seconds / 60, seconds % 60);
  return bar + text;
}

void showSweepProgress(SweepProgress& progress, int finished, int running, int total, double now) {
  if (!progress.enabled) return;
  progress.shown = true;
  // Carriage return and clear-to-end-of-line rewrite the same terminal line.
  std::fprintf(stderr, "\r%s\x1b[K",
               sweepProgressText(finished, running, total, now - progress.startTime).c_str());
  std::fflush(stderr);
}

void finishSweepProgress(SweepProgress& progress) {
  if (!progress.shown) return;
  progress.shown = false;
  std::fputs("\n", stderr);
}

}  // namespace quendra
