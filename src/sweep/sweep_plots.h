// The plots of a sweep, drawn by gnuplot from the sweep's CSV files: Z =
// PV/(NkT) against the packing fraction beside the ideal gas and the
// Kolafa-Labik-Malijevsky equation, and the collision rate over the dilute-gas
// rate against the Enskog factor (the contact value), each as PNG and SVG.
#pragma once

#include <string>

namespace quendra {

inline constexpr const char* kSweepScriptName = "sweep.gp";
inline constexpr const char* kPressurePlotName = "sweep-z";            // .png and .svg
inline constexpr const char* kCollisionPlotName = "sweep-collisions";  // .png and .svg
inline constexpr const char* kGnuplotLogName = "sweep-gnuplot.log";

// The gnuplot script, reading the CSV files of its own directory; `subtitle`
// describes the gas (empty for none).
std::string gnuplotScript(const std::string& subtitle);

enum class PlotOutcome { Made, NoGnuplot, Failed };

struct PlotResult {
  PlotOutcome outcome = PlotOutcome::Failed;
  std::string reason;  // why not, for NoGnuplot and Failed
};

// Runs `gnuplot` (a program name looked up on the path, or a path) in
// `directory` with the script fed through a pipe.
PlotResult drawPlots(const std::string& directory, const std::string& script,
                     const std::string& gnuplot);

}  // namespace quendra
