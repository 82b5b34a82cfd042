#include "labdriver/lab_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quendra {
namespace {

using namespace lab;

// A text in gnuplot's single quotes.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) {
    if (c == '\n' || c == '\r') continue;
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// What each panel against time shows; a panel is left out when all its
// quantities keep their first value.
struct TimePanel {
  const char* label;
  std::vector<Quantity> quantities;
};
const TimePanel kTimePanels[] = {
    {"temperature (K)", {QTemperature, QTemperature1, QTemperature2}},
    {"pressure (Pa)", {QPressure}},
    {"volume (m^3)", {QVolume}},
    {"molecules", {QMolecules, QMolecules1, QMolecules2}},
    {"mean speed (m/s)", {QMeanSpeed1, QMeanSpeed2}},
    {"collisions per second", {QCollisionRate, QWallHitRate}},
};

std::string timePanel(int k, int species, const std::vector<std::string>& names) {
  const std::string a = quoted(names.size() > 0 ? names[0] : "species 1");
  const std::string b = quoted(names.size() > 1 ? names[1] : "species 2");
  const std::string t = "'lab.csv' using ($1*1e9):";
  switch (k) {
    case 0:
      if (species == 2)
        return "plot " + t + "'temperature_K_1' with lines title " + a + ", " + t +
               "'temperature_K_2' with lines title " + b + ", " + t +
               "'temperature_K' with lines lc rgb 'black' title 'all'\n";
      return "plot " + t + "'temperature_K' with lines title 'T'\n";
    case 1:
      return "plot " + t +
             "'pressure_Pa':'pressure_error_Pa' with yerrorlines pt 7 ps 0.3 "
             "title 'p (window mean)', " +
             t + "'ideal_pressure_Pa' with lines title 'NkT/V'\n";
    case 2:
      return "plot " + t + "'volume_m3' with lines title 'V'\n";
    case 3:
      if (species == 2)
        return "plot " + t + "'molecules_1' with lines title " + a + ", " + t +
               "'molecules_2' with lines title " + b + "\n";
      return "plot " + t + "'molecules' with lines title 'N'\n";
    case 4:
      return "plot " + t + "'mean_speed_m_s' with lines title 'measured', " + t +
             "'maxwell_mean_speed_m_s' with lines title 'Maxwell-Boltzmann'\n";
    default:
      return "plot " + t + "'collision_rate_per_s' with lines title 'pairs', " + t +
             "'wall_hit_rate_per_s' with lines title 'wall hits'\n";
  }
}

}  // namespace

std::vector<bool> changingPanels(const LabRecord& record, int species) {
  std::vector<bool> changing;
  for (const TimePanel& panel : kTimePanels) {
    bool changes = false;
    for (Quantity q : panel.quantities) {
      if (species == 1 && (q == QTemperature2 || q == QMolecules2 || q == QMeanSpeed2)) continue;
      double lo = 1e300, hi = -1e300;
      for (const StageFrame& f : record.frames) {
        lo = std::min(lo, f.value[q]);
        hi = std::max(hi, f.value[q]);
      }
      if (hi - lo > 1e-7 * std::max(std::fabs(hi), std::fabs(lo))) changes = true;
    }
    changing.push_back(changes);
  }
  return changing;
}

