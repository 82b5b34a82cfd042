/*
 * Turns a run's frames, stage means and speed snapshots into plots that set the measurements
 * beside theory, and writes a plot out as JSON. A panel, chosen in code or parsed from words, goes
 * through one switch to its builder, which makes the axes and appends series: measured data first,
 * then the ideal-gas, hard-sphere or Maxwell-Boltzmann curves. Records stay in SI and are
 * converted to display units only as values enter a series. The order of series matters in the
 * three laws drawn from zero, where the ideal line takes its length from series 0. Nothing but
 * constant tables outlives a call.
 */
#include "lab/lab_laws.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/printable_text.h"
#include "model/theory.h"

namespace quendra::lab {
namespace {

struct PanelName {
  LawPanel panel;
  const char* words;
};
// Read in both directions, by parseLawPanel and lawPanelWords, and listed in the parser's error
// message in this order. A new panel needs a row here as well as a case in lawPlot.
constexpr PanelName kPanels[] = {
    {LawPanel::PressureAgainstInverseVolume, "pressure against 1/volume"},
    {LawPanel::VolumeAgainstTemperature, "volume against temperature"},
    {LawPanel::PressureAgainstTemperature, "pressure against temperature"},
    {LawPanel::TemperatureAgainstVolume, "temperature against volume"},
    {LawPanel::LnMoleculesAgainstTime, "ln molecules against time"},
    {LawPanel::TemperatureAgainstTime, "temperature against time"},
    {LawPanel::SpeedsAgainstMaxwell, "speeds against maxwell"},
    {LawPanel::KurtosisAgainstTime, "kurtosis against time"},
};

// Pushed as a point between two stages' segments so that one series can hold several separate
// lines; the JSON shows it as null.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Multipliers from SI to display units: s to ns, Pa to kPa, m^3 to nm^3. A rate per second is
// divided by kNs instead to become a rate per ns.
constexpr double kNs = 1e9, kKPa = 1e-3, kNm3 = 1e27;

// Every frame's point, at most about 400 of them.
template <typename X, typename Y>
LawSeries track(const LabRecord& r, std::string title, X x, Y y) {
  LawSeries s{std::move(title), LawSeries::Style::Thin, {}, {}, {}, {}};
  // The division is whole-numbered: below 800 frames the step is 1 and all are kept, while 1000
  // frames give step 2 and 500 points. The floor of 1 keeps the loop moving on short records,
  // where the quotient is 0.
  const std::size_t step = std::max<std::size_t>(1, r.frames.size() / 400);
  for (std::size_t i = 0; i < r.frames.size(); i += step) {
    s.x.push_back(x(r.frames[i]));
    s.y.push_back(y(r.frames[i]));
  }
  return s;
}

// The stage means as points with their error bars.
LawSeries stagePoints(std::string title, const std::vector<LabStage>& stages,
                      Estimate (*x)(const LabStage&), Estimate (*y)(const LabStage&)) {
  // The accessors are plain function pointers, so they can't capture anything; they must return
  // values already in display units, with the error scaled alike.
  LawSeries s{std::move(title), LawSeries::Style::Points, {}, {}, {}, {}};
  for (const LabStage& st : stages) {
    const Estimate ex = x(st), ey = y(st);
    s.x.push_back(ex.value);
    s.y.push_back(ey.value);
    s.xError.push_back(ex.error);
    s.yError.push_back(ey.error);
  }
  return s;
}

// A line through values at the stages' x, in the order of x.
LawSeries stageLine(std::string title, const std::vector<LabStage>& stages,
                    Estimate (*x)(const LabStage&), double (*y)(const LabStage&, const LabSetup&),
                    const LabSetup& setup) {
  std::vector<std::pair<double, double>> points;
  for (const LabStage& st : stages) points.emplace_back(x(st).value, y(st, setup));
  // Stages come in the order they were run, which may go back and forth in x; unsorted, the line
  // would double back on itself.
  std::sort(points.begin(), points.end());
  LawSeries s{std::move(title), LawSeries::Style::Line, {}, {}, {}, {}};
  for (const auto& [px, py] : points) {
    s.x.push_back(px);
    s.y.push_back(py);
  }
  return s;
}

// Two points are enough for a proportional law. The slope must be in the plot's units, y display
// unit per x display unit.
LawSeries straightFromZero(std::string title, double slope, double xMax) {
  return {std::move(title), LawSeries::Style::Line, {0, xMax}, {0, slope * xMax}, {}, {}};
}

// A pure change of unit: value and error take the same factor, so the relative error is unchanged.
// k must be positive or the error would turn negative.
Estimate scaled(const Estimate& e, double k) {
  return {e.value * k, e.error * k, e.frames};
}
Estimate inverseVolume(const LabStage& s) {  // per 1000 nm^3
  const double v = s.volume.value * kNm3 / 1000;
  // The error follows from d(1/v) = dv / v^2. A cube of edge 2e-8 m holds 8000 nm^3, so v = 8 and
  // the value is 0.125; an error of 0.08 in v becomes 0.08 / 64 = 0.00125, 1% in both.
  return {1 / v, s.volume.error * kNm3 / 1000 / (v * v), s.frames};
}
Estimate volumeOf(const LabStage& s) {
  return scaled(s.volume, kNm3);
}
Estimate pressureOf(const LabStage& s) {
  return scaled(s.pressure, kKPa);
}
Estimate temperatureOf(const LabStage& s) {
  return s.temperature;
}
// The pressure was worked out with the stage, so the set-up goes unused; the parameter is there to
// match the signature stageLine takes.
double hardSpherePressureOf(const LabStage& s, const LabSetup&) {
  return s.hardSpherePressure * kKPa;
}

// Stages count equally, whatever their number of frames. No stages give 0, which the callers turn
// into a flat line or no line.
double meanOf(const std::vector<LabStage>& stages, double (*f)(const LabStage&)) {
  double sum = 0;
  for (const LabStage& s : stages) sum += f(s);
  return stages.empty() ? 0 : sum / stages.size();
}
double largest(const LawSeries& s) {
  // The fallback of 1 gives the ideal line a nonzero length when there are no stages, and avoids
  // reading the end iterator.
  return s.x.empty() ? 1 : *std::max_element(s.x.begin(), s.x.end());
}

LawPlot axes(std::string title, std::string x, std::string y, bool fromZero) {
  LawPlot p;
  p.title = std::move(title);
  p.xLabel = std::move(x);
  p.yLabel = std::move(y);
  p.xFromZero = p.yFromZero = fromZero;
  return p;
}

bool walled(const LabSetup& s) {
  return s.boundary == LabBoundary::Walls;
}

// The volume the hard spheres would take at the stage's T under its pressure:
// the piston's length that gives it, by bisection (the pressure falls as it grows).
double hardSphereVolumeOf(const LabStage& st, const LabSetup& setup) {
  // Starting the bracket just above one mean diameter keeps the trial box long enough for a sphere
  // to fit between the x faces.
  const double d = meanDiameter(setup, st.molecules);
  const Vec3 e = st.edges;
  auto pressureAt = [&](double length) {
    return hardSpheresInLabBox({length, e.y, e.z}, setup, st.molecules, st.temperature.value)
        .pressure;
  };
  // The bracket runs from a box barely longer than a sphere to 1000 times the stage's own length.
  // A measured pressure that no length in it can give ends at one of these limits rather than
  // failing.
  double lo = 1.000001 * d, hi = 1000 * e.x;
  // Too high a pressure at the middle means the box is too short, so the lower end moves up;
  // otherwise the upper end comes down. The relative tolerance normally ends the loop, and 200
  // halvings bound it.
  for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (pressureAt(mid) > st.pressure.value ? lo : hi) = mid;
  }
  // Only the length was varied, as a piston would, so the volume is that length times the stage's
  // fixed cross-section.
  return 0.5 * (lo + hi) * e.y * e.z * kNm3;
}

// The Carnahan-Starling excess free energy per molecule, in units of kT, at packing fraction eta.
// It is 0 for an empty box, 0.457 at eta = 0.1, and diverges as eta nears 1. Its slope times eta
// is Z - 1, which is what hardSphereAdiabat relies on.
double excessFreeEnergy(double eta) {
  return (4 * eta - 3 * eta * eta) / ((1 - eta) * (1 - eta));
}

// The format must take exactly one double. Text beyond 63 characters is cut, not overrun.
std::string number(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

LawPlot boyle(const LabRecord&, const std::vector<LabStage>& st, const LabSetup& setup) {
  LawPlot p = axes("Boyle's law: p against 1/V at constant T", "1 / V (per 1000 nm^3)",
                   "pressure (kPa)", true);
  p.series.push_back(stagePoints("stages (measured)", st, inverseVolume, pressureOf));
  // N k T is averaged over the stages because one straight line has to serve them all, though
  // their temperatures scatter a little. For 500 molecules at 300 K it is 2.07e-18 J; one x unit
  // is 1e24 per m^3, so the slope is about 2071 kPa per unit, or 259 kPa at x = 0.125.
  const double nkt = meanOf(
      st, [](const LabStage& s) { return s.allMolecules * kBoltzmann * s.temperature.value; });
  // p = N k T (1/V): kPa for 1/V per 1000 nm^3.
  p.series.push_back(
      straightFromZero("ideal gas, p = NkT/V", nkt * 1e24 * kKPa, 1.1 * largest(p.series[0])));
  p.series.push_back(
      stageLine("hard spheres in this box", st, inverseVolume, hardSpherePressureOf, setup));
  return p;
}

LawPlot charles(const LabRecord&, const std::vector<LabStage>& st, const LabSetup& setup) {
  LawPlot p =
      axes("Charles's law: V against T at constant p", "temperature (K)", "volume (nm^3)", true);
  p.series.push_back(stagePoints("stages (measured)", st, temperatureOf, volumeOf));
  const double nk = meanOf(st, [](const LabStage& s) { return s.allMolecules * kBoltzmann; });
  const double pressure = meanOf(st, [](const LabStage& s) { return s.pressure.value; });
  // The slope divides by the mean pressure, so with no stages or no measured pressure the ideal
  // line is left out. With 500 molecules at 250 kPa it is 27.6 nm^3 per K.
  if (pressure > 0) {
    p.series.push_back(
        straightFromZero("ideal gas, V = NkT/p at " + number("%.0f", pressure * kKPa) + " kPa",
                         nk / pressure * kNm3, 1.1 * largest(p.series[0])));
  }
  // Here the measured pressure is the input and volume the result, so each stage needs the
  // bisection in hardSphereVolumeOf instead of a stored value.
  p.series.push_back(
      stageLine("hard spheres in this box", st, temperatureOf, hardSphereVolumeOf, setup));
  return p;
}

LawPlot gayLussac(const LabRecord&, const std::vector<LabStage>& st, const LabSetup& setup) {
  LawPlot p = axes("Gay-Lussac's law: p against T at constant V", "temperature (K)",
                   "pressure (kPa)", true);
  p.series.push_back(stagePoints("stages (measured)", st, temperatureOf, pressureOf));
  // N k / V is formed per stage before averaging, and a stage without a volume adds 0 instead of
  // an infinity. 500 molecules in 8000 nm^3 give 863 Pa per K, a slope of 0.863 kPa per K.
  const double nkv = meanOf(st, [](const LabStage& s) {
    return s.volume.value > 0 ? s.allMolecules * kBoltzmann / s.volume.value : 0;
  });
  p.series.push_back(
      straightFromZero("ideal gas, p = NkT/V", nkv * kKPa, 1.1 * largest(p.series[0])));
  p.series.push_back(
      stageLine("hard spheres in this box", st, temperatureOf, hardSpherePressureOf, setup));
  return p;
}

LawPlot adiabat(const LabRecord& r, const std::vector<LabStage>& st, const LabSetup& setup) {
  LawPlot p = axes("The adiabat: T against V with no heat let in", "volume (nm^3)",
                   "temperature (K)", false);
  p.series.push_back(track(
      r, "every frame", [](const StageFrame& f) { return f.value[QVolume] * kNm3; },
      [](const StageFrame& f) { return f.value[QTemperature]; }));
  p.series.push_back(stagePoints("stages (measured)", st, volumeOf, temperatureOf));
  // Both theory curves start from the first stage's state, so without one only the measured series
  // are returned.
  if (st.empty() || r.frames.empty()) return p;
  // The curves span the x lengths seen in the frames, not just those of the stage means, so they
  // cover the whole piston stroke. lo starts huge and hi at 0 so that the first frame sets both.
  double lo = 1e300, hi = 0;
  for (const StageFrame& f : r.frames) {
    lo = std::min(lo, f.edges.x);
    hi = std::max(hi, f.edges.x);
  }
  const LabStage& first = st.front();
  const double d = meanDiameter(setup, first.molecules);
  LawSeries hard{"hard spheres, d ln T = -(2/3) Z d ln V", LawSeries::Style::Line, {}, {}, {}, {}};
  LawSeries ideal{"ideal gas, T V^(2/3) constant", LawSeries::Style::Line, {}, {}, {}, {}};
  // 61 lengths, both ends included. Only x varies, y and z being held at the first stage's edges.
  for (int i = 0; i <= 60; ++i) {
    const double length = lo + (hi - lo) * i / 60.0;
    const Vec3 e{length, first.edges.y, first.edges.z};
    const double v = length * e.y * e.z;
    hard.x.push_back(v * kNm3);
    hard.y.push_back(hardSphereAdiabat(first.temperature.value, first.edges, e, first.allMolecules,
                                       d, walled(setup)));
    ideal.x.push_back(v * kNm3);
    // The exponent 2/3 is that of a gas with three translational degrees of freedom: halving V
    // multiplies T by 1.587, so 300 K becomes 476 K.
    ideal.y.push_back(first.temperature.value * std::pow(first.volume.value / v, 2.0 / 3.0));
  }
  p.series.push_back(std::move(hard));
  p.series.push_back(std::move(ideal));
  return p;
}

const std::string& nameOf(const std::vector<std::string>& names, int k) {
  // Static because a reference is returned; a local string would be gone before the caller used
  // it. It has two entries, so k must be 0 or 1 when names is short.
  static const std::string kFallback[] = {"species 1", "species 2"};
  return k < static_cast<int>(names.size()) ? names[k] : kFallback[k];
}

LawPlot effusion(const LabRecord& r, const std::vector<LabStage>& st, const LabSetup& setup,
                 const std::vector<std::string>& names) {
  LawPlot p = axes("Effusion: ln N against t", "time (ns)", "ln N", false);
  const int species = setup.speciesCount;
  for (int k = 0; k < species; ++k) {
    const Quantity n = k == 0 ? QMolecules1 : QMolecules2;
    // The lambda for y captures which species to read, which is why track takes any callable.
    // Counts are floored at 1 so that an emptied box plots as ln N = 0 rather than minus infinity.
    p.series.push_back(track(
        r, nameOf(names, k), [](const StageFrame& f) { return f.time * kNs; },
        [n](const StageFrame& f) { return std::log(std::max(f.value[n], 1.0)); }));
    LawSeries fitted{nameOf(names, k) + " fitted", LawSeries::Style::Line, {}, {}, {}, {}};
    LawSeries graham{nameOf(names, k) + " kinetic theory", LawSeries::Style::Line, {}, {}, {}, {}};
    for (const LabStage& s : st) {
      // A stage in which this species has no measured outflow gets neither line, nor a slope in
      // the legend.
      if (!(s.effusionRate[k].value > 0)) continue;
      // Each line through the stage's mean of ln N + rate t.
      for (auto [line, rate] :
           {std::pair{&fitted, s.effusionRate[k].value}, {&graham, s.idealEffusionRate[k]}}) {
        // For a fixed slope, the mean of ln N + rate t is the least-squares intercept. The fitted
        // and the theory line therefore cross at the stage's mean time and mean ln N, and differ
        // only in slope.
        double sum = 0;
        int count = 0;
        for (const StageFrame& f : r.frames) {
          // The interval is open at the start and closed at the end, so a frame on the border of
          // two stages counts once, for the earlier. Empty counts are skipped because their
          // logarithm doesn't exist.
          if (f.time <= s.from || f.time > s.to || !(f.value[n] > 0)) continue;
          sum += std::log(f.value[n]) + rate * f.time;
          ++count;
        }
        if (count == 0) continue;
        for (double t : {s.from, s.to}) {
          line->x.push_back(t * kNs);
          line->y.push_back(sum / count - rate * t);
        }
        line->x.push_back(kNan);
        line->y.push_back(kNan);
      }
      // The legend gains one slope per stage. N decays, so the sign is turned: a rate of 2e8 per
      // second reads as -0.2 /ns.
      fitted.title += ", slope " + number("%.4g", -s.effusionRate[k].value / kNs) + " +- " +
                      number("%.2g", s.effusionRate[k].error / kNs) + " /ns";
      graham.title += ", slope " + number("%.4g", -s.idealEffusionRate[k] / kNs) + " /ns";
    }
    p.series.push_back(std::move(fitted));
    p.series.push_back(std::move(graham));
  }
  if (species == 2) {
    for (const LabStage& s : st) {
      const Estimate a = s.effusionRate[0], b = s.effusionRate[1];
      if (!(a.value > 0 && b.value > 0)) continue;
      const double ratio = a.value / b.value;
      // Relative errors of a quotient add in quadrature: 3% and 4% give 5%, so a ratio of 2
      // carries an error of 0.1.
      const double error = ratio * std::hypot(a.error / a.value, b.error / b.value);
      // Effusion goes as 1 / sqrt(mass), so species 1's rate over species 2's should near sqrt(m2
      // / m1), 2 for masses 1 and 4. The title is overwritten per stage, so the last one with
      // outflow of both species is shown.
      p.title = "Graham's law: ln N against t, slopes' ratio " + number("%.3f", ratio) + " +- " +
                number("%.3f", error) + " (sqrt of the masses' ratio: " +
                number("%.3f", std::sqrt(setup.species[1].mass / setup.species[0].mass)) + ")";
    }
  }
  return p;
}

LawPlot temperatures(const LabRecord& r, const std::vector<LabStage>& st, const LabSetup& setup,
                     const std::vector<std::string>& names) {
  LawPlot p = axes(setup.speciesCount == 2 ? "Equipartition: the species' temperatures meet"
                                           : "Temperature against time",
                   "time (ns)", "temperature (K)", false);
  for (int k = 0; k < setup.speciesCount; ++k) {
    // With a single species the whole gas's temperature is read; the per-species quantities serve
    // only for mixtures.
    const Quantity q =
        setup.speciesCount == 1 ? QTemperature : (k == 0 ? QTemperature1 : QTemperature2);
    p.series.push_back(track(
        r, nameOf(names, k), [](const StageFrame& f) { return f.time * kNs; },
        [q](const StageFrame& f) { return f.value[q]; }));
    LawSeries means{nameOf(names, k) + ", stage means", LawSeries::Style::Points, {}, {}, {}, {}};
    for (const LabStage& s : st) {
      // The point sits at the middle of the stage and its x error is half the duration, so the
      // horizontal bar marks the time averaged over, not an uncertainty.
      means.x.push_back(0.5 * (s.from + s.to) * kNs);
      means.xError.push_back(0.5 * (s.to - s.from) * kNs);
      const Estimate t = setup.speciesCount == 1 ? s.temperature : s.speciesTemperature[k];
      means.y.push_back(t.value);
      means.yError.push_back(t.error);
    }
    p.series.push_back(std::move(means));
  }
  if (setup.speciesCount == 2) {
    // One flat segment per stage at the whole gas's mean temperature, the level both species
    // should approach as collisions share out the energy.
    LawSeries all{"equilibrium: the whole gas's T", LawSeries::Style::Line, {}, {}, {}, {}};
    for (const LabStage& s : st) {
      for (double t : {s.from, s.to}) {
        all.x.push_back(t * kNs);
        all.y.push_back(s.temperature.value);
      }
      all.x.push_back(kNan);
      all.y.push_back(kNan);
    }
    p.series.push_back(std::move(all));
  }
  return p;
}

LawPlot speeds(const LabRecord& r, const LabSetup& setup, const std::vector<std::string>& names) {
  LawPlot p = axes("Speeds of " + nameOf(names, 0) + " against Maxwell-Boltzmann", "speed (m/s)",
                   "share per (m/s)", true);
  for (const SpeedSnapshot& snap : r.snapshots) {
    double total = 0;
    for (double c : snap.counts) total += c;
    // Skips a snapshot with nothing counted, which would divide by 0, or with no bin besides the
    // last.
    if (!(total > 0) || snap.counts.size() < 2) continue;
    LawSeries s{
        "at " + number("%.4g", snap.time * 1e12) + " ps", LawSeries::Style::Line, {}, {}, {}, {}};
    // The last bin is left out since it has no upper edge and so no density. Its molecules still
    // count in the total, so the area under the curve falls short of 1 by their share. With 1000
    // counted, 50 in a bin 20 m/s wide plot as 0.0025.
    for (std::size_t b = 0; b + 1 < snap.counts.size(); ++b) {
      s.x.push_back((b + 0.5) * snap.binWidth);
      s.y.push_back(snap.counts[b] / (total * snap.binWidth));
    }
    p.series.push_back(std::move(s));
  }
  if (r.snapshots.empty()) return p;
  const SpeedSnapshot& last = r.snapshots.back();
  // The m / (2kT) of the Maxwell-Boltzmann law, at the last snapshot's temperature: one theory
  // curve is drawn, for the state the gas has reached by then.
  const double a = setup.species[0].mass / (2 * kBoltzmann * last.temperature);
  LawSeries mb{"Maxwell-Boltzmann at " + number("%.0f", last.temperature) + " K",
               LawSeries::Style::Theory,
               {},
               {},
               {},
               {}};
  // The curve ends at the lower edge of the last bin, where the measured ones end too.
  const double top = last.binWidth * (last.counts.size() - 1);
  for (int i = 0; i <= 100 && a > 0; ++i) {
    const double v = top * i / 100.0;
    mb.x.push_back(v);
    // Normalised to unit area over all speeds, so it compares directly with the measured shares
    // per m/s.
    mb.y.push_back(4 * kPi * v * v * std::pow(a / kPi, 1.5) * std::exp(-a * v * v));
  }
  // The molecules still at rest early on would dwarf the curve: cut them off.
  if (!mb.y.empty()) p.yMax = 1.6 * *std::max_element(mb.y.begin(), mb.y.end());
  p.series.push_back(std::move(mb));
  return p;
}

LawPlot kurtosis(const LabRecord& r, const std::vector<LabStage>& st, const LabSetup& setup) {
  LawPlot p =
      axes("Kurtosis of the velocity components, <v^4>/<v^2>^2", "time (ns)", "kurtosis", false);
  // A gas with nearly all its energy in one molecule has a kurtosis of the order of N, against
  // about 3 at equilibrium; a linear axis would flatten the approach.
  p.yLog = true;
  p.series.push_back(track(
      r, "every frame", [](const StageFrame& f) { return f.time * kNs; },
      [](const StageFrame& f) { return f.kurtosis; }));
  LawSeries means{"stage mean", LawSeries::Style::Points, {}, {}, {}, {}};
  for (const LabStage& s : st) {
    means.x.push_back(0.5 * (s.from + s.to) * kNs);
    means.xError.push_back(0.5 * (s.to - s.from) * kNs);
    means.y.push_back(s.kurtosis.value);
    means.yError.push_back(s.kurtosis.error);
  }
  p.series.push_back(std::move(means));
  if (!r.frames.empty()) {
    // The theory level depends on the number of molecules, taken here from the last frame, and is
    // drawn flat over the whole run.
    const double k = stageKurtosis(setup, r.frames.back().value[QMolecules1]);
    p.series.push_back({"Maxwell-Boltzmann, " + number("%.4f", k),
                        LawSeries::Style::Theory,
                        {0, r.frames.back().time * kNs},
                        {k, k},
                        {},
                        {}});
  }
  return p;
}

}  // namespace

// What is passed on is the number of independent velocity components: 500 molecules make 1500
// between walls and 1497 in a periodic cube. In so small a gas the fixed energy shifts the
// kurtosis measurably from the Gaussian 3.
double stageKurtosis(const LabSetup& setup, double molecules) {
  // Between walls that give no heat the kinetic energy is fixed; a periodic
  // cube also keeps its momentum, three components fewer.
  return maxwellKurtosis(setup.boundary == LabBoundary::Walls ? 3 * molecules : 3 * molecules - 3);
}

// The match is exact, capitals and spaces included. On a fault `panel` keeps its old value, so the
// caller must test the returned text before using it.
std::string parseLawPanel(const std::string& words, LawPanel& panel) {
  for (const PanelName& p : kPanels) {
    if (words == p.words) {
      panel = p.panel;
      return "";
    }
  }
  // The words as a message may show them: printable, a line's worth at most.
  constexpr std::size_t kShown = 80;
  // The cut comes before the conversion, so a very long input costs no more than 80 bytes of work.
  const std::string shown = words.size() <= kShown ? printableText(words)
                                                   : printableText(words.substr(0, kShown)) + "...";
  std::string fault = "cannot plot \"" + shown + "\"; plot one of: ";
  for (const PanelName& p : kPanels)
    fault += std::string(p.panel == kPanels[0].panel ? "" : "; ") + p.words;
  return fault;
}

// The inverse of parseLawPanel; a value not in the table gives an empty string.
std::string lawPanelWords(LawPanel panel) {
  for (const PanelName& p : kPanels)
    if (p.panel == panel) return p.words;
  return "";
}

// Integrates d ln T = -(2/3) Z d ln V from box e0 to e. The ideal part of Z gives the power of the
// volumes, the rest the difference of excess free energies, so an unchanged box returns t0. If
// halving the reachable volume takes the packing from 0.1 to 0.2, the factor is 1.587 * 1.497 =
// 2.38: 300 K becomes 713 K, against 476 K for the ideal gas.
double hardSphereAdiabat(double t0, const Vec3& e0, const Vec3& e, double n, double d, bool walls) {
  const double v0 = reachableVolume(e0, d, walls), v = reachableVolume(e, d, walls);
  // A box with no room for a sphere's centre has no adiabat; 0 is returned before the divisions
  // below.
  if (!(v0 > 0 && v > 0)) return 0;
  const double a0 = excessFreeEnergy(packingFraction(n, d, v0));
  const double a = excessFreeEnergy(packingFraction(n, d, v));
  return t0 * std::pow(v0 / v, 2.0 / 3.0) * std::exp(2.0 / 3.0 * (a - a0));
}

namespace {

void appendJsonText(std::string& out, const std::string& text) {
  out += '"';
  // Unsigned matters: where char is signed, bytes of UTF-8 text would be negative, fall below 0x20
  // and be escaped as control characters. As it is they pass through unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void appendJsonNumbers(std::string& out, const std::vector<double>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    // JSON has no NaN or infinity, so the breaks between stages become null and the array keeps
    // its length, leaving x and y in step.
    out += std::isfinite(values[i]) ? number("%.9g", values[i]) : "null";
  }
  out += ']';
}

}  // namespace

