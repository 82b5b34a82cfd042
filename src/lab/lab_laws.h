// The law panels: what an experiment shows its law with, from the stage means
// with their error bars and the theory line through them. A script names its
// panel in one line, `plot Y against X`:
//
//   plot pressure against 1/volume       Boyle: p = N k T / V
//   plot volume against temperature      Charles: V = N k T / p
//   plot pressure against temperature    Gay-Lussac: p = N k T / V
//   plot temperature against volume      the adiabat, T V^(2/3) constant
//   plot ln molecules against time       effusion, Graham's slopes
//   plot temperature against time        each species converging
//   plot speeds against maxwell          the speed histogram at four times (lab_stages.h)
//   plot kurtosis against time           <v^4>/<v^2>^2 of the components
//
// A panel is a list of series in display units, for gnuplot or a page to draw.
// Standard library and src/model alone.
#pragma once

#include <string>
#include <vector>

#include "lab/lab_stages.h"

namespace quendra::lab {

enum class LawPanel {
  PressureAgainstInverseVolume,
  VolumeAgainstTemperature,
  PressureAgainstTemperature,
  TemperatureAgainstVolume,
  LnMoleculesAgainstTime,
  TemperatureAgainstTime,
  SpeedsAgainstMaxwell,
  KurtosisAgainstTime,
};

// The words after "plot", as one string ("pressure against 1/volume"):
// "" and the panel, or the fault listing what may be plotted.
std::string parseLawPanel(const std::string& words, LawPanel& panel);
std::string lawPanelWords(LawPanel panel);

struct LawSeries {
  enum class Style { Points, Line, Thin, Theory };  // Theory: the law's own line, in black
  std::string title;
  Style style = Style::Line;
  std::vector<double> x, y;
  std::vector<double> xError, yError;  // empty, or one a point
};

struct LawPlot {
  std::string title, xLabel, yLabel;
  bool xFromZero = false, yFromZero = false;  // the axis starts at 0
  bool yLog = false;
  double yMax = 0;  // the axis's top; 0 lets it fit the data
  std::vector<LawSeries> series;
};

// What a panel draws; names are the species' names (one or two).
LawPlot lawPlot(LawPanel panel, const LabRecord& record, const std::vector<LabStage>& stages,
                const LabSetup& setup, const std::vector<std::string>& names);

// A panel as JSON for a page: {"title", "xLabel", "yLabel", "xFromZero",
// "yFromZero", "yLog", "yMax", "series": [{"title", "style" ("points", "line",
// "thin" or "theory"), "x", "y", "xError", "yError"}]}, a break in a line as
// null in x and y.
std::string lawPlotJson(const LawPlot& plot);

// The kurtosis of the velocity components of N molecules sharing a fixed
// kinetic energy in this box (maxwellKurtosis of their free components).
double stageKurtosis(const LabSetup& setup, double molecules);

// The temperature on the hard-sphere adiabat through (t0, v0) at volume v, for
// n molecules of diameter d: d ln T = -(2/3) Z d ln V with the Carnahan-
// Starling Z on the volume the centres reach (each edge less d between walls),
// T = t0 (V0/V)^(2/3) exp((2/3) (a(eta) - a(eta0))), a the excess free
// energy (4 eta - 3 eta^2) / (1 - eta)^2. Edges are the boxes' (m).
double hardSphereAdiabat(double t0, const Vec3& edges0, const Vec3& edges, double n, double d,
                         bool walls);

}  // namespace quendra::lab
