// The one-line progress report of a headless run on a terminal: histogram
// updates done of the limit, simulated time, events per second; or for the
// fast engine, collisions done, their rate and the time to go.
#pragma once

#include <cstdint>
#include <string>

namespace quendra {

struct RunState;

struct ProgressLine {
  bool enabled = false;   // only when standard error is a terminal
  double startTime = 0;   // s, host clock
  double lastShown = -1;  // s, host clock
  bool shownOnce = false;
};

// The text of the line for the state at `elapsed` seconds of wall time,
// written into out (cut to size); allocates nothing, as it runs with the gas.
void formatProgress(char* out, int size, const RunState& state, double elapsed);
std::string progressText(const RunState& state, double elapsed);

// Rewrites the line at most ten times a second.
void showProgress(ProgressLine& progress, const RunState& state, double now);

// Ends the line so the next output starts on its own line.
void finishProgress(ProgressLine& progress, const RunState& state, double now);

// The fast engine's line: collisions done of the run's total (settling
// included), collisions per second of wall time, and the time to go at that
// rate; allocates nothing.
void formatFastProgress(char* out, int size, std::uint64_t done, std::uint64_t total,
                        double collisionsPerSecond);
std::string fastProgressText(std::uint64_t done, std::uint64_t total, double collisionsPerSecond);

// Rewrites the terminal line with the fast engine's progress; the caller ends
// the line once shownOnce is set.
void showFastProgress(ProgressLine& progress, std::uint64_t done, std::uint64_t total,
                      double collisionsPerSecond);

}  // namespace quendra
