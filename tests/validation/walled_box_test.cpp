// A gas between reflecting walls against what equilibrium says of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "model/walled_box.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

using fast::Boundary;
using fast::FastGasConfig;
using fast::FastGasResult;

// A lattice start knows nothing of the walls: the dense layer the gas forms
// against them draws molecules out of the middle, and the work done in that
// flow leaves the walls' neighbourhood warmer and the middle cooler for a time
// that grows as the square of the box. Counted too early the pooled speeds are
// a mixture of warmer and cooler Maxwell-Boltzmann distributions: 20,000
// molecules at packing fraction 0.45 failed the chi-square test at p < 1e-8
// after the 20 collisions per molecule a periodic cube needs.
TEST(WalledBoxSettling, DenseLatticeStartIsMaxwellBoltzmannOnceSettled) {
  for (const int seed : {1, 3}) {
    FastGasConfig config = fast::defaultFastGasConfig();
    config.molecules = scaled(20000, 8788);
    config.packingFraction = 0.45;
    config.boundary = Boundary::Reflecting;
    config.start = fast::StartArrangement::Lattice;
    config.seed = static_cast<std::uint16_t>(seed);
    config.runCollisionsPerMolecule = 100;
    config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
    const FastGasResult r = fast::runFastGas(config);
    ASSERT_TRUE(r.ok) << r.message;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", settled over " +
                 std::to_string(config.equilibrationCollisionsPerMolecule) +
                 " collisions per molecule");
    EXPECT_GT(r.histogram.pValue, 0.001)
        << "chi-square " << r.histogram.chiSquare << " on " << r.histogram.degreesOfFreedom;
    EXPECT_GE(r.histogram.degreesOfFreedom, 15);
    EXPECT_LT(std::fabs(r.meanSpeed.value - r.theory.meanSpeed),
              3 * r.meanSpeed.error + 1e-4 * r.theory.meanSpeed)
        << "mean speed " << r.meanSpeed.value << " +- " << r.meanSpeed.error;
  }
}

// Kolafa-Labik-Malijevsky: Z of the bulk fluid.
double bulkZ(double e) {
  return (1 + e + e * e - 2.0 / 3.0 * e * e * e * (1 + e)) / ((1 - e) * (1 - e) * (1 - e));
}

// What a thin walled gas should show, as ratios to kinetic theory at the mean
// density: collisions over the ideal-gas rate, Z, and wall hits over the
// ideal-gas rate, which is Z again.
struct WalledPrediction {
  double rateRatio = 0;
  double z = 0;
  double bulkRateRatio = 0;  // the bulk fluid's, which the walls take collisions from
  // Relative size of the terms the prediction leaves out, of order e s^2 and
  // e^2 s (s = A d / V): the edges and corners in the thinning and contact
  // value, and the second order in the density. Measured: 0.1 to 0.2 %.
  double neglected = 0;
};

WalledPrediction predictionFor(const WalledBox& box, double e) {
  WalledPrediction p;
  const double factor = walledCollisionFactor(box, e);
  p.bulkRateRatio = (bulkZ(e) - 1) / (4 * e);
  p.rateRatio = p.bulkRateRatio * factor;
  p.z = walledZ(bulkZ(e), factor);
  const double ratio = wallSurfaceRatio(box);
  p.neglected = 0.5 * e * ratio * (ratio + e);
  return p;
}

