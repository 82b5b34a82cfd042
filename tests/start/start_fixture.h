// A derived model and molecule arrays for the start-state tests.
#pragma once

#include <cmath>
#include <cstdint>

#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/run_parameters.h"

namespace quendra::testing {

// Nitrogen at room temperature; the volume sets the container size.
inline RunParameters startParameters(int moleculeCount, std::int16_t container,
                                     std::int16_t boundary, double volume = 1.0e6) {
  RunParameters p = defaultRunParameters();
  p.moleculeCount = static_cast<std::int16_t>(moleculeCount);
  p.volume = volume;
  p.velocityDistribution = VelocitiesEqualSpeeds;
  p.container = container;
  p.boundary = boundary;
  return p;
}

inline RandomGenerator seededGenerator(std::int16_t seed) {
  RandomGenerator random;
  seedRandom(random, seed);
  return random;
}

inline double squaredDistance(const MoleculeSet& m, int i, int j) {
  const double dx = m.x[i] - m.x[j];
  const double dy = m.y[i] - m.y[j];
  const double dz = m.z[i] - m.z[j];
  return dx * dx + dy * dy + dz * dz;
}

inline double distanceFromCentre(const MoleculeSet& m, int i) {
  return std::sqrt(m.x[i] * m.x[i] + m.y[i] * m.y[i] + m.z[i] * m.z[i]);
}

// A squared diameter whose rejection limit (times 1.0201) is exactly `limit`, or
// 0 when no double gives that product.
inline double diameterSquaredForLimit(double limit) {
  double candidate = limit / 1.0201;
  for (int step = 0; step < 8; ++step) candidate = std::nextafter(candidate, 0.0);
  for (int step = 0; step < 16; ++step) {
    if (candidate * 1.0201 == limit) return candidate;
    candidate = std::nextafter(candidate, limit);
  }
  return 0;
}

}  // namespace quendra::testing
