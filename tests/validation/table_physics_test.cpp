// The front end's table and summary against hard-sphere theory: the rows of
// the default gas in standard errors over seeds, and the speeds against the
// law of a gas at fixed energy.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fastengine/fast_gas.h"
#include "model/statistics.h"
#include "model/theory.h"
#include "request/fast_run_table.h"
#include "request/result_table.h"
#include "request/run_blocks.h"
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
  // Twenty seeds even in short runs: the spread of fewer says too little.
  const int seeds = 20;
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

// A fast gas of 4,000 molecules started on the lattice at packing fraction
// eta in the periodic cube: its table's figures.
TableFigures fastCrystalTable(double eta) {
  fast::FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = 4000;
  config.packingFraction = eta;
  config.boundary = fast::Boundary::Periodic;
  config.start = fast::StartArrangement::Lattice;
  config.runCollisionsPerMolecule = kShortRuns ? 20 : 100;
  const fast::FastGasResult result = fast::runFastGas(config);
  EXPECT_TRUE(result.ok) << result.message;
  return fastTableFigures(result);
}

// Above melting the lattice stays a crystal: its bond order says so, and
// every row with a prediction lies within 3 standard errors of the crystal's
// (the fluid's stood 939 errors off at 0.6). The faces have none.
TEST(CrystalTable, AboveMeltingEveryRowIsTheCrystals) {
  for (double eta : {0.55, 0.60}) {
    SCOPED_TRACE(eta);
    const TableFigures f = fastCrystalTable(eta);
    ASSERT_TRUE(f.bondOrder);
    EXPECT_GT(*f.bondOrder, 0.4);
    EXPECT_EQ(tablePhase(f), Phase::Crystal);
    const std::vector<ResultRow> rows = tableRows(f);
    EXPECT_EQ(rows.size(), 6u) << "no other branch above melting";
    int predicted = 0;
    for (const ResultRow& row : rows) {
      if (!row.hardSphere) continue;
      ++predicted;
      ASSERT_TRUE(row.differenceErrors) << row.quantity;
      EXPECT_LT(std::abs(*row.differenceErrors), 3) << row.quantity;
    }
    EXPECT_EQ(predicted, 4) << "the virial pressure, Z, the collisions and the mean speed";
    EXPECT_NE(tableText(f).find("phase: crystal, by its bond order"), std::string::npos);
  }
}

// Between freezing and melting the lattice start stays a crystal too, and the
// table says so and sets it against both branches.
TEST(CrystalTable, BetweenFreezingAndMeltingThePhaseIsSaidAndBothBranchesShown) {
  for (double eta : {0.50, 0.52}) {
    SCOPED_TRACE(eta);
    const TableFigures f = fastCrystalTable(eta);
    const std::vector<ResultRow> rows = tableRows(f);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_NEAR(*rows[2].hardSphere, speedyCrystalZ(eta), 1e-12);
    EXPECT_EQ(rows[6].quantity, "Z = PV/(NkT), fluid");
    EXPECT_NEAR(*rows[6].hardSphere, hardSphereZ(eta), 1e-12);
    EXPECT_EQ(rows[7].quantity, "collisions per second, fluid");
    const std::string text = tableText(f);
    EXPECT_NE(text.find("phase: crystal, by its bond order"), std::string::npos) << text;
    EXPECT_NE(text.find("may be either fluid or crystal"), std::string::npos) << text;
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
