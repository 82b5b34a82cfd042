/*
 * Stateless formulas: reduced density gives the packing fraction, which gives the pressure factor.
 */
#include "frontend/hard_sphere_theory.h"

namespace quendra {

double packingFractionOf(const PhysicalModel& model) {
  return model.reducedDensity / 4;
}

double carnahanStarlingFactor(double eta) {
  // Eta must stay below 1; at 0.5 the result is 1.625 / 0.125 = 13.
  const double gap = 1 - eta;
  return (1 + eta + eta * eta - eta * eta * eta) / (gap * gap * gap);
}

}  // namespace quendra
