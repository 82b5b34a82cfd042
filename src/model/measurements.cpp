/*
 * startMeasurements must run first, since updatePressures needs its virial factor; the sums are
 * then divided by the simulated time, which has to be above zero by then.
 */
#include "model/measurements.h"

namespace quendra {

void startMeasurements(Measurements& measurements, const PhysicalModel& model) {
  measurements = Measurements{};
  measurements.virialFactor = 1 / (model.moleculeCountReal * model.meanSquareSpeed);
}

void updatePressures(Measurements& measurements, const PhysicalModel& model) {
  Measurements& m = measurements;
  m.wallPressure = m.wallImpulseSum * model.pressureFactor / m.simulatedTime;
  m.virialPressure =
      (m.collisionVirialSum * m.virialFactor / m.simulatedTime + 1) * model.idealPressure;
}

}  // namespace quendra
