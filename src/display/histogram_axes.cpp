#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "display/histogram_plot.h"
#include "model/number_text.h"

namespace quendra {

namespace {

constexpr double kNiceBounds[8] = {1.25, 1.5, 2.0, 2.5, 3.0, 5.0, 6.0, 7.5};

// The spacings stand for 0.2, 0.3, 0.5, 1 or 2 units of the decade, so every
// label lands on a round value.
constexpr NiceScale kNiceScales[9] = {
    {1.0, {6, 30, 60}, {30, 30, 60}},  {1.25, {12, 24, 72}, {24, 24, 72}},
    {1.5, {4, 20, 60}, {20, 20, 100}}, {2.0, {3, 15, 75}, {15, 15, 75}},
    {2.5, {6, 12, 60}, {12, 12, 60}},  {3.0, {5, 10, 100}, {10, 50, 100}},
    {5.0, {3, 6, 60}, {6, 30, 60}},    {6.0, {5, 10, 100}, {5, 25, 100}},
    {7.5, {4, 20, 80}, {4, 20, 80}},
};

std::int64_t nearestInteger(double value) {
  return static_cast<std::int64_t>(std::round(value));
}

void drawSpeedAxis(Display& display, int x0, int y0) {
  GraphicsSurface& s = display.surface;
  const HistogramAxes& axes = display.axes;
  constexpr int kTickEnds[3] = {5, 8, 11};
  for (int pass = 0; pass < 3; ++pass) {
    const int spacing = axes.speedSpacing[pass];
    for (int i = 1; i <= 301; i += spacing) {
      moveTo(s, x0 + i, y0 + 2);
      lineTo(s, x0 + i, y0 + kTickEnds[pass]);
    }
  }

  const double R = axes.speedFullScale;
  const double speedStep = R / 300;
  const bool wholeNumbers = 300 <= R && R <= 10000000;
  char text[8];
  for (int i = 1; i <= 301; i += axes.speedSpacing[2]) {
    const double value = (i - 1) * speedStep;
    if (wholeNumbers) {
      formatInteger(nearestInteger(value), 8, text);
    } else {
      formatNumber(value, PE8_1, text);
    }
    int firstVisible = 8;  // 1-based position of the first non-blank character
    for (int k = 1; k <= 8; ++k) {
      if (text[k - 1] != ' ') {
        firstVisible = k;
        break;
      }
    }
    // Centres the visible characters on the tick; the leading blanks are skipped.
    drawGlyphText(display, text, 8, x0 + i - 4 * (firstVisible + 7), y0 + 12, true);
  }
}

void drawCountAxis(Display& display, int x0, int y0) {
  GraphicsSurface& s = display.surface;
  const HistogramAxes& axes = display.axes;
  constexpr int kTickStarts[2] = {4, 7};
  for (int pass = 0; pass < 2; ++pass) {
    const int spacing = axes.countSpacing[pass];
    for (int i = 1; i <= 301; i += spacing) {
      moveTo(s, x0 - kTickStarts[pass], y0 - i + 1);
      lineTo(s, x0 - 1, y0 - i + 1);
    }
  }

  const double Y = axes.countFullScale;
  const bool wholeNumbers = Y >= 3.0;
  char text[8];
  for (int i = 1; i <= 301; i += axes.countSpacing[2]) {
    const double value = (i - 1) * (Y / 300);
    if (wholeNumbers) {
      formatInteger(nearestInteger(value), 8, text);
    } else {
      formatNumber(value, F8_1, text);
    }
    // Right-aligned to end at x0 - 11; the cells left of the screen edge are
    // refused by the surface, which leaves the last three characters.
    drawGlyphText(display, text, 8, x0 - 74, y0 - 4 - i, false);
  }
}

}  // namespace

const NiceScale& niceScaleFor(double q) {
  for (int row = 0; row < 8; ++row) {
    if (q <= kNiceBounds[row]) return kNiceScales[row];
  }
  return kNiceScales[8];
}

void setUpDisplay(Display& display, const RunParameters& parameters, const PhysicalModel& model) {
  HistogramAxes& axes = display.axes;
  const double kB = model.boltzmann;
  const double T = parameters.temperature;
  const double m = model.moleculeMass;
  const double N = model.moleculeCountReal;
  const double pi = model.pi;

  const double vpSquared = kB * T * 2 / m;
  axes.mostProbableSpeed = std::sqrt(vpSquared);
  const double vp = axes.mostProbableSpeed;

  // Speed axis: bring four times the most probable speed down to a nice value of
  // its decade. The exponent stays a double so that an infinite logarithm is no
  // out-of-range conversion.
  const double top = vp * 4;
  const double L = std::log10(top);
  double p = std::trunc(L);
  if (L < 0) p = p - 1;
  const double decade = std::pow(10.0, p);
  const double q = top / decade;
  const NiceScale& speedScale = niceScaleFor(q);
  axes.speedFullScale = speedScale.value * decade;
  for (int k = 0; k < 3; ++k) axes.speedSpacing[k] = speedScale.speedSpacing[k];
  const double R = axes.speedFullScale;

  // Count axis: half as much again as the peak of the theory curve.
  const double ratio = R / vp;
  axes.curveCoefficient = ratio * N * (1 / vpSquared) * 0.2 / std::sqrt(pi);
  const double peak = (ratio * N * 0.2) / (std::sqrt(pi) * std::exp(1.0));
  const double top2 = peak * 1.5;
  double decade2 = 0;
  double q2 = 0;
  if (top2 <= 10) {
    decade2 = 1;
    q2 = top2;
  } else if (top2 <= 100) {
    decade2 = 10;
    q2 = top2 * 0.1;
  } else {
    decade2 = 100;
    q2 = top2 * 0.01;
  }
  const NiceScale& countScale = niceScaleFor(q2);
  axes.countFullScale = countScale.value * decade2;
  for (int k = 0; k < 3; ++k) axes.countSpacing[k] = countScale.countSpacing[k];

  computeTheoryCurve(display.histogram, axes, vpSquared);
  setUpOutline(display.histogram, R);

  if (!display.drawing) return;
  GraphicsSurface& s = display.surface;
  const int x0 = display.layout.histogramOriginX;
  const int y0 = display.layout.histogramOriginY;
  drawTheoryCurve(s, display.histogram, display.layout);
  // The frame repaints its own top line over any part of the curve above the plot.
  setColor(s, 0);
  drawRectangle(s, ShapeMode::Border, x0, y0 - 303, x0 + 302, y0 + 1);
  drawSpeedAxis(display, x0, y0);
  drawCountAxis(display, x0, y0);
  axes.savedPlot = getImage(s, x0 + 1, y0 - 302, x0 + 301, y0);
}

void restorePlot(Display& display) {
  if (!display.drawing) return;
  putImage(display.surface, display.layout.histogramOriginX + 1,
           display.layout.histogramOriginY - 302,
           display.axes.savedPlot, PutAction::Replace);
}

}  // namespace quendra
