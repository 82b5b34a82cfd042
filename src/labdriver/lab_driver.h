// `quendra lab SCRIPT [--csv FILE] [--png FILE]`: runs an experiment script
// on the lab engine headless, prints a progress line and a summary, and
// writes the measurements frame by frame as CSV and their plot as PNG.
#pragma once

#include <span>
#include <string>

#include "lab/lab_gas.h"
#include "lab/lab_script.h"

namespace quendra {

struct LabTools {
  std::string gnuplot = "gnuplot";  // looked up on the path
  // The example experiments installed with the program: a SCRIPT that is no
  // file here and names no directory is looked up there, with or without
  // its ".txt". Empty: none.
  std::string experiments;
};

// Returns the exit status: 0 done, 1 a file could not be written or plotted,
// 2 a bad option, script or value (one line naming the line and the fault;
// nothing written), 3 stopped by an interrupt, terminate or hang-up signal
// (the frames measured until then written; 1 still when a file could not be).
int runLab(std::span<const std::string> arguments, const LabTools& tools);

}  // namespace quendra
