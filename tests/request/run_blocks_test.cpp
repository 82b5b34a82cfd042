#include "request/run_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "model/statistics.h"
#include "run/run_fixture.h"
#include "run/simulation.h"

namespace quendra {
namespace {

TEST(RunBlocks, TheRatioErrorIsTheSpreadOfBlockAveragesForEqualBlocks) {
  const double x[] = {10, 12, 9, 11, 13, 8};
  const double equal[] = {2, 2, 2, 2, 2, 2};
  std::vector<double> averages;
  for (double v : x) averages.push_back(v / 2);
  EXPECT_NEAR(*ratioStandardError(x, equal, 6), meanAndStandardError(averages).standardError,
              1e-12);
  // A block twice as long holding twice as much moves nothing: the ratio of
  // the sums is what the error is of.
  const double xLong[] = {20, 12, 9, 11, 13, 8};
  const double tLong[] = {4, 2, 2, 2, 2, 2};
  const double xShort[] = {10, 12, 9, 11, 13, 8, 10};
  const double tShort[] = {2, 2, 2, 2, 2, 2, 2};
  EXPECT_LT(*ratioStandardError(xLong, tLong, 6), *ratioStandardError(xShort, tShort, 7) * 1.3);
  // Too few blocks, or no time, give none.
  EXPECT_FALSE(ratioStandardError(x, equal, kFewestRunBlocks - 1));
  const double noTime[] = {0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ratioStandardError(x, noTime, 6));
}

// Readouts of a made-up gas whose counts per readout are independent, so that
// the true standard error of each rate is known. Its two molecules settle by
// the first readout, and a readout holds more than a long block's collisions.
TEST(RunBlocks, ALongRunKeepsBetweenTwentyAndFortyBlocksAndAnHonestError) {
  auto state = std::make_unique<RunState>();
  state->parameters.moleculeCount = 2;
  state->parameters.pairCollisions = PairCollisionsOn;
  state->model.moleculeCountReal = 2;
  state->model.meanSquareSpeed = 1.5e5;
  state->model.pressureFactor = 2.0;
  state->model.idealPressure = 1e6;
  state->measurements.virialFactor = 1e-3;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> count(0, 20);  // variance 440 / 12 per readout
  for (int readouts : {30, 1000, 1300}) {
    RunBlocks blocks;
    Measurements& m = state->measurements;
    m.simulatedTime = 0;
    m.pairCollisionCount = 0;
    m.wallHitCount = 0;
    m.wallImpulseSum = 0;
    m.collisionVirialSum = 0;
    for (int k = 0; k < readouts; ++k) {
      m.simulatedTime += 1;
      m.pairCollisionCount += 10 + count(random);
      m.wallHitCount += 5;
      m.wallImpulseSum += count(random);
      m.collisionVirialSum += 3;
      m.currentMeanSpeed = 400 + count(random);
      recordReadout(blocks, *state);
    }
    // Half a readout's time more after the last readout: a last, short block.
    m.simulatedTime += 0.5;
    m.wallHitCount += 2.5;
    m.collisionVirialSum += 1.5;
    const RunErrors errors = runErrors(blocks, *state);
    if (readouts >= 2 * kMostRunBlocks) {
      EXPECT_GE(errors.blocks, kMostRunBlocks / 2) << readouts;
    }
    EXPECT_LE(errors.blocks, kMostRunBlocks + 1) << readouts;
    const double trueError = std::sqrt(440.0 / 12 / readouts);
    ASSERT_TRUE(errors.collisionRate && errors.wallPressure && errors.meanSpeed) << readouts;
    EXPECT_NEAR(*errors.collisionRate / trueError, 1, 0.45) << readouts;
    EXPECT_NEAR(*errors.wallPressure / (2.0 * trueError), 1, 0.45) << readouts;
    EXPECT_NEAR(*errors.meanSpeed / trueError, 1, 0.45) << readouts;
    // Counts that grow evenly have no spread.
    EXPECT_LT(*errors.virialPressure, 1e-6) << readouts;
    EXPECT_LT(*errors.wallHitRate, 1e-9) << readouts;
  }
}

TEST(RunBlocks, AShortRunHasNoErrorBars) {
  auto state = std::make_unique<RunState>();
  state->parameters.moleculeCount = 10;
  state->model.moleculeCountReal = 10;
  state->model.meanSquareSpeed = 1.5e5;
  RunBlocks blocks;
  for (int k = 0; k < kFewestRunBlocks - 2; ++k) {
    state->measurements.simulatedTime += 1;
    state->measurements.pairCollisionCount += 3 + k;
    recordReadout(blocks, *state);
  }
  const RunErrors errors = runErrors(blocks, *state);
  EXPECT_FALSE(errors.collisionRate);
  EXPECT_FALSE(errors.wallPressure);
  EXPECT_FALSE(errors.meanSpeed);
}

// The standard errors of single runs against the spread of the same figure
// over seeds: the default gas between walls, and a thin one in the periodic
// cube, whose face crossings in a block are even fewer than its collisions.
TEST(RunBlocks, TheErrorsOfOneRunMatchTheSpreadOverSeeds) {
  struct Case {
    int boundary;
    double packingFraction;
    int cycles;
  };
  for (const Case c : {Case{1, 0.05, 200}, Case{2, 0.01, 600}}) {
    SCOPED_TRACE("boundary " + std::to_string(c.boundary));
    std::vector<double> collisionRates;
    std::vector<double> pressures;
    std::vector<double> facesPlusVirial;
    double collisionError = 0;
    double pressureError = 0;
    double facesPlusVirialError = 0;
    const int seeds = 10;
    testing::ScratchDirectory directory;
    for (int seed = 1; seed <= seeds; ++seed) {
      testing::Gas gas;
      gas.molecules = 200;
      gas.seed = seed;
      gas.cycleLimit = c.cycles;
      gas.boundary = c.boundary;
      gas.packingFraction = c.packingFraction;
      auto state = std::make_unique<RunState>();
      RunBlocks blocks;
      long polls = 0;
      HostServices host = testing::escapeAtPoll(0, &polls);
      host.afterReadout = [&blocks](const RunState& s) { recordReadout(blocks, s); };
      ASSERT_EQ(runSimulation(*state, gas.words(), host, directory.path.string()).exitStatus, 0);
      const RunErrors errors = runErrors(blocks, *state);
      ASSERT_TRUE(errors.collisionRate && errors.wallPressure && errors.facesPlusVirialPressure);
      EXPECT_GE(errors.blocks, kMostRunBlocks / 2);
      // The figures the errors are of: those counted after the gas settled.
      const CountedRun& counted = errors.counted;
      ASSERT_TRUE(counted.settled);
      EXPECT_GT(counted.uncountedPairCollisions, 5 * gas.molecules);
      collisionRates.push_back(counted.collisions / counted.time);
      pressures.push_back(counted.wallPressure);
      facesPlusVirial.push_back(counted.wallPressure + counted.virialPressure);
      collisionError += *errors.collisionRate / seeds;
      pressureError += *errors.wallPressure / seeds;
      facesPlusVirialError += *errors.facesPlusVirialPressure / seeds;
      // The speeds pooled after the start is forgotten are Maxwell-Boltzmann.
      EXPECT_GE(errors.speeds.snapshots, 4u);
      EXPECT_GT(errors.speeds.pValue, 1e-4)
          << "seed " << seed << ", chi-square " << errors.speeds.chiSquare;
    }
    const auto spread = [](const std::vector<double>& values) {
      return meanAndStandardError(values).standardError * std::sqrt(double(values.size()));
    };
    EXPECT_NEAR(collisionError / spread(collisionRates), 1, 0.5);
    // The impulse on the walls, or carried through the faces, in one block
    // and the next are not independent: what one block's hits or crossings
    // lack, the next one's bring. Taken block by block alone they overstate
    // the error about five times between walls and more than twice through
    // the faces here.
    EXPECT_NEAR(pressureError / spread(pressures), 1, 0.5);
    if (c.boundary == 2) {
      EXPECT_NEAR(facesPlusVirialError / spread(facesPlusVirial), 1, 0.5);
    }
  }
}

}  // namespace
}  // namespace quendra
