/*
 * Writes the gnuplot script that sets a sweep's runs against hard-sphere theory, and runs gnuplot
 * to make the pictures. walledSweepOf tells from the result rows whether a curve for a walled box
 * applies, and gnuplotScript takes that answer. The theory is tabulated here and embedded in the
 * script, so the script reads just the two CSV files from its working directory. drawPlotsSafely
 * knows nothing of the script's content and works from the file names it is given.
 */
#include "sweep/sweep_plots.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "request/result_table.h"
#include "io/atomic_file.h"
#include "model/run_parameters.h"
#include "model/theory.h"
#include "platform/gnuplot_pipe.h"
#include "sweep/sweep_results.h"

namespace quendra {

namespace {

// A quoted gnuplot string: single quotes, a doubled quote inside.
std::string gnuplotString(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

std::string theoryTable() {
  std::string table = "packing_fraction,z\n";
  constexpr int kPoints = 128;
  char line[64];
  // Gives 129 points from 0 to 0.64 in steps of 0.64 / 128 = 0.005, both ends included.
  for (int k = 0; k <= kPoints; ++k) {
    const double eta = 0.64 * k / kPoints;
    std::snprintf(line, sizeof line, "%.6g,%.8g\n", eta, hardSphereZ(eta));
    table += line;
  }
  return table;
}

// Hard spheres in the walled box of a sweep with this many molecules, from
// dilute to random close packing: Z and the collision rate over the dilute
// gas's against the packing fraction and the Enskog factor.
std::string walledTable(const WalledSweep& walls) {
  std::string table = "packing_fraction,z,enskog_factor,collision_ratio\n";
  constexpr int kPoints = 128;
  constexpr double kPi = 3.141592653589793;
  const double n = static_cast<double>(walls.molecules);
  char line[96];
  // Starts at 1, since a packing fraction of 0 would divide by zero in `reach`.
  for (int k = 1; k <= kPoints; ++k) {
    // The packing fraction fixes the size of the box. With lengths in diameters, n spheres have
    // the volume n * pi / 6, so a cube has edge^3 = n * pi / (6 * eta) and a sphere has radius^3 =
    // n / (8 * eta). For 100 molecules at 0.32 that is an edge of 5.47 or a radius of 3.39.
    const double eta = 0.64 * k / kPoints;
    // The edge of the cube, or the radius of the sphere, in diameters.
    const double reach = walls.shape == WalledShape::Cube ? std::cbrt(n * kPi / (6 * eta))
                                                          : std::cbrt(n / (8 * eta));
    // `reach` shrinks as eta grows, so this cuts the dense end of the curve in small sweeps: with
    // one molecule in a cube the last row is at 0.52, since 0.525 gives an edge of 0.999.
    if (reach < 1) continue;
    const BoxPrediction box = hardSpheresInThisBox(true, {walls.shape, reach, n}, eta);
    // The bulk line of the collision plot is y = x, so with this contact value as x the walled
    // curve departs from it by box.collisionFactor alone.
    const double g = contactValue(eta);
    std::snprintf(line, sizeof line, "%.6g,%.8g,%.8g,%.8g\n", eta, box.z, g,
                  g * box.collisionFactor);
    table += line;
  }
  return table;
}

}  // namespace

std::optional<WalledSweep> walledSweepOf(const std::vector<SweepRow>& rows) {
  if (rows.empty()) return std::nullopt;
  const SweepRow& first = rows.front();
  // One curve has to stand for the whole sweep, so a single row with another boundary, molecule
  // count or container rules it out.
  for (const SweepRow& row : rows) {
    if (row.boundary != BoundaryReflecting || row.molecules != first.molecules ||
        row.container != first.container) {
      return std::nullopt;
    }
  }
  return WalledSweep{first.molecules,
                     first.container == ContainerSphere ? WalledShape::Sphere : WalledShape::Cube};
}

std::string gnuplotScript(const std::string& subtitle, const std::optional<WalledSweep>& walls) {
  const std::string means = gnuplotString(kSweepMeansName);
  const std::string runs = gnuplotString(kSweepCsvName);
  // The title stands in double quotes in the script, where gnuplot turns a backslash and an n into
  // a line break. The subtitle goes in unescaped, so it must hold no double quote or backslash.
  const std::string title = subtitle.empty() ? "" : "\\n" + subtitle;
  // Between walls the runs are set against hard spheres in their own box.
  std::string walledData;
  std::string walledTitle;
  if (walls) {
    const std::string container = walls->shape == WalledShape::Cube ? "cube" : "sphere";
    walledData = "# Hard spheres in this walled box (" + std::to_string(walls->molecules) +
                 " molecules in a " + container +
                 "; docs/walled-box.md), tabulated by quendra.\n"
                 "$walled << EOD\n" +
                 walledTable(*walls) + "EOD\n";
    walledTitle = gnuplotString("hard spheres in this walled box (" +
                                std::to_string(walls->molecules) + " in a " + container + ")");
  }
  // Order matters inside the script: the separator and header settings come before the data is
  // read, and etaMax is saved before the second stats overwrites STATS_max. gSpan falls back to 1
  // when the Enskog factor does not vary, as with a single packing fraction, or the axis would
  // have no width; factors from 1.5 to 2.5 give an axis from 1.4 to 2.6. The closing `set output`
  // makes gnuplot finish the last file.
  std::string script =
      "# Z = PV/(NkT) of hard spheres against their packing fraction, and their\n"
      "# collision rate against the Enskog factor: every run from " +
      std::string(kSweepCsvName) +
      ", the mean and\n"
      "# standard error over the seeds from " +
      std::string(kSweepMeansName) +
      ". Made by quendra sweep; to draw\n"
      "# the plots again, run gnuplot " +
      std::string(kSweepScriptName) +
      " in this directory.\n"
      "set datafile separator ','\n"
      "set datafile columnheaders\n"
      "# Hard-sphere theory of the bulk fluid (Kolafa-Labik-Malijevsky), tabulated by\n"
      "# quendra.\n"
      "$theory << EOD\n" +
      theoryTable() + "EOD\n" + walledData + "stats " + means +
      " using 'packing_fraction' nooutput\n"
      "etaMax = STATS_max\n"
      "stats " +
      means +
      " using 'enskog_factor' nooutput\n"
      "gMin = STATS_min\n"
      "gMax = STATS_max\n"
      "gSpan = gMax > gMin ? gMax - gMin : 1\n"
      "set samples 300\n"
      "set grid lc rgb '#dddddd'\n"
      "set key top left box opaque\n"
      "do for [kind in 'png svg'] {\n"
      "  if (kind eq 'png') {\n"
      "    if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
      "      set terminal pngcairo size 900,640 font 'sans,12'\n"
      "    } else {\n"
      "      set terminal png size 900,640\n"
      "    }\n"
      "  } else {\n"
      "    set terminal svg size 900,640 font 'sans,12'\n"
      "  }\n"
      "  set output '" +
      kPressurePlotName +
      ".'.kind\n"
      "  set title \"Hard spheres: pressure against packing fraction" +
      title +
      "\"\n"
      "  set xlabel 'packing fraction (share of the volume the molecules fill)'\n"
      "  set ylabel 'Z = PV/(NkT)'\n"
      "  set xrange [0:etaMax * 1.08]\n"
      "  set yrange [0:*]\n"
      "  plot " +
      runs +
      " using 'packing_fraction':'z_measured' with points pt 7 ps 0.5 lc rgb '#b0b0b0' "
      "title 'each run', \\\n"
      "       " +
      means +
      " using 'packing_fraction':'z_mean':'z_standard_error' with yerrorbars pt 7 ps 1.2 "
      "lw 1.5 lc rgb '#c00000' title 'mean and standard error over the seeds', \\\n"
      "       1 with lines dt 2 lw 1.5 lc rgb '#000000' title 'ideal gas, Z = 1', \\\n"
      "       $theory using 'packing_fraction':'z' with lines lw 2 lc rgb '#0050c0' "
      "title 'hard spheres, bulk fluid (Kolafa-Labik-Malijevsky)'" +
      (walls ? ", \\\n       $walled using 'packing_fraction':'z' with lines lw 2 dt 4 "
               "lc rgb '#008000' title " +
                   walledTitle
             : std::string()) +
      "\n"
      "  set output '" +
      kCollisionPlotName +
      ".'.kind\n"
      "  set title \"Hard spheres: collision rate against the Enskog factor" +
      title +
      "\"\n"
      "  set xlabel 'Enskog factor: contact value g(d) = (Z - 1)/(4 e) at packing fraction e'\n"
      "  set ylabel 'measured collision rate / ideal-gas rate'\n"
      "  set xrange [gMin - 0.1 * gSpan:gMax + 0.1 * gSpan]\n"
      "  set autoscale y\n"
      "  plot " +
      runs +
      " using 'enskog_factor':'collision_rate_ratio' with points pt 7 ps 0.5 "
      "lc rgb '#b0b0b0' title 'each run', \\\n"
      "       " +
      means +
      " using 'enskog_factor':'collision_ratio_mean':'collision_ratio_standard_error' with "
      "yerrorbars pt 7 ps 1.2 lw 1.5 lc rgb '#c00000' "
      "title 'mean and standard error over the seeds', \\\n"
      "       x with lines lw 2 lc rgb '#0050c0' title 'hard spheres, bulk fluid: y = x (Enskog)'" +
      (walls ? ", \\\n       $walled using 'enskog_factor':'collision_ratio' with lines lw 2 "
               "dt 4 lc rgb '#008000' title " +
                   walledTitle
             : std::string()) +
      "\n"
      "  set output\n"
      "}\n";
  return script;
}

namespace {

struct ScratchDirectory {
  std::string path;
  // Runs on every return from drawPlotsSafely, failures included. The overload with an error code
  // reports a failed removal without throwing, which in a destructor would end the program.
  ~ScratchDirectory() {
    // The path stays empty until mkdtemp has made the directory, so a failed start removes
    // nothing.
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// The bytes of a file gnuplot made; false when it made none.
bool readMade(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

}  // namespace

// Pictures are made in a scratch directory and reach their targets after gnuplot has succeeded, so
// a failed run leaves older ones as they were. The names in `inputs` and `outputs` must be those
// the script reads and writes.
PlotResult drawPlotsSafely(const std::string& beside, const std::vector<PlotFile>& inputs,
                           const std::string& script, const std::string& gnuplot,
                           const std::vector<PlotFile>& outputs, const std::string& logTarget) {
  PlotResult result;
  ScratchDirectory scratch;
  std::string pattern = (beside.empty() ? std::string(".") : beside) + "/.quendra-plot-XXXXXX";
  // mkdtemp writes the name it chose over the six X in `pattern`, so the path is taken from there
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    result.reason = "cannot make a scratch directory in " + beside + ": " + std::strerror(errno);
    return result;
  }
  scratch.path = pattern;
  for (const PlotFile& input : inputs) {
    const std::string fault = writeFileAtomically(scratch.path + "/" + input.name, input.text);
    if (!fault.empty()) {
      result.reason = fault;
      return result;
    }
  }
  const GnuplotRun run = runGnuplot(gnuplot, script, scratch.path);
  // A missing gnuplot keeps its own outcome, so that a caller can tell it from a plot that went
  // wrong.
  result.outcome = run.outcome == GnuplotOutcome::Done        ? PlotOutcome::Made
                   : run.outcome == GnuplotOutcome::NoGnuplot ? PlotOutcome::NoGnuplot
                                                              : PlotOutcome::Failed;
  result.reason = run.reason;
  // Comes before the return for a failed run, so that gnuplot's messages are kept then too. A
  // fault in writing the log turns success into failure, but does not replace the reason of an
  // earlier failure.
  if (!logTarget.empty() && !run.said.empty()) {
    const std::string fault = writeFileAtomically(logTarget, run.said);
    if (!fault.empty() && result.outcome == PlotOutcome::Made) {
      result = PlotResult{PlotOutcome::Failed, fault};
    }
  }
  if (result.outcome != PlotOutcome::Made) return result;
  // The first missing or unwritable picture ends the loop, and those already written stay: if
  // gnuplot made no third of four, the first two targets are new and the last two untouched.
  for (const PlotFile& output : outputs) {
    std::string picture;
    if (!readMade(scratch.path + "/" + output.name, picture)) {
      return PlotResult{PlotOutcome::Failed, "gnuplot made no " + output.name};
    }
    const std::string fault = writeFileAtomically(output.target, picture);
    if (!fault.empty()) return PlotResult{PlotOutcome::Failed, fault};
  }
  return result;
}

}  // namespace quendra
