// A dense gas in a periodic cube against the hard-sphere equation of state:
// the virial pressure against Kolafa-Labik-Malijevsky, the pair-collision rate
// against Enskog's (the ideal rate times the contact value). Every figure is
// a mean over blocks of several independent runs, each measured as the change
// of the accumulators after the gas has forgotten its start, and is compared
// within the band its own scatter gives. Collisions the prediction missed are
// counted as they happen and allowed for by exactly what they took away.
#include <gtest/gtest.h>

#include <cstdio>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

constexpr int kMolecules = 256;
const int kSeeds = int(scaled(4, 2));
const int kBlocksPerSeed = int(scaled(5, 3));
const long kBlockEvents = scaled(5000, 2500);
// Pair collisions per molecule before measuring: enough to melt the lattice
// the densest gases start from.
constexpr double kSettlingCollisionsPerMolecule = 80;

struct DenseFigures {
  std::vector<double> z, rateRatio;  // per block
  long misses = 0;
  double missedZ = 0;  // summed over blocks, per block weight
  double missedRate = 0;
  double collisions = 0;
  double overlapTime = 0, measuredTime = 0;  // s, over the blocks
  int endOverlaps = 0;
  int latticeStarts = 0;
};

DenseFigures measureDenseGas(double packingFraction) {
  DenseFigures f;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    Gas gas;
    gas.molecules = kMolecules;
    gas.packingFraction = packingFraction;
    gas.boundary = BoundaryPeriodic;
    gas.placement = PlacementRandom;  // the lattice when it does not fit
    gas.velocities = VelocitiesGaussian;
    gas.cycleLimit = 0;
    gas.seed = 1000 + 37 * seed;
    auto state = startGas(gas);
    if (!state) return f;
    f.latticeStarts += state->loop.fellBackToLattice;
    OverlapMonitor monitor(*state);
    const double settle = kSettlingCollisionsPerMolecule * kMolecules / 2;
    while (state->measurements.pairCollisionCount < settle) runWatched(*state, monitor, 1000);

    const double overlapBefore = monitor.overlapTime();
    const double timeBefore = state->measurements.simulatedTime;
    for (int b = 0; b < kBlocksPerSeed; ++b) {
      const Measurements before = state->measurements;
      const long missesBefore = monitor.misses();
      const double missedBefore = monitor.missedVirialSum();
      runWatched(*state, monitor, kBlockEvents);
      const Measurements& now = state->measurements;
      const double t = now.simulatedTime - before.simulatedTime;
      const double collisions = now.pairCollisionCount - before.pairCollisionCount;
      f.z.push_back(1 +
                    (now.collisionVirialSum - before.collisionVirialSum) * now.virialFactor / t);
      f.rateRatio.push_back(collisions / t / state->model.pairCollisionRate);
      f.collisions += collisions;
      f.misses += monitor.misses() - missesBefore;
      f.missedZ += (monitor.missedVirialSum() - missedBefore) * now.virialFactor / t;
      f.missedRate += (monitor.misses() - missesBefore) / t / state->model.pairCollisionRate;
    }
    f.overlapTime += monitor.overlapTime() - overlapBefore;
    f.measuredTime += state->measurements.simulatedTime - timeBefore;
    f.endOverlaps += overlappingPairs(*state, 0.999);
  }
  const double blocks = double(f.z.size());
  f.missedZ /= blocks;
  f.missedRate /= blocks;
  return f;
}

class DenseGas : public ::testing::TestWithParam<double> {};

TEST_P(DenseGas, VirialPressureAndCollisionRateFollowTheHardSphereFluid) {
  const double e = GetParam();
  const DenseFigures f = measureDenseGas(e);
  ASSERT_EQ(int(f.z.size()), kSeeds * kBlocksPerSeed);
  const Estimate z = estimateOf(f.z);
  const Estimate rate = estimateOf(f.rateRatio);
  const double band = studentQuantile999(int(f.z.size()) - 1);
  const double expectedZ = hardSphereZ(e);
  const double expectedRate = contactValue(e);

  std::printf(
      "packing %.2f, N %d, %d seeds x %d blocks of %ld events, %.0f pair collisions, %d "
      "lattice starts\n"
      "  virial Z     %.4f +- %.4f (standard error), Kolafa-Labik-Malijevsky %.4f, difference "
      "%+.2f %%, "
      "band +-%.4f\n"
      "  rate / ideal %.4f +- %.4f (standard error), Enskog %.4f, difference %+.2f %%, band "
      "+-%.4f\n"
      "  missed collisions %ld (1 in %.0f), taking %.5f from Z and %.5f from the rate ratio; "
      "pairs passing through each other, on average over time: %.4f\n"
      "  overlapping pairs (< 0.999 d) at the end, all seeds: %d\n",
      e, kMolecules, kSeeds, kBlocksPerSeed, kBlockEvents, f.collisions, f.latticeStarts, z.mean,
      z.standardError, expectedZ, 100 * (z.mean / expectedZ - 1), band * z.standardError, rate.mean,
      rate.standardError, expectedRate, 100 * (rate.mean / expectedRate - 1),
      band * rate.standardError, f.misses, f.misses ? f.collisions / f.misses : 0.0, f.missedZ,
      f.missedRate, f.overlapTime / f.measuredTime, f.endOverlaps);
  RecordProperty("virial_z", std::to_string(z.mean));
  RecordProperty("virial_z_error", std::to_string(z.standardError));
  RecordProperty("rate_ratio", std::to_string(rate.mean));
  RecordProperty("missed_collisions", std::to_string(f.misses));
  RecordProperty("end_overlaps", std::to_string(f.endOverlaps));

  // A missed collision adds nothing to the sums; allow for exactly what the
  // missed ones would have added.
  EXPECT_NEAR(z.mean + f.missedZ, expectedZ, band * z.standardError);
  EXPECT_NEAR(rate.mean + f.missedRate, expectedRate, band * rate.standardError);
  // Misses are rare events at faces, not a failing prediction.
  EXPECT_LT(double(f.misses), 1e-3 * f.collisions);
}

INSTANTIATE_TEST_SUITE_P(PackingFractions, DenseGas, ::testing::Values(0.1, 0.2, 0.3, 0.4),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "eta_0" + std::to_string(int(info.param * 10 + 0.5));
                         });

}  // namespace
}  // namespace quendra::validation
