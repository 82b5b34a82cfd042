// The fast engine against the exact simulator on the same gas: 500 argon
// molecules in a periodic cube at packing fraction 0.3, the densest the exact
// simulator takes. Both measure the virial pressure and the pair-collision
// rate after the gas has forgotten its start; the two must agree within the
// error bars of both (the spread over blocks of several seeds for the exact
// simulator, the engine's own block error for the fast one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "fastengine/fast_gas.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

constexpr int kMolecules = 500;
constexpr double kPackingFraction = 0.3;
const int kSeeds = int(scaled(4, 2));
const int kBlocksPerSeed = int(scaled(5, 3));
// Pair collisions per molecule: to melt the lattice a dense random start may
// fall back to, and in each measured block.
constexpr double kSettlingCollisionsPerMolecule = 30;
const double kBlockCollisionsPerMolecule = double(scaled(40, 10));
const double kFastCollisionsPerMolecule = double(scaled(2000, 400));

Gas exactGas(int seed) {
  Gas gas;
  gas.molecules = kMolecules;
  gas.packingFraction = kPackingFraction;
  gas.boundary = BoundaryPeriodic;
  gas.placement = PlacementRandom;
  gas.velocities = VelocitiesGaussian;
  gas.cycleLimit = 0;  // no end but ours
  gas.seed = 4000 + 11 * seed;
  return gas;
}

struct ExactFigures {
  std::vector<double> z;
  std::vector<double> collisionRate;  // 1/s, the whole gas
  double collisions = 0;
  PhysicalModel model;  // of the last seed; every seed has the same
};

// Whole display cycles until the gas has had `collisions` more pair collisions.
void runCollisions(RunState& state, double collisions) {
  const double target = state.measurements.pairCollisionCount + collisions;
  while (state.measurements.pairCollisionCount < target) runCycle(state, HostServices{});
}

ExactFigures measureExact() {
  ExactFigures f;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    auto state = startGas(exactGas(seed));
    if (!state) return f;
    runCollisions(*state, kSettlingCollisionsPerMolecule * kMolecules);
    for (int b = 0; b < kBlocksPerSeed; ++b) {
      const Measurements before = state->measurements;
      runCollisions(*state, kBlockCollisionsPerMolecule * kMolecules);
      const Measurements& now = state->measurements;
      const double t = now.simulatedTime - before.simulatedTime;
      const double collisions = now.pairCollisionCount - before.pairCollisionCount;
      f.z.push_back(1 +
                    (now.collisionVirialSum - before.collisionVirialSum) * now.virialFactor / t);
      f.collisionRate.push_back(collisions / t);
      f.collisions += collisions;
    }
    f.model = state->model;
  }
  return f;
}

// The exact gas's molecules and box, as the fast engine takes them.
fast::FastGasConfig fastGasLike(const PhysicalModel& model) {
  fast::FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = kMolecules;
  config.temperature = exactGas(1).temperature;
  config.diameter = model.diameter;
  config.moleculeMass = model.moleculeMass;
  config.volume = model.volume;
  config.boundary = fast::Boundary::Periodic;
  config.start = fast::StartArrangement::Lattice;
  config.seed = 17;
  config.equilibrationCollisionsPerMolecule = kSettlingCollisionsPerMolecule;
  config.runCollisionsPerMolecule = kFastCollisionsPerMolecule;
  return config;
}

TEST(FastVersusExact, PressureAndCollisionRateAgreeWithinBothErrorBars) {
  const ExactFigures exact = measureExact();
  ASSERT_EQ(int(exact.z.size()), kSeeds * kBlocksPerSeed);
  const Estimate z = estimateOf(exact.z);
  const Estimate rate = estimateOf(exact.collisionRate);

  const fast::FastGasConfig config = fastGasLike(exact.model);
  ASSERT_EQ(fast::validateFastGasConfig(config), "");
  const fast::FastGasResult fastRun = fast::runFastGas(config);
  ASSERT_TRUE(fastRun.ok) << fastRun.message;
  EXPECT_NEAR(fastRun.theory.packingFraction, kPackingFraction, 1e-9) << "the same box";
  EXPECT_NEAR(fastRun.theory.idealCollisionRate, exact.model.pairCollisionRate,
              1e-12 * exact.model.pairCollisionRate)
      << "the same molecules";

  // The band of the fewer samples: the exact blocks.
  const double band = studentQuantile999(int(exact.z.size()) - 1);
  const double zError = std::hypot(z.standardError, fastRun.compressibility.error);
  const double rateError = std::hypot(rate.standardError, fastRun.collisionRate.error);
  std::printf(
      "N %d, packing fraction %.2f; exact: %d seeds x %d blocks, %.0f collisions; fast: %llu "
      "collisions in %d blocks\n"
      "  Z     exact %.4f +- %.4f, fast %.4f +- %.4f, difference %+.4f, band +-%.4f "
      "(Kolafa-Labik-Malijevsky %.4f)\n"
      "  rate  exact %.5E +- %.2E, fast %.5E +- %.2E per s, difference %+.2f %%, band +-%.2f %% "
      "(Enskog %.5E)\n",
      kMolecules, kPackingFraction, kSeeds, kBlocksPerSeed, exact.collisions,
      static_cast<unsigned long long>(fastRun.collisions), fastRun.blocks, z.mean, z.standardError,
      fastRun.compressibility.value, fastRun.compressibility.error,
      fastRun.compressibility.value - z.mean, band * zError, hardSphereZ(kPackingFraction),
      rate.mean, rate.standardError, fastRun.collisionRate.value, fastRun.collisionRate.error,
      100 * (fastRun.collisionRate.value / rate.mean - 1), 100 * band * rateError / rate.mean,
      fastRun.theory.enskogCollisionRate);
  RecordProperty("exact_z", std::to_string(z.mean));
  RecordProperty("fast_z", std::to_string(fastRun.compressibility.value));

  EXPECT_GT(z.standardError, 0);
  EXPECT_GT(fastRun.compressibility.error, 0);
  EXPECT_NEAR(fastRun.compressibility.value, z.mean, band * zError);
  EXPECT_NEAR(fastRun.collisionRate.value, rate.mean, band * rateError);
}

}  // namespace
}  // namespace quendra::validation
