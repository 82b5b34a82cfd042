/*
 * Checks the starting velocities for each distribution code, and the normalisation and
 * largest-component speed that go with them. Most tests call drawVelocities, which fills the
 * arrays with sentinels, draws, and hands back the molecules together with the advanced generator.
 * The results are then held against the model's mean square speed, a replay of the same draws, or
 * a count of the numbers consumed. The NormaliseVelocities tests skip the drawing and set
 * velocities by hand, so the expected outcome can be worked out on paper.
 */
#include "start/initial_velocities.h"

#include <gtest/gtest.h>

#include <cmath>

#include "start_fixture.h"

namespace quendra {
namespace {

using testing::seededGenerator;
using testing::startParameters;

// The generator is kept in its state after drawing, which lets a test count the numbers used.
struct Drawn {
  RunParameters parameters;
  PhysicalModel model;
  MoleculeSet molecules;
  RandomGenerator random;
};

// Velocities filled with a sentinel first, so that untouched molecules show.
Drawn drawVelocities(int n, std::int16_t code, std::int16_t seed) {
  Drawn d{startParameters(n, ContainerCube, BoundaryReflecting), {}, {}, seededGenerator(seed)};
  d.parameters.velocityDistribution = code;
  d.model = makePhysicalModel(d.parameters);
  // The sentinels agree with each other: 7 * 7 taken three times is 147. They are nonzero, so a
  // velocity of zero found later was really written.
  d.molecules.vx.fill(7);
  d.molecules.vy.fill(-7);
  d.molecules.vz.fill(7);
  d.molecules.speedSquared.fill(147);
  drawInitialVelocities(d.parameters, d.model, d.molecules, d.random);
  return d;
}

// Several tests compare this sum with speedSquared bit for bit, so the order of the additions
// matters.
double componentSquares(const MoleculeSet& m, int i) {
  return m.vx[i] * m.vx[i] + m.vy[i] * m.vy[i] + m.vz[i] * m.vz[i];
}

// Counts by stepping a copy of the first generator until its state equals the second; the caller's
// generator does not move. Equal states give 0, and -1 means no match within 100000 steps.
int drawsBetween(RandomGenerator from, const RandomGenerator& to) {
  for (int draws = 0; draws < 100000; ++draws) {
    if (from.state == to.state) return draws;
    randomUniform(from);
  }
  return -1;
}

// Two molecules are the smallest count with relative motion to scale. The negative seed covers the
// lower half of the seed type.
TEST(InitialVelocities, NormalisedDistributionsHaveNoMomentumAndTheTheoryMeanSquare) {
  struct Case {
    std::int16_t code;
    int n;
    std::int16_t seed;
  };
  for (const Case c : {Case{VelocitiesEqualSpeeds, 2, 1}, Case{VelocitiesEqualSpeeds, 37, 11},
                       Case{VelocitiesEqualSpeeds, 666, -3}, Case{VelocitiesGaussian, 2, 1},
                       Case{VelocitiesGaussian, 37, 11}, Case{VelocitiesGaussian, 666, -3}}) {
    SCOPED_TRACE(::testing::Message() << "code " << c.code << ", N = " << c.n);
    const Drawn d = drawVelocities(c.n, c.code, c.seed);
    const MoleculeSet& m = d.molecules;
    double px = 0, py = 0, pz = 0, sum = 0;
    for (int i = 1; i <= c.n; ++i) {
      px += m.vx[i];
      py += m.vy[i];
      pz += m.vz[i];
      EXPECT_EQ(m.speedSquared[i], componentSquares(m, i)) << i;
      sum += m.speedSquared[i];
    }
    // The rounding error of the momentum sum grows with the count and the speeds, so the tolerance
    // scales with both.
    const double momentumScale = c.n * d.model.rmsSpeed * 1e-13;
    EXPECT_NEAR(px, 0.0, momentumScale);
    EXPECT_NEAR(py, 0.0, momentumScale);
    EXPECT_NEAR(pz, 0.0, momentumScale);
    EXPECT_NEAR(sum / c.n, d.model.meanSquareSpeed, 1e-13 * d.model.meanSquareSpeed);
  }
}

// A lone molecule is not normalised: it keeps its drawn direction and momentum,
// and its squared speed is the theory value itself, not the rounded sum of its
// components.
TEST(InitialVelocities, EqualSpeedsForOneMoleculeStoreTheTheoryValueItself) {
  // Counts the seeds for which the component sum differs from the theory value in its last bits.
  // At least one is needed, or the exact check on speedSquared could not tell the stored value
  // from the sum.
  int roundedSums = 0;
  for (std::int16_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    const Drawn d = drawVelocities(1, VelocitiesEqualSpeeds, seed);
    RandomGenerator replay = seededGenerator(seed);
    const double a = double(randomUniform(replay)) - 0.5;
    const double b = double(randomUniform(replay)) - 0.5;
    const double c = double(randomUniform(replay)) - 0.5;
    // The factor stretches the drawn vector to the theory speed. For a = 0.3, b = 0 and c = 0.4
    // the squares add up to 0.25, so s is twice the root of the mean square speed.
    const double s = std::sqrt(d.model.meanSquareSpeed / (a * a + b * b + c * c));
    EXPECT_EQ(d.molecules.vx[1], s * a);
    EXPECT_EQ(d.molecules.vy[1], s * b);
    EXPECT_EQ(d.molecules.vz[1], s * c);
    EXPECT_EQ(d.molecules.speedSquared[1], d.model.meanSquareSpeed);
    const double sum = componentSquares(d.molecules, 1);
    EXPECT_NEAR(sum, d.model.meanSquareSpeed, 1e-15 * d.model.meanSquareSpeed);
    if (sum != d.model.meanSquareSpeed) ++roundedSums;
  }
  EXPECT_GT(roundedSums, 0);
}

TEST(InitialVelocities, GaussianForOneMoleculeIsScaledToTheTheoryMeanSquare) {
  const Drawn d = drawVelocities(1, VelocitiesGaussian, 21);
  EXPECT_EQ(d.molecules.speedSquared[1], componentSquares(d.molecules, 1));
  EXPECT_NEAR(d.molecules.speedSquared[1], d.model.meanSquareSpeed,
              1e-15 * d.model.meanSquareSpeed);
  // Removing the mean from a single molecule would leave it at rest, so a nonzero component sum
  // shows that this step does not apply here.
  EXPECT_NE(d.molecules.vx[1] + d.molecules.vy[1] + d.molecules.vz[1], 0.0);
}

// The mover is the last molecule, n. Its squared speed is n times the mean square, so the average
// over all molecules is still the theory value: with 50 molecules it moves at about 7.07 times the
// root mean square speed. With n = 1 there are no resting molecules to check.
TEST(InitialVelocities, SingleMoverCarriesAllTheEnergyAndTheOthersRest) {
  for (int n : {1, 2, 50, 666}) {
    SCOPED_TRACE(n);
    const Drawn d = drawVelocities(n, VelocitiesSingleMover, 9);
    const MoleculeSet& m = d.molecules;
    for (int i = 1; i < n; ++i) {
      ASSERT_EQ(m.vx[i], 0.0) << i;
      ASSERT_EQ(m.vy[i], 0.0) << i;
      ASSERT_EQ(m.vz[i], 0.0) << i;
      ASSERT_EQ(m.speedSquared[i], 0.0) << i;
    }
    const double energy = n * d.model.meanSquareSpeed;
    EXPECT_NEAR(m.speedSquared[n], energy, 1e-15 * energy);
    EXPECT_NEAR(componentSquares(m, n), energy, 1e-15 * energy);
  }
}

// Each distribution takes a fixed number of draws; an unknown code draws nothing.
TEST(InitialVelocities, EachDistributionConsumesItsDraws) {
  struct Case {
    std::int16_t code;
    int n;
    int draws;
  };
  // Equal speeds take three draws per molecule, 5 * 3 = 15, while a single mover takes three in
  // total. The Gaussian case takes 5 * 3 * 12 = 180, twelve for each component. Codes 0 and 4
  // stand for unknown ones.
  for (const Case c : {Case{VelocitiesEqualSpeeds, 5, 15}, Case{VelocitiesSingleMover, 5, 3},
                       Case{VelocitiesGaussian, 5, 180}, Case{0, 5, 0}, Case{4, 5, 0}}) {
    SCOPED_TRACE(c.code);
    const Drawn d = drawVelocities(c.n, c.code, 33);
    EXPECT_EQ(drawsBetween(seededGenerator(33), d.random), c.draws);
    // With no draws the sentinels must survive, both at the first molecule and at the last.
    if (c.draws == 0) {
      EXPECT_EQ(d.molecules.vx[1], 7.0);
      EXPECT_EQ(d.molecules.speedSquared[c.n], 147.0);
    }
  }
}

TEST(InitialVelocities, TheSameSeedGivesTheSameVelocities) {
  for (std::int16_t code : {VelocitiesEqualSpeeds, VelocitiesSingleMover, VelocitiesGaussian}) {
    SCOPED_TRACE(code);
    const Drawn first = drawVelocities(40, code, 77);
    const Drawn again = drawVelocities(40, code, 77);
    const Drawn other = drawVelocities(40, code, 78);
    // Whole arrays are compared, so entries beyond the 40 molecules must match as well.
    EXPECT_EQ(first.molecules.vx, again.molecules.vx);
    EXPECT_EQ(first.molecules.vy, again.molecules.vy);
    EXPECT_EQ(first.molecules.vz, again.molecules.vz);
    EXPECT_EQ(first.molecules.speedSquared, again.molecules.speedSquared);
    EXPECT_NE(first.molecules.vx, other.molecules.vx);
  }
}

TEST(NormaliseVelocities, RemovesTheMeanAndReversesTheRelativeVelocities) {
  RunParameters parameters = startParameters(2, ContainerCube, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  MoleculeSet m;
  // The mean of 3 and 1 is 2, leaving relative velocities of 1 and -1 with a mean square of 1. The
  // scale factor is negative, so they end as -rms and rms. The other components are not set here
  // and count on a new MoleculeSet holding zeros.
  m.vx[1] = 3;
  m.vx[2] = 1;
  normaliseVelocities(parameters, model, m);
  const double rms = model.rmsSpeed;
  EXPECT_NEAR(m.vx[1], -rms, 1e-14 * rms);
  EXPECT_NEAR(m.vx[2], rms, 1e-14 * rms);
  EXPECT_EQ(m.vy[1], 0.0);
  EXPECT_EQ(m.vz[2], 0.0);
  EXPECT_EQ(m.speedSquared[1], m.vx[1] * m.vx[1]);
}

// Molecules that all move alike (or all rest) have no relative motion to scale.
TEST(NormaliseVelocities, LeavesUniformMotionAsItIs) {
  RunParameters parameters = startParameters(4, ContainerCube, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  // The components v, 2v and 3v give a squared speed of 14 v^2. Their means over four molecules
  // are exact, so the relative velocities are exactly zero and a scale factor would divide by
  // zero. The common drift must stay too, not just the resting case.
  for (double v : {1.0, 0.0}) {
    MoleculeSet m;
    for (int i = 1; i <= 4; ++i) {
      m.vx[i] = v;
      m.vy[i] = 2 * v;
      m.vz[i] = 3 * v;
      m.speedSquared[i] = 14 * v * v;
    }
    const MoleculeSet before = m;
    normaliseVelocities(parameters, model, m);
    EXPECT_EQ(m.vx, before.vx);
    EXPECT_EQ(m.vy, before.vy);
    EXPECT_EQ(m.vz, before.vz);
    EXPECT_EQ(m.speedSquared, before.speedSquared);
  }
}

TEST(InitialVelocities, MaxComponentSpeedIsTheLargestAbsoluteComponent) {
  for (std::int16_t code : {VelocitiesEqualSpeeds, VelocitiesSingleMover, VelocitiesGaussian}) {
    SCOPED_TRACE(code);
    Drawn d = drawVelocities(200, code, 5);
    // The largest component is derived from the velocities, so this call has to follow the
    // drawing.
    deriveStepping(d.parameters, d.molecules, d.model);
    double largest = 0;
    for (int i = 1; i <= 200; ++i) {
      for (double v : {d.molecules.vx[i], d.molecules.vy[i], d.molecules.vz[i]}) {
        EXPECT_LE(std::fabs(v), d.model.maxComponentSpeed);
        largest = std::max(largest, std::fabs(v));
      }
    }
    EXPECT_EQ(d.model.maxComponentSpeed, largest);
    // Rules out an agreement of two zeros.
    EXPECT_GT(largest, 0.0);
  }
}

}  // namespace
}  // namespace quendra
