/*
 * Checks the fast engine from the outside: which configurations it accepts, what a run reports,
 * and how results become CSV. Configurations go through validateFastGasConfig, whose empty message
 * means accepted, and then through runFastGas, whose result carries its own ok flag and message.
 * Most runs start from the small gas of smallRun with a field or two changed, so expected counts
 * follow from that helper's numbers. Reported figures are held against exact counts, conservation
 * laws, the shared box prediction or a second run.
 */
#include "fastengine/fast_gas.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fastengine/gas_state.h"
#include "model/box_prediction.h"

namespace quendra::fast {
namespace {

// Gives 500 x 5 = 2,500 collisions to settle and 500 x 20 = 10,000 to measure, in ten blocks of
// 1,000. Tests below state 10,000, 12,500 and 500 outright, so a change here must be carried into
// them.
FastGasConfig smallRun() {
  FastGasConfig config = defaultFastGasConfig();
  config.molecules = 500;
  config.packingFraction = 0.3;
  config.runCollisionsPerMolecule = 20;
  config.equilibrationCollisionsPerMolecule = 5;
  config.blocks = 10;
  return config;
}

// Splits at every comma and knows no quoting. An empty last field is dropped: "a,b," gives two
// fields.
std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  return fields;
}

TEST(ValidateFastGasConfig, DefaultsRun) {
  EXPECT_EQ(validateFastGasConfig(defaultFastGasConfig()), "");
}

// The change is a plain function pointer, so the lambdas in the table can't capture anything.
struct Refusal {
  const char* field;
  void (*change)(FastGasConfig&);
};

// Each refusal names the field at fault at the start of its message.
TEST(ValidateFastGasConfig, NamesTheFieldAtFault) {
  const Refusal refusals[] = {
      {"molecules", [](FastGasConfig& c) { c.molecules = 1; }},
      {"molecules", [](FastGasConfig& c) { c.molecules = kMaxFastMolecules + 1; }},
      {"temperature", [](FastGasConfig& c) { c.temperature = 0; }},
      {"temperature", [](FastGasConfig& c) { c.temperature = std::nan(""); }},
      {"diameter", [](FastGasConfig& c) { c.diameter = -1e-10; }},
      {"moleculeMass", [](FastGasConfig& c) { c.moleculeMass = 0; }},
      {"volume", [](FastGasConfig& c) { c.volume = -1; }},
      {"packingFraction", [](FastGasConfig& c) { c.packingFraction = 0; }},
      {"packingFraction", [](FastGasConfig& c) { c.packingFraction = 0.65; }},
      {"volume", [](FastGasConfig& c) { c.volume = 4000 * 2.06e-29 / 0.7; }},
      {"boundary", [](FastGasConfig& c) { c.boundary = static_cast<Boundary>(7); }},
      {"start", [](FastGasConfig& c) { c.start = static_cast<StartArrangement>(7); }},
      {"runTime", [](FastGasConfig& c) { c.runTime = -1; }},
      {"runTime", [](FastGasConfig& c) { c.runTime = 1e9; }},
      {"runCollisionsPerMolecule", [](FastGasConfig& c) { c.runCollisionsPerMolecule = 0; }},
      {"runCollisionsPerMolecule", [](FastGasConfig& c) { c.runCollisionsPerMolecule = 0.001; }},
      {"equilibrationCollisionsPerMolecule",
       [](FastGasConfig& c) { c.equilibrationCollisionsPerMolecule = -1; }},
      {"blocks", [](FastGasConfig& c) { c.blocks = 1; }},
      // Two molecules at 0.45 make a periodic cube 1.33 diameters across.
      {"packingFraction",
       [](FastGasConfig& c) {
         // The edge is the cube root of 2 x 0.5236 / 0.45, about 1.33 diameters, while a periodic
         // cube needs at least 2. Between reflecting walls the same pair is accepted, as the next
         // test shows.
         c.molecules = 2;
         c.packingFraction = 0.45;
       }},
      {"start",
       [](FastGasConfig& c) {
         // A face-centred lattice holds 4 x 10^3 = 4,000 molecules with ten cells a side. One more
         // calls for eleven cells, 5,324 sites, and in this box those sites would lie closer than
         // a diameter.
         c.molecules = 4001;
         c.packingFraction = 0.64;
       }},
      {"start",
       [](FastGasConfig& c) {
         // The density alone is not at fault, since the default start passes at 0.64.
         // SameSeedSameFigures runs a random start at 0.3.
         c.start = StartArrangement::Random;
         c.packingFraction = 0.35;
       }},
  };
  for (const Refusal& refusal : refusals) {
    // Fresh defaults for each entry keep one bad field from hiding the next.
    FastGasConfig config = defaultFastGasConfig();
    refusal.change(config);
    const std::string message = validateFastGasConfig(config);
    // Searching backwards from position 0 can match only at the very start, so 0 means the message
    // opens with the field and its colon. An accepted configuration gives an empty message and
    // fails here too.
    EXPECT_EQ(message.rfind(std::string(refusal.field) + ":", 0), 0u) << message;
  }
}

TEST(ValidateFastGasConfig, AcceptsTheEdgesOfTheRange) {
  FastGasConfig config = defaultFastGasConfig();
  config.molecules = 2;
  // Two molecules at 0.05 give an edge of about 2.76 diameters, enough for a periodic cube.
  config.packingFraction = 0.05;
  EXPECT_EQ(validateFastGasConfig(config), "");
  config.boundary = Boundary::Reflecting;
  config.packingFraction = 0.45;
  EXPECT_EQ(validateFastGasConfig(config), "");
  // Starts again from the defaults, because the lattice check needs the full number of molecules
  // rather than two.
  config = defaultFastGasConfig();
  config.packingFraction = 0.64;  // 4000 molecules fill a face-centred lattice
  EXPECT_EQ(validateFastGasConfig(config), "");
  config.volume = 4000 * 2.0580e-29 / 0.3;  // a volume overrides the packing fraction
  EXPECT_EQ(validateFastGasConfig(config), "");
}

TEST(RunFastGas, RefusesWhatValidationRefuses) {
  FastGasConfig config = smallRun();
  config.packingFraction = 0.7;
  const FastGasResult result = runFastGas(config);
  EXPECT_FALSE(result.ok);
  // Compared with the validator's own answer, so the wording can change without touching this
  // test.
  EXPECT_EQ(result.message, validateFastGasConfig(config));
}

// A gas too large for the memory at hand is refused with the reason, not
// ended by an exception nobody catches. The child process runs it under a
// limit of 512 MB of address space.
TEST(RunFastGas, SaysSoWhenTheMemoryCannotHoldTheGas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  // The limit is set in a child because it lasts for the life of the process and would starve the
  // tests that follow.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{512ul << 20, 512ul << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
    FastGasConfig config = smallRun();
    // 536,870,912 bytes shared among 50 million molecules leave under 11 bytes each, too few for a
    // position and a velocity.
    config.molecules = 50'000'000;
    const FastGasResult result = runFastGas(config);
    const bool said =
        !result.ok && result.message.find("not enough memory for 50000000 molecules") == 0;
    // The exit status is the child's only report to the parent. _exit ends it at once, without
    // running the exit handlers inherited from the test program.
    _exit(said ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something only if the child ended by itself, so this must be asserted
  // before it is read.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit set; 11: not refused with the reason";
}

TEST(RunFastGas, RunsTheCollisionsAskedForAndReportsProgress) {
  std::vector<std::uint64_t> done;
  std::uint64_t lastTotal = 0;
  const FastGasResult result =
      runFastGas(smallRun(), [&](std::uint64_t d, std::uint64_t total, double rate) {
        EXPECT_LE(d, total);
        EXPECT_GE(rate, 0.0);
        done.push_back(d);
        lastTotal = total;
      });
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.collisions, 10000u);
  EXPECT_EQ(result.totalCollisions, 12500u);
  ASSERT_FALSE(done.empty());
  EXPECT_EQ(done.back(), 12500u);
  EXPECT_EQ(lastTotal, 12500u);
  // Events also count steps that are not collisions, such as cell crossings, so they must
  // outnumber the collisions.
  EXPECT_GT(result.events, result.totalCollisions);
  EXPECT_GT(result.collisionsPerSecond, 0.0);
  EXPECT_GT(result.histogram.snapshots, 0u);
  EXPECT_LT(std::fabs(result.energyDrift), 1e-13);
  EXPECT_LT(result.momentumResidual, 1e-14);
  // Distances are in diameters, so 1 is contact and the small allowance is for rounding.
  EXPECT_GE(result.closestApproach, 1 - 1e-9);
  EXPECT_GT(result.compressibility.error, 0.0);
  EXPECT_DOUBLE_EQ(result.pressure.value,
                   result.compressibility.value * result.theory.idealPressure);
  // Histogram counts and the expected ones add up to the samples taken.
  double observed = result.histogram.overflowObserved;
  double expected = result.histogram.overflowExpected;
  for (int k = 0; k < kSpeedBins; ++k) {
    observed += result.histogram.observed[static_cast<std::size_t>(k)];
    expected += result.histogram.expected[static_cast<std::size_t>(k)];
  }
  // Each snapshot counts each of the 500 molecules once. Those too fast for the last bin land in
  // the overflow, so the sum must begin with it.
  EXPECT_DOUBLE_EQ(observed, 500.0 * static_cast<double>(result.histogram.snapshots));
  EXPECT_NEAR(expected, observed, 1e-6 * observed);
}

TEST(RunFastGas, RunsForTheSimulatedTimeAskedFor) {
  FastGasConfig config = smallRun();
  const FastGasResult byCollisions = runFastGas(config);
  ASSERT_TRUE(byCollisions.ok);
  // Half the time that 10,000 collisions took should bring about 5,000. The collisions per
  // molecule stay at 20, so the count below also shows that a run time takes precedence.
  config.runTime = byCollisions.simulatedTime * 0.5;
  const FastGasResult byTime = runFastGas(config);
  ASSERT_TRUE(byTime.ok) << byTime.message;
  EXPECT_NEAR(byTime.simulatedTime, config.runTime, 1e-9 * config.runTime);
  // The number of collisions in a fixed time fluctuates, hence the slack of a tenth.
  EXPECT_NEAR(static_cast<double>(byTime.collisions), 5000.0, 500.0);
}

TEST(RunFastGas, AStopAskedForEndsTheRunWithWhatWasMeasured) {
  // The stop is asked every 65,536 collisions: the second time falls in the
  // seventh of ten blocks of 20,000 collisions after 10,000 to settle.
  FastGasConfig config = smallRun();
  config.molecules = 2000;
  config.runCollisionsPerMolecule = 100;
  int asked = 0;
  const FastGasResult cut = runFastGas(config, {}, [&asked] { return ++asked == 2; });
  ASSERT_TRUE(cut.ok) << cut.message;
  EXPECT_TRUE(cut.cutShort);
  EXPECT_EQ(cut.totalCollisions, 2u * 65536) << "ended at the event where it was asked";
  EXPECT_EQ(cut.plannedCollisions, 210000u);
  // 131,072 collisions less 10,000 to settle leave 121,072: six full blocks and 1,072 collisions
  // of a seventh, which is counted as well.
  EXPECT_EQ(cut.blocks, 7);
  EXPECT_TRUE(std::isfinite(cut.compressibility.value) && cut.compressibility.value > 1);
  EXPECT_GT(cut.compressibility.error, 0);
  EXPECT_GT(cut.simulatedTime, 0);
  EXPECT_FALSE(runFastGas(config).cutShort);

  // Asked while the gas settles: nothing was measured, and it says so.
  config.equilibrationCollisionsPerMolecule = 50;
  // Settling now takes 2,000 x 50 = 100,000 collisions, so the first question, at 65,536, falls
  // within it. Unlike the cut above, this one leaves ok false.
  const FastGasResult settling = runFastGas(config, {}, [] { return true; });
  EXPECT_FALSE(settling.ok);
  EXPECT_TRUE(settling.cutShort);
  EXPECT_NE(settling.message.find("before anything was measured"), std::string::npos)
      << settling.message;
}

// The fast engine sets its gas against the one prediction of hard spheres in
// this box that the simulator's table and screen use, so that a better
// prediction reaches both engines at once.
TEST(RunFastGas, PredictsHardSpheresInTheBoxItRuns) {
  for (const Boundary boundary : {Boundary::Periodic, Boundary::Reflecting}) {
    FastGasConfig config = smallRun();
    config.packingFraction = 0.2;
    config.boundary = boundary;
    const FastGasResult r = runFastGas(config);
    ASSERT_TRUE(r.ok) << r.message;
    const FastGasTheory& t = r.theory;
    const bool walls = boundary == Boundary::Reflecting;
    // The prediction takes the edge in diameters, hence the division.
    const BoxPrediction box = hardSpheresInThisBox(
        walls, {WalledShape::Cube, t.edge / config.diameter, double(config.molecules)},
        t.packingFraction);
    // Exact equality is meant here and in the next three checks: the engine must use this same
    // prediction, and a separate formula would differ at least in the last bits.
    EXPECT_EQ(t.predictedZ, box.z);
    EXPECT_EQ(t.predictedPressure, box.z * t.idealPressure);
    EXPECT_EQ(t.predictedCollisionRate, t.enskogCollisionRate * box.collisionFactor);
    EXPECT_EQ(t.predictedWallHitRate, walls ? t.idealWallHitRate * box.z : t.idealWallHitRate);
    // The walls take collisions from the gas: the box's Z lies under the bulk fluid's.
    if (walls) {
      EXPECT_LT(t.predictedZ, t.kolafaZ);
    } else {
      EXPECT_EQ(t.predictedZ, t.kolafaZ);
    }
  }
}

TEST(RunFastGas, SameSeedSameFigures) {
  FastGasConfig config = smallRun();
  config.start = StartArrangement::Random;
  const FastGasResult a = runFastGas(config);
  const FastGasResult b = runFastGas(config);
  // The default seed must be other than 2, or the third run would repeat the first.
  config.seed = 2;
  const FastGasResult c = runFastGas(config);
  ASSERT_TRUE(a.ok && b.ok && c.ok);
  // Equal to the last bit, not merely close, since a run depends on nothing but its configuration.
  EXPECT_EQ(a.compressibility.value, b.compressibility.value);
  EXPECT_EQ(a.simulatedTime, b.simulatedTime);
  EXPECT_NE(a.compressibility.value, c.compressibility.value);
}

// The memory reported is what the run held: with the neighbour lists of a
// dense gas, the lists, their centres and the cells' chains too.
TEST(RunFastGas, CountsTheListsInItsMemory) {
  FastGasConfig config = smallRun();
  config.molecules = 4000;
  config.packingFraction = 0.45;
  config.runCollisionsPerMolecule = 2;
  config.equilibrationCollisionsPerMolecule = 1;
  const FastGasResult dense = runFastGas(config);
  config.packingFraction = 0.2;
  const FastGasResult thin = runFastGas(config);
  ASSERT_TRUE(dense.ok && thin.ok);
  // A molecule's record, its event and calendar key; a list of 20
  // neighbours, its centre and its link in a cell's chain.
  const double records = sizeof(Molecule) + sizeof(EventRecord) + sizeof(double);
  // The entries take 20 x 4 = 80 bytes and the link 4, so a list adds at least 84 bytes a molecule
  // before its centre is counted.
  const double list = 20 * sizeof(std::uint32_t) + sizeof(ListCentre) + sizeof(std::int32_t);
  EXPECT_GT(dense.bytesPerMolecule, thin.bytesPerMolecule + 40);
  EXPECT_GE(dense.bytesPerMolecule, records + list);
  EXPECT_GE(thin.bytesPerMolecule, records);
}

TEST(FastGasCsv, HeaderAndRowAgree) {
  const FastGasResult result = runFastGas(smallRun());
  ASSERT_TRUE(result.ok);
  const std::vector<std::string> header = splitCsv(fastGasCsvHeader());
  const std::vector<std::string> row = splitCsv(fastGasCsvRow(result));
  // Asserted rather than expected, because a position found in the header is used below as an
  // index into the row.
  ASSERT_EQ(header.size(), row.size());
  // Only the presence of these columns is required, so others may be added or the order changed.
  for (const char* required :
       {"molecules", "packing_fraction", "collisions", "seconds", "collisions_per_second", "Z",
        "Z_error", "collision_rate", "collision_rate_error", "enskog_rate"}) {
    EXPECT_NE(std::find(header.begin(), header.end(), required), header.end()) << required;
  }
  // Ask only for names that are in the header, as the position found is used unchecked.
  auto column = [&](const char* name) {
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    return std::strtod(row[static_cast<std::size_t>(at)].c_str(), nullptr);
  };
  EXPECT_EQ(column("molecules"), 500.0);
  EXPECT_NEAR(column("packing_fraction"), 0.3, 1e-9);
  // Holds only while the row is written with about ten significant digits or more.
  EXPECT_NEAR(column("Z"), result.compressibility.value, 1e-9 * result.compressibility.value);
  EXPECT_NEAR(column("enskog_rate"), result.theory.enskogCollisionRate,
              1e-9 * result.theory.enskogCollisionRate);
}

}  // namespace
}  // namespace quendra::fast
