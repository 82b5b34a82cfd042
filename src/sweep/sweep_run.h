// `quendra sweep`: many independent runs, one process each and several at
// once, or their commands printed for another scheduler, or the results those
// commands left collected; then the CSV of every run, the means over the
// seeds and the plots.
#pragma once

#include <span>
#include <string>

namespace quendra {

struct SweepTools {
  std::string simulator;            // the quendra-sim that runs each gas
  std::string gnuplot = "gnuplot";  // looked up on the path
  int processors = 1;               // the default of --jobs
};

// Runs the sweep with these arguments (those after "sweep") and returns its
// exit status: 0 when every run gave a result, 1 when one did not or a file
// could not be written, 2 for a bad option, 130 after an interrupt.
int runSweep(std::span<const std::string> arguments, const SweepTools& tools);

}  // namespace quendra