std::string lawPanelCommands(const LawPlot& plot, int index) {
  std::string s;
  std::string plots;
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const LawSeries& series = plot.series[k];
    if (series.x.empty()) continue;
    const std::string name = "$law" + std::to_string(index) + "_" + std::to_string(k);
    const bool xErrors = !series.xError.empty(), yErrors = !series.yError.empty();
    s += name + " << EOD\n";
    for (std::size_t i = 0; i < series.x.size(); ++i) {
      if (std::isnan(series.x[i])) {
        s += "\n";  // a break in the line
        continue;
      }
      s += number(series.x[i]) + " " + number(series.y[i]);
      if (xErrors) s += " " + number(series.xError[i]);
      if (yErrors) s += " " + number(series.yError[i]);
      s += "\n";
    }
    s += "EOD\n";
    std::string style;
    switch (series.style) {
      case LawSeries::Style::Points:
        style = xErrors && yErrors ? "using 1:2:3:4 with xyerrorbars"
                : yErrors          ? "using 1:2:3 with yerrorbars"
                                   : "using 1:2 with points";
        style += " pt 7 ps 1.3 lw 2";
        break;
      case LawSeries::Style::Line:
        style = "using 1:2 with lines lw 2.5";
        break;
      case LawSeries::Style::Thin:
        style = "using 1:2 with lines lw 1";
        break;
      case LawSeries::Style::Theory:
        style = "using 1:2 with lines lw 2.5 lc rgb 'black'";
        break;
    }
    plots +=
        (plots.empty() ? "plot " : ", ") + name + " " + style + " title " + quoted(series.title);
  }
  s += "set title " + quoted(plot.title) + "\n";
  s += "set xlabel " + quoted(plot.xLabel) + "\nset ylabel " + quoted(plot.yLabel) + "\n";
  s += plot.xFromZero ? "set xrange [0:*]\n" : "set xrange [*:*]\n";
  s += std::string("set yrange [") + (plot.yFromZero ? "0" : "*") + ":" +
       (plot.yMax > 0 ? number(plot.yMax) : std::string("*")) + "]\n";
  s += plot.yLog ? "set logscale y\n" : "unset logscale y\n";
  s += plots.empty()
           ? "set label 1 'no stage to show' at graph 0.4, 0.5\nplot NaN notitle\nunset label 1\n"
           : plots + "\n";
  return s;
}

std::string labPlotScript(const std::string& title, const LabScript& script,
                          const LabRecord& record, const std::vector<LabStage>& stages) {
  const int species = script.setup.speciesCount;
  const std::vector<bool> changing = changingPanels(record, species);
  const int timePanels = static_cast<int>(std::count(changing.begin(), changing.end(), true));
  const int laws = static_cast<int>(script.plots.size());
  const int lawHeight = 560, timeHeight = 330;
  const int height = (laws > 0 ? lawHeight : 0) + (timePanels + 1) / 2 * timeHeight + 40;
  std::string s =
      "set datafile separator ','\n"
      "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
      "  set terminal pngcairo size 1000," +
      std::to_string(height) +
      " font 'sans,11'\n"
      "} else {\n"
      "  set terminal png size 1000," +
      std::to_string(height) +
      "\n"
      "}\n"
      "set output 'plot.png'\n"
      "set grid lc rgb '#dddddd'\n"
      "set multiplot title " +
      quoted(title) + "\n";
  const double top = 1 - 40.0 / height;
  if (laws > 0) {
    s += "set datafile separator whitespace\nset key below\n";
    const double h = static_cast<double>(lawHeight) / height;
    for (int k = 0; k < laws; ++k) {
      s += "set origin " + number(static_cast<double>(k) / laws) + "," + number(top - h) + "\n";
      s += "set size " + number(1.0 / laws) + "," + number(h) + "\n";
      s += lawPanelCommands(
          lawPlot(script.plots[k], record, stages, script.setup, script.speciesNames), k);
    }
    s += "unset title\nunset logscale y\nset xrange [*:*]\nset yrange [*:*]\nset datafile "
         "separator ','\n";
  }
  s += "set key inside top left\nset xlabel 'time (ns)'\n";
  const double h = static_cast<double>(timeHeight) / height;
  const double below = top - (laws > 0 ? static_cast<double>(lawHeight) / height : 0);
  int shown = 0;
  for (int k = 0; k < static_cast<int>(changing.size()); ++k) {
    if (!changing[k]) continue;
    s += "set origin " + number(shown % 2 * 0.5) + "," + number(below - (shown / 2 + 1) * h) + "\n";
    s += "set size 0.5," + number(h) + "\n";
    s += std::string("set ylabel '") + kTimePanels[k].label + "'\n" +
         timePanel(k, species, script.speciesNames);
    ++shown;
  }
  s += "unset multiplot\nset output\n";
  return s;
}

}  // namespace quendra
