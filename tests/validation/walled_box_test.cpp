// A gas between reflecting walls against what equilibrium says of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "model/density_profile.h"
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
  const double factor = thinGasCollisionFactor(box, e);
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

// An exact simulator's walled sphere, run block by block over several seeds
// after it has settled: each block gives the collision rate over the
// ideal-gas rate, Z from the virial and the wall hits over the ideal-gas
// rate, one sample each.
struct SphereRun {
  int molecules;
  double packingFraction;
  int seeds;
  int firstSeed;  // seed k is firstSeed + seedStep * k, k from 1
  int seedStep;
  double settlingCollisionsPerMolecule;
  int blocksPerSeed;
  long blockEvents;
};

struct SphereBlocks {
  Estimate rate, z, hits;
  double radius = 0;  // the radius the centres reach, in diameters
};

SphereBlocks measureSphere(const SphereRun& run) {
  std::vector<double> rate, z, hits;
  SphereBlocks out;
  for (int seed = 1; seed <= run.seeds; ++seed) {
    Gas gas;
    gas.molecules = run.molecules;
    gas.packingFraction = run.packingFraction;
    gas.container = ContainerSphere;
    gas.boundary = BoundaryReflecting;
    gas.placement = PlacementRandom;
    gas.velocities = VelocitiesGaussian;
    gas.cycleLimit = 0;
    gas.seed = run.firstSeed + run.seedStep * seed;
    auto state = startGas(gas);
    EXPECT_TRUE(state);
    if (!state) return out;
    const PhysicalModel& model = state->model;
    out.radius = model.halfSize / model.diameter;
    while (state->measurements.pairCollisionCount <
           run.settlingCollisionsPerMolecule * gas.molecules) {
      runCycle(*state, HostServices{});
    }
    for (int b = 0; b < run.blocksPerSeed; ++b) {
      const Measurements before = state->measurements;
      const long target = state->loop.events + run.blockEvents;
      while (state->loop.events < target) runCycle(*state, HostServices{});
      const Measurements& now = state->measurements;
      const double t = now.simulatedTime - before.simulatedTime;
      rate.push_back((now.pairCollisionCount - before.pairCollisionCount) / t /
                     model.pairCollisionRate);
      z.push_back(1 + (now.collisionVirialSum - before.collisionVirialSum) * now.virialFactor / t);
      hits.push_back((now.wallHitCount - before.wallHitCount) / t / model.wallCollisionRate);
    }
  }
  out.rate = estimateOf(rate);
  out.z = estimateOf(z);
  out.hits = estimateOf(hits);
  return out;
}

