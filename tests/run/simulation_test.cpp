/*
 * Runs whole simulations and checks when they stop, what they count and what they write. Most
 * tests describe a Gas, pass it to runGas and examine the final state, the number of key polls and
 * the result file it leaves in GasRun. Tests that need control over single cycles call prepareRun
 * once and then runCycle themselves, since runCycle works on the state that prepareRun fills. A
 * fixed seed and a scripted Escape make the runs repeatable.
 */
#include "run/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "run/run_fixture.h"

namespace quendra {
namespace {

using testing::escapeAtPoll;
using testing::fileText;
using testing::Gas;
using testing::ScratchDirectory;

// Use a fresh one for each run: the poll counter goes on from its old value, and the host services
// keep a pointer to it.
struct GasRun {
  RunState state;
  RunOutcome outcome;
  long polls = 0;
  std::string resultFile;
};

// Runs the gas to its end in a scratch directory; Escape at poll `escape` (0: never).
void runGas(const Gas& gas, GasRun& run, long escape = 0, bool drawing = true) {
  ScratchDirectory dir;
  run.state.display.drawing = drawing;
  const HostServices host = escapeAtPoll(escape, &run.polls);
  run.outcome = runSimulation(run.state, gas.words(), host, dir.path.string());
  // The text is read here because the scratch directory is deleted when this function returns.
  run.resultFile = fileText(dir.file("QUENDRA.TMP"));
}

TEST(ReadoutPeriod, FollowsTheMoleculeCount) {
  // The rows pair the first and last count of a band, so both sides of each step are tested: 16
  // still gives 256 and 17 gives 128.
  const int table[][2] = {{1, 256}, {16, 256}, {17, 128}, {32, 128}, {33, 64}, {64, 64},
                          {65, 32}, {128, 32}, {129, 8},  {256, 8},  {257, 2}, {666, 2}};
  for (const auto& row : table) EXPECT_EQ(readoutPeriodFor(row[0]), row[1]) << row[0];
}

TEST(SimulationLoop, CycleLimitEndsAfterTheLastHistogramUpdate) {
  Gas gas;
  gas.molecules = 10;
  gas.cycleLimit = 3;
  gas.packingFraction = 0.2;
  GasRun run;
  runGas(gas, run);
  EXPECT_EQ(run.outcome.exitStatus, 0);
  // Ten molecules have a readout period of 256, so three histogram updates take 3 * 256 = 768
  // counted cycles, with one key poll in each.
  EXPECT_EQ(run.state.loop.countedCycles, 768);
  EXPECT_EQ(run.state.loop.histogramUpdates, 3);
  EXPECT_EQ(run.polls, 768);
  EXPECT_EQ(run.resultFile.size(), 306u);
}

TEST(SimulationLoop, OnlyEscapeEndsARunWithoutPairCollisions) {
  Gas gas;
  gas.pairCollisions = 1;
  gas.cycleLimit = 1;
  GasRun run;
  // With 100 molecules the readout period is 32, so 499 counted cycles pass fifteen multiples of
  // it. No histogram update happens even so, which is why the cycle limit of 1 does not end the
  // run.
  runGas(gas, run, 500);
  EXPECT_EQ(run.outcome.exitStatus, 0);
  EXPECT_EQ(run.polls, 500);
  // The poll comes before the cycle is counted, so Escape at poll 500 leaves 499.
  EXPECT_EQ(run.state.loop.countedCycles, 499);
  EXPECT_EQ(run.state.loop.histogramUpdates, 0);
  EXPECT_EQ(run.state.measurements.collisionVirialSum, 0);
  EXPECT_EQ(run.state.measurements.virialPressure, run.state.model.idealPressure);
  // No histogram average was ever formed.
  EXPECT_EQ(run.resultFile.substr(306 - 15, 13), "  .000000E+00");
}

TEST(SimulationLoop, EscapeBeforeTheFirstCountedCycleLeavesPressuresAtZero) {
  Gas gas;
  GasRun run;
  runGas(gas, run, 1);
  ASSERT_EQ(run.outcome.exitStatus, 0);
  // Line four begins after the 63-byte line and two of 81. Skipping its first character leaves two
  // fields of 13.
  const std::string line4 = run.resultFile.substr(63 + 2 * 81, 81);
  EXPECT_EQ(line4.substr(1, 26), "  .000000E+00  .000000E+00");
  EXPECT_GT(run.state.measurements.simulatedTime, 0);
}

// One slow molecule in a large box: most cycles pass without a wall event.
Gas oneSlowMoleculeInALargeBox() {
  Gas gas;
  gas.molecules = 1;
  gas.placement = 1;
  gas.velocities = 1;
  // A positive volume overrides the packing fraction in Gas::volume().
  gas.volumeNm3 = 1e6;
  return gas;
}

TEST(SimulationLoop, ACycleWithoutEventsIsNotCounted) {
  const Gas gas = oneSlowMoleculeInALargeBox();
  GasRun run;
  runGas(gas, run, 3);
  EXPECT_EQ(run.polls, 3);
  // The cycle that received Escape ran without being counted, which explains a difference of one.
  // Anything beyond that proves that a cycle passed without events.
  EXPECT_GT(run.state.loop.cycles, run.state.loop.countedCycles + 1);
}

TEST(SimulationLoop, AStopAskedForEndsTheRunInACycleWithoutEvents) {
  // The same slow molecule: a stop asked for (Escape typed, a signal) ends the
  // run in the first cycle without events, which polls no key, so the key
  // polls still count the counted cycles alone.
  const Gas gas = oneSlowMoleculeInALargeBox();
  GasRun run;
  // Zero never matches the poll counter, which is incremented before the comparison, so the host
  // only counts polls.
  HostServices host = escapeAtPoll(0, &run.polls);
  host.stopRequested = [] { return true; };
  RunState& state = run.state;
  ASSERT_EQ(prepareRun(state, readRunParameters(gas.words()).parameters, host), "");
  CycleOutcome outcome = CycleOutcome::Continue;
  // The bound keeps the test from hanging if the stop request were ignored.
  for (int cycle = 0; cycle < 1000 && outcome == CycleOutcome::Continue; ++cycle) {
    outcome = runCycle(state, host);
  }
  EXPECT_EQ(outcome, CycleOutcome::Escape);
  EXPECT_EQ(state.loop.countedCycles, state.loop.cycles - 1) << "ended in an uncounted cycle";
  EXPECT_EQ(run.polls, state.loop.countedCycles);
}

TEST(SimulationLoop, AFixedSeedGivesTheSameResultFileWithAndWithoutDrawing) {
  for (int boundary : {1, 2}) {
    for (int container : {1, 2}) {
      Gas gas;
      gas.boundary = boundary;
      gas.container = container;
      gas.style = 3;
      gas.histogram = 2;
      gas.packingFraction = 0.2;
      GasRun first, second, undrawn;
      runGas(gas, first);
      runGas(gas, second);
      runGas(gas, undrawn, 0, false);
      ASSERT_EQ(first.outcome.exitStatus, 0) << first.outcome.errorLine;
      EXPECT_EQ(first.resultFile, second.resultFile);
      EXPECT_EQ(first.resultFile, undrawn.resultFile);
      // Without pair collisions the equal files would say little about the collision code.
      EXPECT_GT(first.state.measurements.pairCollisionCount, 0);
    }
  }
}

TEST(SimulationLoop, AGasAtRestIsRefusedBeforeTheLoop) {
  RunState state;
  Gas gas;
  RunParameters p = readRunParameters(gas.words()).parameters;
  // A temperature so low that every speed underflows to zero.
  p.temperature = 1e-320;
  const std::string refusal = prepareRun(state, p, HostServices{});
  EXPECT_NE(refusal.find("display cycle"), std::string::npos) << refusal;
}

// Long runs: the kinetic energy stays at its start value, and report how many
// pairs end up overlapping after starting from random positions.
TEST(SimulationLoop, KineticEnergyIsKeptOverManyEvents) {
  for (int container : {1, 2}) {
    Gas gas;
    gas.molecules = 200;
    gas.container = container;
    gas.packingFraction = 0.15;
    gas.cycleLimit = 0;
    RunState state;
    const ReadResult read = readRunParameters(gas.words());
    ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
    state.display.drawing = false;
    ASSERT_EQ(prepareRun(state, read.parameters, HostServices{}), "");
    // The molecules share one mass, so the sum of squared speeds stands for the kinetic energy.
    // Molecule arrays are indexed from 1.
    auto energy = [&] {
      double sum = 0;
      for (int i = 1; i <= gas.molecules; ++i) sum += state.molecules.speedSquared[i];
      return sum;
    };
    const double start = energy();
    EXPECT_NEAR(start, gas.molecules * state.model.meanSquareSpeed, 1e-9 * start);
    while (state.loop.events < 100000) runCycle(state, HostServices{});
    // The drift allowed over the whole run is ten times tighter than the match with the model's
    // mean square speed above.
    EXPECT_NEAR(energy(), start, 1e-10 * start);
    int overlaps = 0;
    // The margin of one thousandth keeps pairs that merely touch, give or take rounding, out of
    // the count. The count is reported and not asserted.
    const double limit = 0.999 * state.model.diameter;
    for (int i = 1; i <= gas.molecules; ++i) {
      for (int j = 1; j < i; ++j) {
        const double dx = state.molecules.x[i] - state.molecules.x[j];
        const double dy = state.molecules.y[i] - state.molecules.y[j];
        const double dz = state.molecules.z[i] - state.molecules.z[j];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < limit) ++overlaps;
      }
    }
    // The two containers need different keys, because recording a property twice under one key
    // keeps only the last value.
    RecordProperty(container == 1 ? "cube_overlaps" : "sphere_overlaps", overlaps);
    std::printf("container %d: %lld events, %d overlapping pairs\n", container,
                static_cast<long long>(state.loop.events), overlaps);
  }
}

}  // namespace
}  // namespace quendra
