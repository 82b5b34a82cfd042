/*
 * Turns the running measurements into six drawn values and keeps averages weighted by simulated
 * time. updateAverages uses the current mean speed stored by showReadouts, so showReadouts has to
 * run first; the averaged mean then feeds the next readouts.
 */
#include "display/readouts.h"

#include <cmath>

namespace quendra {

ReadoutValues showReadouts(Measurements& measurements, const RunParameters& parameters,
                           const PhysicalModel& model, const MoleculeSet& molecules,
                           Display& display) {
  Measurements& m = measurements;
  updatePressures(m, model);
  ReadoutValues values{};
  values.value[0] = m.virialPressure > m.wallPressure ? m.virialPressure : m.wallPressure;
  values.value[1] = m.pairCollisionCount / m.simulatedTime;
  values.value[2] = m.wallHitCount / m.simulatedTime;
  double s1 = 0;
  double s2 = 0;
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    s1 = std::sqrt(molecules.speedSquared[i]) + s1;
    s2 = molecules.speedSquared[i] + s2;
  }
  const double n = model.moleculeCountReal;
  m.currentMeanSpeed = s1 / n;
  m.currentRmsSpeed = std::sqrt(s2 / n);
  // An averaged mean of exactly 0 counts as no average yet, so the current mean is shown.
  values.value[3] = m.averagedMeanSpeed == 0 ? m.currentMeanSpeed : m.averagedMeanSpeed;
  values.value[4] = m.currentRmsSpeed;
  values.value[5] = m.simulatedTime;
  for (int k = 0; k < 6; ++k) {
    drawReadout(display, values.value[k], kReadoutPositions[k][0], kReadoutPositions[k][1]);
  }
  return values;
}

void updateAverages(Measurements& measurements, const RunParameters& parameters,
                    Display& display) {
  Measurements& m = measurements;
  const double t = m.simulatedTime;
  const double t0 = m.previousUpdateTime;
  const double w = 1 / t;
  const double dt = t - t0;
  SpeedHistogram& h = display.histogram;
  for (int k = 1; k <= 40; ++k) {
    // The old average weighs t0, the present count dt: average 2 at t0 = 2 and count 5 at t = 3
    // give (2 * 2 + 5 * 1) / 3 = 3. With t0 = 0 the old average drops out.
    h.binAverage[k] = (h.binAverage[k] * t0 + h.binCount[k] * dt) * w;
  }
  if (parameters.histogramStyle == HistogramAverage) drawHistogram(display, h.binAverage);
  m.averagedMeanSpeed = (m.currentMeanSpeed * dt + m.averagedMeanSpeed * t0) * w;
  m.previousUpdateTime = t;
}

}  // namespace quendra
