// The front end's table and summary against hard-sphere theory: the speeds
// against the law of a gas at fixed energy.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>

#include "frontend/run_blocks.h"
#include "model/statistics.h"
#include "model/theory.h"
#include "run/run_fixture.h"
#include "run/simulation.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

// Runs the gas until the front end's blocks have pooled `snapshots` snapshots
// of every molecule's speed, and gives the blocks' errors.
RunErrors pooledSpeeds(const Gas& gas, std::uint64_t snapshots) {
  testing::ScratchDirectory directory;
  auto state = std::make_unique<RunState>();
  state->display.drawing = false;
  auto blocks = std::make_unique<RunBlocks>();
  HostServices host;
  host.readClock = [] { return ClockReading{10, 7, 30, 25}; };
  host.pollKey = [&blocks, snapshots] { return blocks->speeds.snapshots >= snapshots ? 27 : 0; };
  host.afterReadout = [&blocks](const RunState& s) { recordReadout(*blocks, s); };
  EXPECT_EQ(runSimulation(*state, gas.words(), host, directory.path.string()).exitStatus, 0);
  return runErrors(*blocks, *state);
}

// At fixed energy the speeds of 100 molecules are not Maxwell-Boltzmann's:
// the fast tail is cut at the speed that holds the whole energy, and the
// distribution is narrower by about one part in the number of free velocity
// components. Pooled over a million speeds the histogram passes the test
// against the fixed-energy law and fails Maxwell-Boltzmann's, between walls
// (3 N components) and in the periodic cube (3 N - 3, the momentum kept).
TEST(SpeedLaw, PooledSpeedsOfAHundredMoleculesFollowTheFixedEnergyLaw) {
  const std::uint64_t snapshots = static_cast<std::uint64_t>(scaled(10000, 1000));
  // The two gases run side by side: the simulator keeps all it has in its state.
  std::array<RunErrors, 2> errors;
  std::array<std::thread, 2> runs;
  for (int k = 0; k < 2; ++k) {
    runs[k] = std::thread([k, snapshots, &errors] {
      Gas gas;
      gas.molecules = 100;
      gas.packingFraction = 0.05;
      gas.boundary = k + 1;
      gas.cycleLimit = 0;
      gas.seed = 3;
      errors[k] = pooledSpeeds(gas, snapshots);
    });
  }
  for (std::thread& run : runs) run.join();
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "walls" : "periodic");
    const fast::SpeedHistogram& h = errors[k].speeds;
    ASSERT_GE(h.snapshots, snapshots);
    EXPECT_GT(h.pValue, 1e-3) << "chi-square " << h.chiSquare << " on " << h.degreesOfFreedom;
    // The same speeds against Maxwell-Boltzmann.
    fast::SpeedHistogram maxwell = h;
    fast::completeSpeedHistogram(maxwell, 100.0 * static_cast<double>(h.snapshots),
                                 h.binWidth / 0.2, 1e9);
    if (!kShortRuns) {
      EXPECT_LT(maxwell.pValue, 1e-6) << "chi-square " << maxwell.chiSquare;
    }
  }
}

}  // namespace
}  // namespace quendra::validation
