#include <algorithm>
#include <cmath>

#include "display/display.h"
#include "display/histogram_plot.h"

namespace quendra {

namespace {

// A whole number of pixels as the 16 bits the curve keeps: beyond them it
// stops at the limit (the curve leaves the screen either way), NaN gives 0.
std::int16_t sixteenBits(double pixels) {
  if (!(pixels == pixels)) return 0;
  return static_cast<std::int16_t>(std::clamp(pixels, -32768.0, 32767.0));
}

}  // namespace

// Heights in pixels of the Maxwell-Boltzmann expectation for one bin of width
// R / 20, at each pixel column of the speed axis and at the scale of the bins.
void computeTheoryCurve(SpeedHistogram& histogram, const HistogramAxes& axes, double vpSquared) {
  const double countPixels = 300 / axes.countFullScale;
  const double speedStep = axes.speedFullScale / 300;
  const double K = axes.curveCoefficient * countPixels;
  histogram.curveHeight[1] = 0;
  for (int i = 2; i <= 301; ++i) {
    const double v = (i - 1) * speedStep;
    const double w = v * v;
    histogram.curveHeight[i] = sixteenBits(std::round((std::exp(-(w * (1 / vpSquared))) * K) * w));
  }
}

// Not clipped to the plot: the frame drawn afterwards covers its top line.
void drawTheoryCurve(GraphicsSurface& surface, const SpeedHistogram& histogram,
                     const ViewLayout& layout) {
  const int x0 = layout.histogramOriginX;
  const int y0 = layout.histogramOriginY;
  setColor(surface, 12);
  moveTo(surface, x0, y0);
  for (int i = 1; i <= 301; ++i) lineTo(surface, x0 + i, y0 - histogram.curveHeight[i]);
}

void setUpOutline(SpeedHistogram& histogram, double speedFullScale) {
  const double R = speedFullScale;
  histogram.edgeSpeed[1] = 0;
  for (int j = 1; j <= 19; ++j) {
    histogram.edgeSpeed[2 * j] = (j * R) * 0.05;
    histogram.edgeSpeed[2 * j + 1] = (j * R) * 0.05;
  }
  histogram.edgeSpeed[40] = R;
  for (int k = 1; k <= 40; ++k) histogram.binCount[k] = 0;
}

void binSpeeds(Display& display, const RunParameters& parameters, const MoleculeSet& molecules) {
  SpeedHistogram& histogram = display.histogram;
  for (int k = 1; k <= 40; ++k) histogram.binCount[k] = 0;
  const double scale = 20.0 / display.axes.speedFullScale;
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    const double v = std::sqrt(molecules.speedSquared[i]);
    // The bin number stays a double until it is known to be 1..20, so a huge
    // speed cannot overflow the conversion.
    const double bin = std::trunc(v * scale) + 1;
    if (!(bin <= 20)) continue;
    const int j = static_cast<int>(bin);
    histogram.binCount[2 * j] = histogram.binCount[2 * j] + 1;
    histogram.binCount[2 * j - 1] = histogram.binCount[2 * j];
  }
}

void drawHistogram(Display& display, const std::array<double, 41>& values) {
  if (!display.drawing) return;
  GraphicsSurface& s = display.surface;
  const SpeedHistogram& histogram = display.histogram;
  const int x0 = display.layout.histogramOriginX;
  const int y0 = display.layout.histogramOriginY;
  const double Y = display.axes.countFullScale;
  const double xf = 300 / display.axes.speedFullScale;
  const double yf = 300 / Y;
  const auto pointX = [&](int k) { return nearestPixel(histogram.edgeSpeed[k] * xf) + x0 + 1; };
  // An off-scale value lands on the frame's top line, which is blackened again below.
  const auto pointY = [&](int k) {
    const int y = y0 - nearestPixel(std::min(values[k], Y) * yf);
    return values[k] > Y ? y - 3 : y;
  };
  moveTo(s, pointX(1), pointY(1));
  setColor(s, 1);
  for (int k = 2; k <= 40; ++k) lineTo(s, pointX(k), pointY(k));
  setColor(s, 0);
  moveTo(s, x0 + 1, y0 - 303);
  lineTo(s, x0 + 301, y0 - 303);
}

}  // namespace quendra
