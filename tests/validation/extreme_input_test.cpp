// Inputs at the edges of what the simulator accepts: each either runs to its
// cycle limit and writes its result, or is refused with a message, and none
// runs on without end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "start/placement.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

struct Ending {
  RunOutcome outcome;
  std::string resultFile;
  long cycles = 0, countedCycles = 0, events = 0;
  bool fellBack = false;
  double energyChange = 0;
};

// The whole program run with a host that gives up (Escape) after
// `cycleGuard` cycles, which a run that ends by its own limit never reaches.
Ending runToEnd(const Gas& gas, long cycleGuard) {
  Ending e;
  auto state = std::make_unique<RunState>();
  state->display.drawing = false;
  HostServices host;
  long cycles = 0;
  host.afterCycle = [&cycles](const RunState&) { ++cycles; };
  host.pollKey = [&cycles, cycleGuard] { return cycles >= cycleGuard ? 27 : 0; };
  testing::ScratchDirectory dir;
  e.outcome = runSimulation(*state, gas.words(), host, dir.path.string());
  e.resultFile = testing::fileText(dir.file("QUENDRA.TMP"));
  e.cycles = state->loop.cycles;
  e.countedCycles = state->loop.countedCycles;
  e.events = state->loop.events;
  e.fellBack = state->loop.fellBackToLattice;
  const double expected = state->model.meanSquareSpeed * state->model.moleculeCountReal;
  e.energyChange = std::fabs(totalsOf(*state).speedSquaredSum / expected - 1);
  return e;
}

// Ended by its cycle limit (not by the guard), with a full result file.
void expectNormalEnd(const Gas& gas, const Ending& e, long cycleGuard) {
  ASSERT_EQ(e.outcome.exitStatus, 0) << e.outcome.errorLine;
  EXPECT_LT(e.cycles, cycleGuard) << "ended only by the guard";
  EXPECT_EQ(e.countedCycles, long(gas.cycleLimit) * readoutPeriodFor(gas.molecules));
  EXPECT_EQ(e.resultFile.size(), 306u);
  EXPECT_EQ(e.resultFile.find("NaN"), std::string::npos);
  EXPECT_LT(e.energyChange, 1e-9);
}

TEST(ExtremeInput, ASingleMoleculeRunsInEveryContainer) {
  for (int container : {1, 2}) {
    for (int boundary : {1, 2}) {
      for (int velocities : {1, 2, 3}) {
        Gas gas;
        gas.molecules = 1;
        gas.container = container;
        gas.boundary = boundary;
        gas.velocities = velocities;
        gas.placement = 2;
        gas.cycleLimit = 2;
        const Ending e = runToEnd(gas, 100000);
        SCOPED_TRACE(::testing::Message() << "container " << container << " boundary " << boundary
                                          << " velocities " << velocities);
        expectNormalEnd(gas, e, 100000);
        EXPECT_EQ(e.resultFile.substr(0, 7), "      1");
      }
    }
  }
}

// The nearest centres of the lattice the simulator would place, through the
// periodic images where the boundaries are periodic.
double nearestLatticeDistance(const Gas& gas) {
  auto state = std::make_unique<RunState>();
  state->parameters = readRunParameters(gas.words()).parameters;
  setConstants(state->model);
  convertUnits(state->parameters, state->model);
  derivePhysicalModel(state->parameters, state->model);
  placeLatticeInCube(state->parameters, state->model, state->molecules);
  double nearest = INFINITY;
  for (int i = 1; i <= gas.molecules; ++i) {
    for (int j = i + 1; j <= gas.molecules; ++j) {
      const Separation r = separationOf(*state, i, j);
      nearest = std::min(nearest, std::sqrt(r.dx * r.dx + r.dy * r.dy + r.dz * r.dz));
    }
  }
  return nearest / state->model.diameter;
}

TEST(ExtremeInput, TheDensestLatticeOf666RunsToItsLimit) {
  for (int boundary : {1, 2}) {
    Gas gas;
    gas.molecules = 666;
    gas.placement = 1;
    gas.boundary = boundary;
    gas.cycleLimit = 5;
    // The smallest cube (by bisection of its volume) whose lattice keeps the
    // nearest centres at least 1.0001 diameters apart.
    double fits = gas.volume() * 8, overlaps = gas.volume() / 100;
    for (int k = 0; k < 40; ++k) {
      gas.volumeNm3 = std::sqrt(fits * overlaps);
      (nearestLatticeDistance(gas) >= 1.0001 ? fits : overlaps) = gas.volumeNm3;
    }
    gas.volumeNm3 = fits;
    const double nearest = nearestLatticeDistance(gas);
    ASSERT_GT(nearest, 1.0);
    ASSERT_LT(nearest, 1.001);
    const double d = gas.diameterNm;
    const double packing = 666 * 3.141592653589793 / 6 * d * d * d / gas.volumeNm3;
    const Ending e = runToEnd(gas, 20000);
    std::printf("boundary %d: densest lattice at packing %.3f, %ld events in %ld cycles\n",
                boundary, packing, e.events, e.cycles);
    SCOPED_TRACE(::testing::Message() << "boundary " << boundary << " packing " << packing);
    expectNormalEnd(gas, e, 20000);
  }
}

