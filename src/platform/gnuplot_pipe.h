// Runs gnuplot on a script fed through a pipe and keeps what it prints: a
// script that sets no output file writes its picture to standard output, so
// that the program, not gnuplot, writes the file (through the atomic writer).
#pragma once

#include <string>

namespace quendra {

enum class GnuplotOutcome { Done, NoGnuplot, Failed };

struct GnuplotRun {
  GnuplotOutcome outcome = GnuplotOutcome::Failed;
  std::string output;  // gnuplot's standard output
  std::string said;    // gnuplot's standard error, whole
  std::string reason;  // why not, for NoGnuplot and Failed: with gnuplot's first words
};

// Runs `gnuplot` (a program name looked up on the path, or a path) with the
// script on its standard input, in `directory` when one is named (a script
// reading files by their names reads them there).
GnuplotRun runGnuplot(const std::string& gnuplot, const std::string& script,
                      const std::string& directory = "");

}  // namespace quendra
