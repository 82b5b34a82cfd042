// The progress bar of a sweep on a terminal: runs finished of all, runs
// going on, and the time so far.
#pragma once

#include <string>

namespace quendra {

struct SweepProgress {
  bool enabled = false;  // only when standard error is a terminal
  double startTime = 0;  // s, host clock
  bool shown = false;
};

// "[##########..........] 12 of 24 runs, 4 running, 0:07"
std::string sweepProgressText(int finished, int running, int total, double elapsed);

// Rewrites the bar in place.
void showSweepProgress(SweepProgress& progress, int finished, int running, int total, double now);

// Ends the bar's line, so the next output starts on its own line.
void finishSweepProgress(SweepProgress& progress);

}  // namespace quendra
