/*
 * Builds the text of a gnuplot script that draws plot.png, with the law panels side by side in a
 * top row and the panels against time two to a row below. labPlotScript asks changingPanels which
 * time panels have something to show, sizes the page from their number, then appends each panel's
 * commands in drawing order. Law data travel inside the script as named blocks, while the time
 * panels read lab.csv. Gnuplot settings persist from panel to panel, so the order of the pieces
 * matters and shared settings are set again or undone between them.
 */
#include "labdriver/lab_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/lab_csv.h"

namespace quendra {
namespace {

using namespace lab;

// A text in gnuplot's single quotes; an exponent "^(2/3)" becomes "^{2/3}",
// which gnuplot raises whole.
std::string quoted(const std::string& text) {
  std::string q = "'";
  bool exponent = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A line break would split the quoted string over two lines of the script, so it is dropped.
    if (c == '\n' || c == '\r') continue;
    if (c == '(' && i > 0 && text[i - 1] == '^') {
      exponent = true;
      c = '{';
    } else if (c == ')' && exponent) {
      exponent = false;
      c = '}';
    }
    q += c;
    // Gnuplot reads a doubled single quote inside single quotes as one quote character; a lone one
    // would end the string.
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// What each panel against time shows, in the units of the stage table and
// the law panels; a panel is left out when all its quantities keep their
// first value.
struct TimePanel {
  const char* label;
  std::vector<Quantity> quantities;
};
// The order is shared: changingPanels returns its flags in it, timePanel switches on the same
// index, and labPlotScript clears entry 0 as the temperature. Reorder all of them together.
const TimePanel kTimePanels[] = {
    {"temperature (K)", {QTemperature, QTemperature1, QTemperature2}},
    {"pressure (kPa)", {QPressure}},
    {"volume (nm^3)", {QVolume}},
    {"molecules", {QMolecules, QMolecules1, QMolecules2}},
    {"mean speed (m/s)", {QMeanSpeed1, QMeanSpeed2}},
    {"collisions per ns", {QCollisionRate, QWallHitRate}},
};

// The colours of the two species, the same in every panel, and a darker
// shade of each for the stage means drawn over their own curves.
const char* const kSpeciesColour[] = {"'#9400d3'", "'#009e73'"};
const char* const kSpeciesMeansColour[] = {"'#4b006b'", "'#00543e'"};

std::string timePanel(int k, int species, const std::vector<std::string>& names) {
  const std::string a = quoted(names.size() > 0 ? names[0] : "species 1");
  const std::string b = quoted(names.size() > 1 ? names[1] : "species 2");
  // Column 1 is scaled by 1e9, from seconds to the nanoseconds of the axis label. What follows the
  // colon is a quoted column name, or an expression in parentheses when the value needs scaling.
  const std::string t = "'lab.csv' using ($1*1e9):";
  const std::string first = speciesColumnSuffix(names, 0), second = speciesColumnSuffix(names, 1);
  const std::string one = std::string(" lc rgb ") + kSpeciesColour[0];
  const std::string two = std::string(" lc rgb ") + kSpeciesColour[1];
  switch (k) {
    case 0:
      if (species == 2)
        return "plot " + t + "'temperature_K" + first + "' with lines" + one + " title " + a +
               ", " + t + "'temperature_K" + second + "' with lines" + two + " title " + b + ", " +
               t + "'temperature_K' with lines lc rgb 'black' title 'all'\n";
      return "plot " + t + "'temperature_K' with lines" + one + " notitle\n";
    case 1: {
      // The window's mean as a line in a band of one standard error, drawn
      // over the predictions.
      const std::string p = "column('pressure_Pa')*1e-3", e = "column('pressure_error_Pa')*1e-3";
      return "plot " + t + "(" + p + "-" + e + "):(" + p + "+" + e +
             ") with filledcurves fc rgb '#e0c8f0' notitle, " + t +
             "(column('ideal_pressure_Pa')*1e-3) with lines lc rgb '#009e73' title 'ideal gas', " +
             t +
             "(column('hard_sphere_pressure_Pa')*1e-3) with lines lc rgb '#56b4e9' title 'hard "
             "spheres', " +
             t + "(" + p + ") with lines" + one + " title 'p (window mean)'\n";
    }
    case 2:
      // One cubic metre is 1e27 nm^3, which matches the unit in this panel's label.
      return "plot " + t + "(column('volume_m3')*1e27) with lines" + one + " notitle\n";
    case 3:
      if (species == 2)
        return "plot " + t + "'molecules" + first + "' with lines" + one + " title " + a + ", " +
               t + "'molecules" + second + "' with lines" + two + " title " + b + "\n";
      return "plot " + t + "'molecules' with lines" + one + " notitle\n";
    case 4:
      return "plot " + t +
             "'maxwell_mean_speed_m_s' with lines lc rgb 'black' dt 2 title 'Maxwell-Boltzmann', " +
             t + "'mean_speed_m_s' with lines" + one + " title 'measured'\n";
    default:
      return "plot " + t + "(column('collision_rate_per_s')*1e-9) with lines" + one +
             " title 'pair collisions', " + t +
             "(column('wall_hit_rate_per_s')*1e-9) with lines lc rgb '#e69f00' title 'wall hits'\n";
  }
}

// The species (0 or 1) a law series belongs to by the name its title begins
// with, or -1.
int seriesSpecies(const std::string& title, const std::vector<std::string>& names) {
  if (names.size() != 2) return -1;
  for (int k = 0; k < 2; ++k) {
    const std::string& n = names[k];
    // The name must be followed by a space or comma, so a name that merely begins another does not
    // match: "neon" does not claim the title "neon-22, fit". A title that is the bare name is left
    // to the last line.
    if (title.size() > n.size() && title.compare(0, n.size(), n) == 0 &&
        (title[n.size()] == ' ' || title[n.size()] == ','))
      return k;
  }
  return title == names[0] ? 0 : title == names[1] ? 1 : -1;
}

}  // namespace

std::vector<bool> changingPanels(const LabRecord& record, int species) {
  std::vector<bool> changing;
  for (const TimePanel& panel : kTimePanels) {
    bool changes = false;
    for (Quantity q : panel.quantities) {
      // With one species the second one's quantities are skipped, so whatever they hold cannot
      // bring a panel in.
      if (species == 1 && (q == QTemperature2 || q == QMolecules2 || q == QMeanSpeed2)) continue;
      // Without frames these bounds stay crossed, hi - lo is negative, and the quantity counts as
      // unchanged. A NaN value fails both comparisons below and leaves the bounds as they were.
      double lo = 1e300, hi = -1e300;
      for (const StageFrame& f : record.frames) {
        lo = std::min(lo, f.value[q]);
        hi = std::max(hi, f.value[q]);
      }
      // The threshold is relative, so rounding noise does not count as change: around 300 K a
      // spread must exceed 3e-5 K. A quantity that stays at zero gives 0 > 0 and is unchanged.
      if (hi - lo > 1e-7 * std::max(std::fabs(hi), std::fabs(lo))) changes = true;
    }
    changing.push_back(changes);
  }
  return changing;
}

std::string lawPanelCommands(const LawPlot& plot, int index,
                             const std::vector<std::string>& names) {
  std::string s;
  // Collected apart from the data, because every block must be defined before the single plot
  // command that refers to it.
  std::string plots;
  int speciesLines[2] = {0, 0};
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const LawSeries& series = plot.series[k];
    // An empty series gets neither block nor plot entry, but its number stays used, so the other
    // blocks keep their series' index in their names.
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
      // The x error goes before the y error, the column order xyerrorbars expects. With y errors
      // alone, they move up to column 3.
      if (xErrors) s += " " + number(series.xError[i]);
      if (yErrors) s += " " + number(series.yError[i]);
      s += "\n";
    }
    s += "EOD\n";
    std::string style;
    switch (series.style) {
      case LawSeries::Style::Points:
        // Errors in x alone are written to the block but not drawn: such a series falls through to
        // plain points.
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
    // A species keeps its colour: its means darker, its second line (the
    // theory beside the fit) dashed.
    if (const int k = seriesSpecies(series.title, names);
        k >= 0 && series.style != LawSeries::Style::Theory) {
      const bool means = series.style == LawSeries::Style::Points;
      style += std::string(" lc rgb ") + (means ? kSpeciesMeansColour[k] : kSpeciesColour[k]);
      // The style is tested first, so only Line series advance the count: a species' first is
      // solid and later ones are dashed, however many points or thin curves lie between.
      if (series.style == LawSeries::Style::Line && speciesLines[k]++ > 0) style += " dt 2";
    }
    plots +=
        (plots.empty() ? "plot " : ", ") + name + " " + style + " title " + quoted(series.title);
  }
  s += "set title " + quoted(plot.title) + "\n";
  s += "set xlabel " + quoted(plot.xLabel) + "\nset ylabel " + quoted(plot.yLabel) + "\n";
  s += plot.xFromZero ? "set xrange [0:*]\n" : "set xrange [*:*]\n";
  // A yMax of zero or less leaves the top to autoscaling. With yFromZero and a yMax of 2.5 the
  // range is [0:2.5].
  s += std::string("set yrange [") + (plot.yFromZero ? "0" : "*") + ":" +
       (plot.yMax > 0 ? number(plot.yMax) : std::string("*")) + "]\n";
  s += plot.yLog ? "set logscale y\n" : "unset logscale y\n";
  // The label is removed right after the empty panel, or it would show up in the panels that
  // follow.
  s += plots.empty()
           ? "set label 1 'no stage to show' at graph 0.4, 0.5\nplot NaN notitle\nunset label 1\n"
           : plots + "\n";
  return s;
}

std::string labPlotScript(const std::string& title, const LabScript& script,
                          const LabRecord& record, const std::vector<LabStage>& stages) {
  const int species = script.setup.speciesCount;
  std::vector<bool> changing = changingPanels(record, species);
  // A law panel of the temperatures against time already shows the first panel.
  if (std::find(script.plots.begin(), script.plots.end(), LawPanel::TemperatureAgainstTime) !=
      script.plots.end())
    changing[0] = false;
  const int timePanels = static_cast<int>(std::count(changing.begin(), changing.end(), true));
  const int laws = static_cast<int>(script.plots.size());
  const int lawHeight = 560, timeHeight = 330;
  // An odd time panel takes a row of its own, and 40 pixels are kept for the page title. One law
  // and five time panels give 560 + 3 * 330 + 40 = 1590.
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
    // All law panels are computed before any is written, since the bottom margin they share
    // depends on the longest key among them.
    std::vector<LawPlot> plots;
    std::size_t rows =
        1;  // of the widest key: two entries a row across the page, one in a part of it
    for (LawPanel panel : script.plots) {
      plots.push_back(lawPlot(panel, record, stages, script.setup, script.speciesNames));
      const std::size_t entries = plots.back().series.size();
      rows = std::max(rows, laws > 1 ? entries : (entries + 1) / 2);
    }
    // The key in a margin of its own below the axis's label, as tall as its rows.
    s += "set datafile separator whitespace\nset key bmargin center horizontal\nset bmargin " +
         std::to_string(rows + 4) + "\n";
    const double h = static_cast<double>(lawHeight) / height;
    for (int k = 0; k < laws; ++k) {
      // The origin is a panel's lower left corner in fractions of the page, hence the height taken
      // off the top.
      s += "set origin " + number(static_cast<double>(k) / laws) + "," + number(top - h) + "\n";
      s += "set size " + number(1.0 / laws) + "," + number(h) + "\n";
      s += lawPanelCommands(plots[k], k, script.speciesNames);
    }
    // Undoes the law panels' title, margin, log scale and ranges, and restores the comma before
    // lab.csv is read.
    s += "unset title\nset bmargin\nunset logscale y\nset xrange [*:*]\nset yrange [*:*]\nset "
         "datafile "
         "separator ','\n";
  }
  // Keys in the margin above each panel, never over its curves or cut at its edge.
  s += "set key tmargin center horizontal samplen 2\nset xlabel 'time (ns)'\n";
  const double h = static_cast<double>(timeHeight) / height;
  const double below = top - (laws > 0 ? static_cast<double>(lawHeight) / height : 0);
  int shown = 0;
  for (int k = 0; k < static_cast<int>(changing.size()); ++k) {
    if (!changing[k]) continue;
    // Positions count the panels drawn, not k, so skipped ones leave no gap. The third drawn
    // (shown = 2) goes to the left of the second row, at below - 2h.
    s += "set origin " + number(shown % 2 * 0.5) + "," + number(below - (shown / 2 + 1) * h) + "\n";
    s += "set size 0.5," + number(h) + "\n";
    s += std::string("set ylabel '") + kTimePanels[k].label + "'\n" +
         timePanel(k, species, script.speciesNames);
    ++shown;
  }
  // Ending the multiplot completes the page, and the empty set output closes plot.png.
  s += "unset multiplot\nset output\n";
  return s;
}

}  // namespace quendra