TEST(ExtremeInput, AVolumeSoLargeThatCyclesPassWithoutEvents) {
  for (int container : {1, 2}) {
    Gas gas;
    gas.molecules = 2;
    gas.placement = 1;
    gas.velocities = 1;
    gas.container = container;
    gas.volumeNm3 = 1e13;  // an edge of 21.5 um
    gas.cycleLimit = 1;
    const Ending e = runToEnd(gas, 1000000);
    SCOPED_TRACE(::testing::Message() << "container " << container);
    expectNormalEnd(gas, e, 1000000);
    EXPECT_GT(e.cycles, e.countedCycles);
  }
}

TEST(ExtremeInput, TemperaturesFromAMillikelvinToAMillionKelvin) {
  for (double temperature : {1e-3, 1.0, 300.0, 1e6}) {
    for (int boundary : {1, 2}) {
      Gas gas;
      gas.molecules = 50;
      gas.temperature = temperature;
      gas.boundary = boundary;
      gas.packingFraction = 0.2;
      gas.cycleLimit = 3;
      const Ending e = runToEnd(gas, 100000);
      SCOPED_TRACE(::testing::Message() << "T " << temperature << " boundary " << boundary);
      expectNormalEnd(gas, e, 100000);
    }
  }
}

TEST(ExtremeInput, ARandomPlacementThatCannotFitFallsBackToTheLattice) {
  for (int container : {1, 2}) {
    Gas gas;
    gas.molecules = 666;
    gas.placement = 2;
    gas.container = container;
    gas.packingFraction = 0.35;
    gas.cycleLimit = 3;
    const Ending e = runToEnd(gas, 20000);
    SCOPED_TRACE(::testing::Message() << "container " << container);
    EXPECT_TRUE(e.fellBack);
    expectNormalEnd(gas, e, 20000);
  }
}

TEST(ExtremeInput, ValuesTheSimulatorCannotRunAreRefusedWithAReason) {
  struct Case {
    const char* what;
    int molecules;
    double temperature;
    int container;
    double volume;
    int boundary;
    double diameter;
    const char* reason;
  };
  // Molecules wider than their container: once the lattice put 666 centres of
  // 37 nm outside a periodic box of 1.7 nm, and no cycle ever ended; two of
  // 20 um in a sphere of 0.6 pm landed so far outside that their pixels
  // overflowed. And a gas so dense, with molecules that just fit, that its
  // display cycle is shorter than the time tolerance.
  for (const Case& c :
       {Case{"no molecule", 0, 300, 1, 1000, 1, 0.34, "outside 1..666"},
        Case{"667 molecules", 667, 300, 1, 1000, 1, 0.34, "outside 1..666"},
        Case{"zero temperature", 10, 0, 1, 1000, 1, 0.34, "greater than 0"},
        Case{"container 3", 10, 300, 3, 1000, 1, 0.34, "outside 1..2"},
        Case{"molecules wider than the box", 666, 300, 1, 5, 2, 37, "do not fit"},
        Case{"molecules wider than the sphere", 2, 7e-6, 2, 1e-10, 2, 20000, "do not fit"},
        // More solid than the container holds: every cycle passed without an
        // event, without a key poll, at full load and without end.
        Case{"100 molecules at packing fraction 26", 100, 300, 1, 0.1, 1, 0.37, "cannot fit"},
        Case{"666 molecules at packing fraction 5", 666, 300, 2, 3.5, 2, 0.37, "cannot fit"},
        Case{"molecules packed denser than spheres can be", 666, 300, 1, 1000, 1, 1.6,
             "cannot fit"},
        // 2.3e-9 nm, the diameter "23" read with its ten implied decimals:
        // collisions gained energy until a molecule flew 350 km from the centre
        // and its pixel overflowed.
        Case{"molecules far too small", 108, 7e-10, 2, 54610, 2, 2.3e-9,
             "too small for the container"},
        // Squared speeds beyond the doubles: the theory curve turned NaN.
        Case{"a temperature of 6e303 K", 1, 6e303, 1, 20, 1, 0.9, "too large to compute with"}}) {
    Gas gas;
    gas.molecules = c.molecules;
    gas.temperature = c.temperature;
    gas.container = c.container;
    gas.volumeNm3 = c.volume;
    gas.boundary = c.boundary;
    gas.diameterNm = c.diameter;
    const Ending e = runToEnd(gas, 10);
    EXPECT_EQ(e.outcome.exitStatus, 1) << c.what;
    EXPECT_NE(e.outcome.errorLine.find(c.reason), std::string::npos) << e.outcome.errorLine;
    EXPECT_EQ(e.outcome.errorLine.find('\n'), std::string::npos) << c.what;
    EXPECT_EQ(e.resultFile, "") << c.what;
  }
}

}  // namespace
}  // namespace quendra::validation
