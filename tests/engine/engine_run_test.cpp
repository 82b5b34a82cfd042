// Whole display cycles driven by the engine's own operations, on random gases:
// the checks are the physical invariants and the shape of the event list.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

// Momentum and energy with the molecular mass left out, so the sums only serve to compare two
// states of one gas.
struct Totals {
  double px = 0, py = 0, pz = 0, energy = 0;
};

Totals totalsOf(const TestGas& gas) {
  Totals t;
  const MoleculeSet& s = gas.molecules;
  for (int i = 1; i <= gas.parameters.moleculeCount; ++i) {
    t.px += s.vx[i];
    t.py += s.vy[i];
    t.pz += s.vz[i];
    t.energy += s.speedSquared[i];
  }
  return t;
}

// A partner of 0 marks a wall event, whose kind must lie from WallX to SphereWall. For a pair the
// mask 0x7E0 permits only the bits from 32 to 1024: 1024 + 64 passes, a kind of 1 fails.
bool validKind(const CollisionEvent& e) {
  if (e.partner == 0) return e.kind >= WallX && e.kind <= SphereWall;
  return (e.kind & ~0x7E0) == 0;
}

void expectOrderedAndValid(const EventList& list) {
  for (int p = 1; p <= list.count; ++p) {
    const CollisionEvent e = eventAt(list, p);
    ASSERT_TRUE(validKind(e)) << "kind " << e.kind << " partner " << e.partner;
    if (p > 1) {
      ASSERT_LE(eventAt(list, p - 1).time, e.time);
    }
  }
}

// One display cycle as run control drives it; returns the number of events.
int runCycle(TestGas& gas, double interval) {
  const bool periodic = gas.parameters.boundary != BoundaryReflecting;
  gas.cycleInterval = interval;
  clearEvents(gas.events);
  {
    CollisionEngine engine = gas.engine();
    // The list puts a new event ahead of those with an equal time, so predicting walls before
    // pairs also settles the order of simultaneous events.
    predictWallEvents(engine);
    if (gas.parameters.pairCollisions == PairCollisionsOn) {
      periodic ? searchPeriodicPairEvents(engine) : searchPairEvents(engine);
    }
  }
  int processed = 0;
  while (gas.events.count > 0) {
    // Later events naming the first event's molecules were predicted for a motion that is about to
    // change. They are dropped before the response, so that an event it inserts for those
    // molecules is kept.
    if (gas.events.count > 1) dropStaleEvents(gas.events);
    // Event times, positions and the remaining interval must advance by the same dt. With 1.0 left
    // and events at 0.25 and 0.75, the gas moves for 0.25, 0.75 remains and the second event is
    // due at 0.5.
    const double dt = advanceEvents(gas.events);
    moveAllMolecules(gas.molecules, gas.parameters.moleculeCount, dt);
    gas.cycleInterval = gas.cycleInterval - dt;
    CollisionEngine engine = gas.engine();
    periodic ? respondPeriodic(engine) : respondToEvent(engine);
    expectOrderedAndValid(gas.events);
    // The event being processed stays at the head during the response. A time below 0 here would
    // mean that another event was inserted ahead of it, and the removal would take the wrong one.
    EXPECT_EQ(firstEvent(gas.events).time, 0.0);
    removeFirstEvent(gas.events);
    ++processed;
  }
  // Covers the time left after the last event, so that the moves of a cycle add up to the
  // interval.
  moveAllMolecules(gas.molecules, gas.parameters.moleculeCount, gas.cycleInterval);
  return processed;
}

struct RunCase {
  std::int16_t container;
  std::int16_t boundary;
  double packingFraction;
};

class EngineRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(EngineRun, KeepsEnergyAndTheGasInsideOverManyCycles) {
  const RunCase& c = GetParam();
  for (std::uint32_t seed : {3u, 4u}) {
    SCOPED_TRACE(seed);
    TestGas gas(120, c.container, c.boundary);
    gas.randomise(seed, c.packingFraction);
    // Copied because runCycle counts gas.cycleInterval down, while each cycle must start with the
    // full length.
    const double interval = gas.cycleInterval;
    const Totals before = totalsOf(gas);
    int events = 0;
    for (int cycle = 0; cycle < 40; ++cycle) events += runCycle(gas, interval);
    const Totals after = totalsOf(gas);
    EXPECT_GT(gas.measurements.pairCollisionCount, 0);
    EXPECT_GT(gas.measurements.wallHitCount, 0);
    EXPECT_EQ(gas.measurements.pairCollisionCount + gas.measurements.wallHitCount, events);
    EXPECT_NEAR(after.energy, before.energy, 1e-10 * before.energy);
    if (c.boundary == BoundaryPeriodic) {
      // No wall takes momentum: the total is kept.
      const double scale = gas.model.rmsSpeed * 1e-10 * 120;
      // The tolerance comes from the thermal speed, not from the total itself, which may be close
      // to zero.
      EXPECT_NEAR(after.px, before.px, scale);
      EXPECT_NEAR(after.py, before.py, scale);
      EXPECT_NEAR(after.pz, before.pz, scale);
    }
    const double h = gas.h() * (1 + 1e-9);
    for (int i = 1; i <= 120; ++i) {
      const double x = gas.molecules.x[i], y = gas.molecules.y[i], z = gas.molecules.z[i];
      if (c.container == ContainerSphere) {
        ASSERT_LE(std::sqrt(x * x + y * y + z * z), h) << "molecule " << i;
      } else {
        ASSERT_LE(std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z))), h)
            << "molecule " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothBoundaries, EngineRun,
                         ::testing::Values(RunCase{ContainerCube, BoundaryReflecting, 0.05},
                                           RunCase{ContainerCube, BoundaryReflecting, 0.3},
                                           RunCase{ContainerSphere, BoundaryReflecting, 0.2},
                                           RunCase{ContainerCube, BoundaryPeriodic, 0.05},
                                           RunCase{ContainerCube, BoundaryPeriodic, 0.3},
                                           RunCase{ContainerSphere, BoundaryPeriodic, 0.2}));

}  // namespace
}  // namespace quendra