// The exact simulator's sphere of 200 molecules at packing fraction 0.05, the
// default gas in the other container: 7.9 diameters to the wall, where the
// walls cut 9.4 % of the collision shell.
TEST(WalledBoxThinGas, SphereFollowsTheCollisionShellInside) {
  const SphereBlocks m = measureSphere({200, 0.05, int(scaled(3, 2)), 300, 17, 20.0,
                                        int(scaled(5, 3)), scaled(40000, 10000)});
  const WalledPrediction p = predictionFor({WalledShape::Sphere, m.radius}, 0.05);
  const Estimate& measuredRate = m.rate;
  const Estimate& measuredZ = m.z;
  const Estimate& measuredHits = m.hits;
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

// A dense gas: the bulk fluid in the middle at the packing fraction the
// walls' adsorption leaves it, and on the walls its pressure less the walls'
// tension (and bending, at the cube's edges and the sphere's wall), as the
// tables predict. What the fitted terms of the walls' free energy leave,
// within 0.07 % of Z in the boxes they were tested on, is allowed beside the
// error bars as 0.1 %.
struct DensePrediction {
  double rateRatio = 0;  // collisions over the ideal-gas rate at the mean density
  double z = 0;
  double thinZ = 0;  // the thin gas's first order, which the wall layers leave behind
  double allowance = 0;
};

DensePrediction densePredictionFor(const WalledBox& box, double e) {
  DensePrediction p;
  const double factor = walledCollisionFactor(box, e);
  p.z = walledZ(bulkZ(e), factor);
  p.rateRatio = (p.z - 1) / (4 * e);
  p.thinZ = walledZ(bulkZ(e), thinGasCollisionFactor(box, e));
  p.allowance = 1e-3 * p.z;
  return p;
}

// The fast engine's cubes of 20,000 molecules at packing fractions 0.3 and
// 0.45, 33 and 29 diameters across (under the sanitizers 4,000, 19 and 17
// across): the walls take 10 and 20 % off Z. And a cube of 1,000 at 0.45,
// 10.5 diameters across, whose edges hold a tenth of what the walls adsorb:
// there White Bear II's tension and bending alone put Z 0.6 % high.
TEST(WalledBoxDenseGas, CubeWallsCarryTheMiddlesPressureLessTheirTension) {
  struct Case {
    long molecules;
    double packingFraction;
    fast::StartArrangement start;
    long collisionsPerMolecule;
  };
  for (const Case c :
       {Case{scaled(20000, 4000), 0.3, fast::StartArrangement::Random, scaled(100, 20)},
        Case{scaled(20000, 4000), 0.45, fast::StartArrangement::Lattice, scaled(100, 20)},
        Case{1000, 0.45, fast::StartArrangement::Lattice, scaled(6000, 1500)}}) {
    FastGasConfig config = fast::defaultFastGasConfig();
    config.molecules = c.molecules;
    config.packingFraction = c.packingFraction;
    config.boundary = Boundary::Reflecting;
    config.start = c.start;
    config.seed = 7;
    config.runCollisionsPerMolecule = double(c.collisionsPerMolecule);
    config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
    const FastGasResult r = fast::runFastGas(config);
    ASSERT_TRUE(r.ok) << r.message;
    const fast::FastGasTheory& t = r.theory;
    const DensePrediction p = densePredictionFor(
        {WalledShape::Cube, std::cbrt(t.volume) / config.diameter, double(config.molecules)},
        t.packingFraction);
    const double band = studentQuantile999(r.blocks - 1);
    const double rate = r.collisionRate.value / t.idealCollisionRate;
    const double rateError = r.collisionRate.error / t.idealCollisionRate;
    const double hits = r.wallHitRate.value / t.idealWallHitRate;
    const double hitsError = r.wallHitRate.error / t.idealWallHitRate;
    const double wallZ = r.wallPressure.value / t.idealPressure;
    const double wallZError = r.wallPressure.error / t.idealPressure;
    std::printf("cube of %d at %.2f: rate / ideal %.5f +- %.5f, predicted %.5f\n"
                "  Z %.5f +- %.5f (walls %.5f +- %.5f), predicted %.5f, thin gas %.5f, bulk %.5f;"
                " wall hits / ideal %.5f +- %.5f\n",
                static_cast<int>(config.molecules), c.packingFraction, rate, rateError, p.rateRatio,
                r.compressibility.value,
                r.compressibility.error, wallZ, wallZError, p.z, p.thinZ, bulkZ(c.packingFraction),
                hits, hitsError);
    SCOPED_TRACE(std::to_string(c.molecules) + " at packing fraction " +
                 std::to_string(c.packingFraction));
    EXPECT_NEAR(rate, p.rateRatio, band * rateError + p.allowance / (4 * c.packingFraction));
    EXPECT_NEAR(r.compressibility.value, p.z, band * r.compressibility.error + p.allowance);
    EXPECT_NEAR(wallZ, p.z, band * wallZError + p.allowance);
    EXPECT_NEAR(hits, p.z, band * hitsError + p.allowance);
    // The run resolves the walls' tension: the thin gas's Z lies far outside.
    EXPECT_GT(std::fabs(r.compressibility.value - p.thinZ),
              band * r.compressibility.error + p.allowance);
  }
}

// The exact simulator's sphere of 666 molecules at packing fraction 0.2,
// 7.5 diameters to the wall: the concave wall's tension and bending, which
// the thin gas's first order leaves out, move Z by 0.2 %.
TEST(WalledBoxDenseGas, SphereWallCarriesTheMiddlesPressureLessItsTension) {
  const SphereBlocks m = measureSphere({666, 0.2, int(scaled(3, 2)), 500, 13, 40.0,
                                        int(scaled(6, 3)), scaled(100000, 20000)});
  const DensePrediction p = densePredictionFor({WalledShape::Sphere, m.radius, 666}, 0.2);
  const Estimate& measuredRate = m.rate;
  const Estimate& measuredZ = m.z;
  const Estimate& measuredHits = m.hits;
  const double band = studentQuantile999(measuredRate.samples - 1);
  std::printf("sphere of 666 at 0.2: rate / ideal %.5f +- %.5f, predicted %.5f\n"
              "  Z %.5f +- %.5f, predicted %.5f, thin gas %.5f; wall hits / ideal %.5f +- %.5f\n",
              measuredRate.mean, measuredRate.standardError, p.rateRatio, measuredZ.mean,
              measuredZ.standardError, p.z, p.thinZ, measuredHits.mean,
              measuredHits.standardError);
  // At 0.2 the tension is good to the error bars: no allowance.
  EXPECT_NEAR(measuredRate.mean, p.rateRatio, band * measuredRate.standardError);
  EXPECT_NEAR(measuredZ.mean, p.z, band * measuredZ.standardError);
  EXPECT_NEAR(measuredHits.mean, p.z, band * measuredHits.standardError);
  // The bulk fluid's Z lies far outside.
  EXPECT_GT(std::fabs(measuredZ.mean - bulkZ(0.2)), 3 * band * measuredZ.standardError);
}

// The walls' adsorption alone, apart from their tension: the exact
// simulator's cube of 666 molecules at packing fraction 0.3, 10.5 diameters
// across, holds 14 % of its molecules in the wall layers beyond the bulk
// fluid's share, so that its middle (centres 2.6 diameters and more from
// every wall) is at 0.259, not 0.3.
TEST(WalledBoxDenseGas, MiddleHoldsTheBulkFluidTheWallsAdsorptionLeaves) {
  Gas gas;
  gas.molecules = 666;
  gas.packingFraction = 0.3;
  gas.container = ContainerCube;
  gas.boundary = BoundaryReflecting;
  gas.placement = PlacementRandom;
  gas.velocities = VelocitiesGaussian;
  gas.cycleLimit = 0;
  gas.seed = 711;
  auto state = startGas(gas);
  ASSERT_TRUE(state);
  const double d = state->model.diameter;
  const WalledBox box{WalledShape::Cube, 2 * state->model.halfSize / d};
  const WalledBulk predicted = walledBulk(box, gas.packingFraction);
  while (state->measurements.pairCollisionCount < 40.0 * gas.molecules) {
    runCycle(*state, HostServices{});
  }
  // Snapshots two collisions of every molecule apart.
  DensityProfile profile = makeDensityProfile(ProfileBox::WalledCube, box.reach, gas.molecules);
  const long snapshots = scaled(400, 100);
  for (long s = 0; s < snapshots; ++s) {
    const long target = state->loop.events + 2L * gas.molecules;
    while (state->loop.events < target) runCycle(*state, HostServices{});
    for (int i = 1; i <= gas.molecules; ++i) {
      addCentre(profile, state->molecules.x[i] / d, state->molecules.y[i] / d,
                state->molecules.z[i] / d);
    }
    endSample(profile);
  }
  const ProfileReading reading = readProfile(profile);
  const MeanAndError middle = reading.middlePackingFraction;
  std::printf("cube of 666 at 0.3: middle at packing fraction %.5f +- %.5f (%d blocks), "
              "predicted %.5f\n",
              middle.mean, middle.standardError, reading.blocks, predicted.bulkPackingFraction);
  ASSERT_GT(middle.standardError, 0);
  const double band = studentQuantile999(reading.blocks - 1);
  EXPECT_NEAR(middle.mean, predicted.bulkPackingFraction, band * middle.standardError);
  EXPECT_GT(gas.packingFraction - middle.mean, 5 * band * middle.standardError);
}

}  // namespace
}  // namespace quendra::validation
