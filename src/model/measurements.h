// Accumulators written by the collision responses and the measurements derived from them.
#pragma once

namespace quendra {

struct Measurements {
  double wallImpulseSum = 0;      // m/s
  double collisionVirialSum = 0;  // m^2/s
  double wallHitCount = 0;
  double pairCollisionCount = 0;
  double simulatedTime = 0;   // s
  double wallPressure = 0;    // Pa
  double virialPressure = 0;  // Pa
  double virialFactor = 0;
  double currentMeanSpeed = 0;
  double currentRmsSpeed = 0;
  double averagedMeanSpeed = 0;
  double previousUpdateTime = 0;
};

}  // namespace quendra

#include "model/physical_model.h"

namespace quendra {

// Zeroes every accumulator and sets the virial factor, before the loop.
void startMeasurements(Measurements& measurements, const PhysicalModel& model);
// Wall and virial pressures from the sums so far, after every counted cycle.
void updatePressures(Measurements& measurements, const PhysicalModel& model);

}  // namespace quendra