// The fast engine's cube of 666 molecules at packing fraction 0.05, 19.1
// diameters across: the walls cut 7.5 % of the collision shell and thin the
// middle by a further 1.4 %; the collision rate, Z and the wall hits follow.
TEST(WalledBoxThinGas, CubeFollowsTheCollisionShellInside) {
  FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = 666;
  config.packingFraction = 0.05;
  config.boundary = Boundary::Reflecting;
  config.start = fast::StartArrangement::Random;
  config.seed = 5;
  config.runCollisionsPerMolecule = double(scaled(10000, 2500));
  config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
  const FastGasResult r = fast::runFastGas(config);
  ASSERT_TRUE(r.ok) << r.message;
  const fast::FastGasTheory& t = r.theory;
  const WalledPrediction p = predictionFor({WalledShape::Cube, std::cbrt(t.volume) / config.diameter},
                                           t.packingFraction);
  const double band = studentQuantile999(r.blocks - 1);

  const double rate = r.collisionRate.value / t.idealCollisionRate;
  const double rateError = r.collisionRate.error / t.idealCollisionRate;
  const double hits = r.wallHitRate.value / t.idealWallHitRate;
  const double hitsError = r.wallHitRate.error / t.idealWallHitRate;
  std::printf("cube of 666 at 0.05: rate / ideal %.5f +- %.5f, walled box %.5f, bulk %.5f\n"
              "  Z %.5f +- %.5f, walled box %.5f; wall hits / ideal %.5f +- %.5f\n",
              rate, rateError, p.rateRatio, p.bulkRateRatio, r.compressibility.value,
              r.compressibility.error, p.z, hits, hitsError);
  EXPECT_NEAR(rate, p.rateRatio, band * rateError + p.neglected * p.rateRatio);
  EXPECT_NEAR(r.compressibility.value, p.z, band * r.compressibility.error + p.neglected * (p.z - 1));
  EXPECT_NEAR(hits, p.z, band * hitsError + p.neglected * (p.z - 1));
  // The run resolves the correction: the bulk fluid's rate lies far outside.
  EXPECT_GT(std::fabs(rate - p.bulkRateRatio), 10 * band * rateError);
}

// The exact simulator's sphere of 200 molecules at packing fraction 0.05, the
// default gas in the other container: 7.9 diameters to the wall, where the
// walls cut 9.4 % of the collision shell.
TEST(WalledBoxThinGas, SphereFollowsTheCollisionShellInside) {
  const int seeds = int(scaled(3, 2));
  const int blocksPerSeed = int(scaled(5, 3));
  const long blockEvents = scaled(40000, 10000);
  std::vector<double> rate, z, hits;
  WalledPrediction p;
  for (int seed = 1; seed <= seeds; ++seed) {
    Gas gas;
    gas.molecules = 200;
    gas.packingFraction = 0.05;
    gas.container = ContainerSphere;
    gas.boundary = BoundaryReflecting;
    gas.placement = PlacementRandom;
    gas.velocities = VelocitiesGaussian;
    gas.cycleLimit = 0;
    gas.seed = 300 + 17 * seed;
    auto state = startGas(gas);
    ASSERT_TRUE(state);
    const PhysicalModel& model = state->model;
    p = predictionFor({WalledShape::Sphere, model.halfSize / model.diameter}, 0.05);
    while (state->measurements.pairCollisionCount < 20.0 * gas.molecules) {
      runCycle(*state, HostServices{});
    }
    for (int b = 0; b < blocksPerSeed; ++b) {
      const Measurements before = state->measurements;
      const long target = state->loop.events + blockEvents;
      while (state->loop.events < target) runCycle(*state, HostServices{});
      const Measurements& now = state->measurements;
      const double t = now.simulatedTime - before.simulatedTime;
      rate.push_back((now.pairCollisionCount - before.pairCollisionCount) / t /
                     model.pairCollisionRate);
      z.push_back(1 + (now.collisionVirialSum - before.collisionVirialSum) * now.virialFactor / t);
      hits.push_back((now.wallHitCount - before.wallHitCount) / t / model.wallCollisionRate);
    }
  }
  const Estimate measuredRate = estimateOf(rate);
  const Estimate measuredZ = estimateOf(z);
  const Estimate measuredHits = estimateOf(hits);
  const double band = studentQuantile999(measuredRate.samples - 1);
  std::printf("sphere of 200 at 0.05: rate / ideal %.5f +- %.5f, walled box %.5f, bulk %.5f\n"
              "  Z %.5f +- %.5f, walled box %.5f; wall hits / ideal %.5f +- %.5f\n",
              measuredRate.mean, measuredRate.standardError, p.rateRatio, p.bulkRateRatio,
              measuredZ.mean, measuredZ.standardError, p.z, measuredHits.mean,
              measuredHits.standardError);
  EXPECT_NEAR(measuredRate.mean, p.rateRatio,
              band * measuredRate.standardError + p.neglected * p.rateRatio);
  EXPECT_NEAR(measuredZ.mean, p.z, band * measuredZ.standardError + p.neglected * (p.z - 1));
  EXPECT_NEAR(measuredHits.mean, p.z, band * measuredHits.standardError + p.neglected * (p.z - 1));
  EXPECT_GT(std::fabs(measuredRate.mean - p.bulkRateRatio), band * measuredRate.standardError);
}

}  // namespace
}  // namespace quendra::validation
