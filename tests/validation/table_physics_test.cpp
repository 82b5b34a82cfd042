// The front end's table and summary against hard-sphere theory: the rows of
// the default gas in standard errors over seeds, and the speeds against the
// law of a gas at fixed energy.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "request/result_table.h"
#include "request/run_blocks.h"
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

// The rows of one run of the simulator's words as the front end's table has them.
std::vector<ResultRow> tableOf(const std::vector<std::string>& words) {
  testing::ScratchDirectory directory;
  auto state = std::make_unique<RunState>();
  state->display.drawing = false;
  auto blocks = std::make_unique<RunBlocks>();
  long polls = 0;
  HostServices host = testing::escapeAtPoll(0, &polls);
  host.afterReadout = [&blocks](const RunState& s) { recordReadout(*blocks, s); };
  EXPECT_EQ(runSimulation(*state, words, host, directory.path.string()).exitStatus, 0);
  std::string reason;
  const std::optional<ResultFile> result = parseResultFile(resultFileText(*state), reason);
  EXPECT_TRUE(result) << reason;
  if (!result) return {};
  const RunErrors errors = runErrors(*blocks, *state);
  return resultRows(*result, &errors);
}

// Over 20 seeds of the default gas, started with every speed equal or with
// Gaussian velocities, each row's difference from hard spheres in this box in
// its own standard errors behaves as a standard normal variable: no start
// counts, and the error bars are as wide as the spread. The default run is
// too short to give the mean speed an error bar; five times as long a run
// gives it one. (Counted from the start, the mean speed of the equal speeds
// stood 3 errors high.)
TEST(DefaultGasTable, DifferencesInErrorsAreStandardNormalOverSeeds) {
  struct Case {
    int velocities;  // 1: every speed equal, 3: Gaussian components
    int updates;
    int rowsWithErrors;
  };
  const int seeds = static_cast<int>(scaled(20, 10));
  for (const Case c : {Case{1, 200, 5}, Case{3, 200, 5}, Case{1, 1000, 6}}) {
    SCOPED_TRACE("velocities " + std::to_string(c.velocities) + ", " + std::to_string(c.updates) +
                 " updates");
    if (kShortRuns && c.updates > 200) continue;
    std::vector<std::vector<double>> differences;
    std::vector<std::string> names;
    for (int seed = 1; seed <= seeds; ++seed) {
      // The default run's words, but for the seed, the velocities and the length.
      const std::vector<ResultRow> rows = tableOf(
          {"200", "300.", ".34", "399.48", "82.3181051044622", "2", std::to_string(c.velocities),
           "1", "2", std::to_string(seed), std::to_string(c.updates), "3", "1", "1"});
      ASSERT_GE(rows.size(), 6u);
      differences.resize(rows.size());
      names.resize(rows.size());
      for (std::size_t k = 0; k < rows.size(); ++k) {
        names[k] = rows[k].quantity;
        if (rows[k].differenceErrors) differences[k].push_back(*rows[k].differenceErrors);
      }
    }
    int rowsWithErrors = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (differences[k].empty()) continue;
      ++rowsWithErrors;
      ASSERT_EQ(differences[k].size(), static_cast<std::size_t>(seeds)) << names[k];
      const MeanAndError m = meanAndStandardError(differences[k]);
      const double spread = m.standardError * std::sqrt(static_cast<double>(seeds));
      EXPECT_NEAR(m.mean, 0, 0.7) << names[k];
      EXPECT_GT(spread, 0.7) << names[k];
      EXPECT_LT(spread, 1.4) << names[k];
    }
    EXPECT_EQ(rowsWithErrors, c.rowsWithErrors);
  }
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