std::string lawPlotJson(const LawPlot& plot) {
  // Indexed by the enum's value, so the order must follow that of LawSeries::Style, and a new
  // style needs a word here.
  static const char* const kStyles[] = {"points", "line", "thin", "theory"};
  std::string out = "{\"title\":";
  appendJsonText(out, plot.title);
  out += ",\"xLabel\":";
  appendJsonText(out, plot.xLabel);
  out += ",\"yLabel\":";
  appendJsonText(out, plot.yLabel);
  out += std::string(",\"xFromZero\":") + (plot.xFromZero ? "true" : "false") +
         ",\"yFromZero\":" + (plot.yFromZero ? "true" : "false") +
         ",\"yLog\":" + (plot.yLog ? "true" : "false") + ",\"yMax\":" + number("%.9g", plot.yMax) +
         ",\"series\":[";
  for (std::size_t k = 0; k < plot.series.size(); ++k) {
    const LawSeries& s = plot.series[k];
    out += k > 0 ? ",{\"title\":" : "{\"title\":";
    appendJsonText(out, s.title);
    out += std::string(",\"style\":\"") + kStyles[static_cast<int>(s.style)] + "\",\"x\":";
    appendJsonNumbers(out, s.x);
    out += ",\"y\":";
    appendJsonNumbers(out, s.y);
    out += ",\"xError\":";
    appendJsonNumbers(out, s.xError);
    out += ",\"yError\":";
    appendJsonNumbers(out, s.yError);
    out += '}';
  }
  return out + "]}";
}

// The one way in to the builders. There is no default case, so a compiler can warn of an unhandled
// panel; a value outside the enum falls through to an empty plot.
LawPlot lawPlot(LawPanel panel, const LabRecord& r, const std::vector<LabStage>& st,
                const LabSetup& setup, const std::vector<std::string>& names) {
  switch (panel) {
    case LawPanel::PressureAgainstInverseVolume:
      return boyle(r, st, setup);
    case LawPanel::VolumeAgainstTemperature:
      return charles(r, st, setup);
    case LawPanel::PressureAgainstTemperature:
      return gayLussac(r, st, setup);
    case LawPanel::TemperatureAgainstVolume:
      return adiabat(r, st, setup);
    case LawPanel::LnMoleculesAgainstTime:
      return effusion(r, st, setup, names);
    case LawPanel::TemperatureAgainstTime:
      return temperatures(r, st, setup, names);
    case LawPanel::SpeedsAgainstMaxwell:
      return speeds(r, setup, names);
    case LawPanel::KurtosisAgainstTime:
      return kurtosis(r, st, setup);
  }
  return {};
}

}  // namespace quendra::lab
