// The plots of a sweep, drawn by gnuplot from the sweep's CSV files: Z =
// PV/(NkT) against the packing fraction beside the ideal gas and the
// Kolafa-Labik-Malijevsky equation of the bulk fluid (and, between walls, the
// walled-box prediction), and the collision rate over the dilute-gas rate
// against the Enskog factor (the contact value), each as PNG and SVG.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/walled_box.h"
#include "sweep/sweep_results.h"

namespace quendra {

inline constexpr const char* kSweepScriptName = "sweep.gp";
inline constexpr const char* kPressurePlotName = "sweep-z";            // .png and .svg
inline constexpr const char* kCollisionPlotName = "sweep-collisions";  // .png and .svg
inline constexpr const char* kGnuplotLogName = "sweep-gnuplot.log";  // what gnuplot said

// A sweep whose runs all have reflecting walls, the same number of molecules
// and the same container: its plots add the walled-box prediction, hard
// spheres in that box against the packing fraction.
struct WalledSweep {
  long molecules = 0;
  WalledShape shape = WalledShape::Cube;
};
std::optional<WalledSweep> walledSweepOf(const std::vector<SweepRow>& rows);

// The gnuplot script, reading the CSV files of its own directory; `subtitle`
// describes the gas (empty for none). With `walls` each plot also draws the
// prediction for hard spheres in that walled box beside the bulk fluid's.
std::string gnuplotScript(const std::string& subtitle,
                          const std::optional<WalledSweep>& walls = std::nullopt);

enum class PlotOutcome { Made, NoGnuplot, Failed };

struct PlotResult {
  PlotOutcome outcome = PlotOutcome::Failed;
  std::string reason;  // why not, for NoGnuplot and Failed
};

// A file gnuplot reads or makes: its name in the scratch directory, and for
// what it makes, where it goes.
struct PlotFile {
  std::string name;
  std::string text;    // what an input holds
  std::string target;  // where an output goes (an output only)
};

// Draws the plots in a scratch directory of their own, made beside
// `beside`: the inputs are written there, gnuplot runs there, and each output
// it made then goes to its target through the atomic writer, as every file
// the programs write does (gnuplot's own `set output` would follow a link
// planted at the name and leave half a picture on a full disk). What gnuplot
// said, when it said anything, goes to `logTarget` the same way (empty: to
// nowhere). The scratch directory is removed again.
PlotResult drawPlotsSafely(const std::string& beside, const std::vector<PlotFile>& inputs,
                           const std::string& script, const std::string& gnuplot,
                           const std::vector<PlotFile>& outputs, const std::string& logTarget);

}  // namespace quendra
