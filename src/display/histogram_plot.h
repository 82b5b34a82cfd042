// Pieces of the histogram plot shared between the axis set-up and the histogram.
#pragma once

#include "display/display.h"

namespace quendra {

// One row of the nice-value table: the value a mantissa is brought down to and
// the tick spacings (small, medium, label) in pixels on each 300-pixel axis.
struct NiceScale {
  double value;
  int speedSpacing[3];
  int countSpacing[3];
};

// The first row whose bound q does not exceed; the last row above 7.5.
const NiceScale& niceScaleFor(double q);

// Theory curve heights from the axis scales and the curve coefficient.
void computeTheoryCurve(SpeedHistogram& histogram, const HistogramAxes& axes, double vpSquared);
void drawTheoryCurve(GraphicsSurface& surface, const SpeedHistogram& histogram,
                     const ViewLayout& layout);
// Edge speeds of the 40 outline points; clears the bin counts.
void setUpOutline(SpeedHistogram& histogram, double speedFullScale);

}  // namespace quendra
