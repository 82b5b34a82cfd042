// A derived model and molecule arrays for the start-state tests, and the
// checks the cube and the sphere placements share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/run_parameters.h"
#include "start/placement.h"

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

struct Placed {
  RunParameters parameters;
  PhysicalModel model;
  MoleculeSet molecules;
};

// n molecules on the lattice of `container`.
inline Placed latticeIn(std::int16_t container, int n, std::int16_t boundary) {
  Placed p{startParameters(n, container, boundary), {}, {}};
  p.model = makePhysicalModel(p.parameters);
  if (container == ContainerCube) {
    placeLatticeInCube(p.parameters, p.model, p.molecules);
  } else {
    placeLatticeInSphere(p.parameters, p.model, p.molecules);
  }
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

// A random placement: parameters, model, molecules and generator in, whether
// every molecule found a place out.
using RandomPlacement = bool (*)(const RunParameters&, const PhysicalModel&, MoleculeSet&,
                                 RandomGenerator&);
using LatticePlacement = void (*)(const RunParameters&, const PhysicalModel&, MoleculeSet&);

// For two molecules: finds a seed whose first two draws, `draw(replay, i)`
// putting molecule i of `draws` where `place` would draw it, lie a distance
// apart that a squared diameter makes exactly the rejection limit. At that
// limit the second draw is rejected; a diameter a step smaller takes it and
// the draws spent are those two.
template <typename Draw>
void expectTheLimitItselfIsRejected(const RunParameters& parameters, PhysicalModel model,
                                    RandomPlacement place, Draw draw) {
  for (std::int16_t seed = 1; seed < 50; ++seed) {
    RandomGenerator replay = seededGenerator(seed);
    MoleculeSet draws;
    for (int i = 1; i <= 2; ++i) draw(replay, draws, i);
    const double exactLimit = diameterSquaredForLimit(squaredDistance(draws, 1, 2));
    if (exactLimit == 0) continue;

    model.diameterSquared = exactLimit;
    MoleculeSet atLimit;
    RandomGenerator random = seededGenerator(seed);
    ASSERT_TRUE(place(parameters, model, atLimit, random));
    EXPECT_EQ(atLimit.x[1], draws.x[1]);
    EXPECT_FALSE(atLimit.x[2] == draws.x[2] && atLimit.y[2] == draws.y[2] &&
                 atLimit.z[2] == draws.z[2]);

    model.diameterSquared = std::nextafter(exactLimit, 0.0);
    MoleculeSet belowLimit;
    random = seededGenerator(seed);
    ASSERT_TRUE(place(parameters, model, belowLimit, random));
    EXPECT_EQ(belowLimit.x[2], draws.x[2]);
    EXPECT_EQ(belowLimit.y[2], draws.y[2]);
    EXPECT_EQ(belowLimit.z[2], draws.z[2]);
    EXPECT_EQ(random.state, replay.state);
    return;
  }
  FAIL() << "no seed gave a limit reachable exactly";
}

// `place` gives up from `seed`, leaving the generator where `afterFailure`
// stands, and placeMolecules then spends the same draws and falls back to the
// lattice.
inline void expectGivingUpFallsBackToTheLattice(const RunParameters& parameters,
                                                const PhysicalModel& model, std::int16_t seed,
                                                const RandomGenerator& afterFailure,
                                                RandomPlacement place, LatticePlacement lattice) {
  MoleculeSet m;
  RandomGenerator random = seededGenerator(seed);
  EXPECT_FALSE(place(parameters, model, m, random));
  EXPECT_EQ(random.state, afterFailure.state);

  MoleculeSet expected, fallBack;
  lattice(parameters, model, expected);
  random = seededGenerator(seed);
  EXPECT_FALSE(placeMolecules(parameters, model, fallBack, random));
  EXPECT_EQ(random.state, afterFailure.state);
  EXPECT_EQ(fallBack.x, expected.x);
  EXPECT_EQ(fallBack.y, expected.y);
  EXPECT_EQ(fallBack.z, expected.z);
}

}  // namespace quendra::testing
