// The instruments of the physics validation: the event-by-event loop must move
// the gas exactly as the program's own loop does, and the overlap monitor must
// see a pair that passes through another.
#include <gtest/gtest.h>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

TEST(EventByEventLoop, MovesTheGasExactlyAsTheProgramLoopDoes) {
  for (int boundary : {1, 2}) {
    for (int container : {1, 2}) {
      if (boundary == 2 && container == 2) continue;
      Gas gas;
      gas.molecules = 64;
      gas.packingFraction = 0.3;
      gas.boundary = boundary;
      gas.container = container;
      gas.cycleLimit = 0;
      auto loop = startGas(gas);
      auto mirror = startGas(gas);
      ASSERT_TRUE(loop && mirror);
      for (int k = 0; k < 2000; ++k) runCycle(*loop, HostServices{});
      for (int k = 0; k < 2000; ++k) {
        runCycleEventByEvent(
            *mirror, [](double) {}, [](const CollisionEvent&, double) {});
      }
      ASSERT_GT(loop->measurements.pairCollisionCount, 1000);
      EXPECT_EQ(mirror->loop.events, loop->loop.events);
      const Measurements& a = loop->measurements;
      const Measurements& b = mirror->measurements;
      EXPECT_EQ(b.simulatedTime, a.simulatedTime);
      EXPECT_EQ(b.collisionVirialSum, a.collisionVirialSum);
      EXPECT_EQ(b.wallImpulseSum, a.wallImpulseSum);
      EXPECT_EQ(b.pairCollisionCount, a.pairCollisionCount);
      EXPECT_EQ(b.wallHitCount, a.wallHitCount);
      for (int i = 1; i <= gas.molecules; ++i) {
        ASSERT_EQ(mirror->molecules.x[i], loop->molecules.x[i]) << i;
        ASSERT_EQ(mirror->molecules.vz[i], loop->molecules.vz[i]) << i;
      }
    }
  }
}

// With pair collisions off every close approach is a pass-through: a head-on
// pair across the middle of the box is one miss, charged d times the closing
// speed 2v.
TEST(OverlapMonitor, CountsAPassThroughOnceWithItsVirialTerm) {
  for (int boundary : {1, 2}) {
    Gas gas;
    gas.molecules = 2;
    gas.placement = 1;
    gas.pairCollisions = 1;
    gas.boundary = boundary;
    gas.packingFraction = 1e-4;  // a box of about 22 diameters
    auto state = startGas(gas);
    ASSERT_TRUE(state);
    MoleculeSet& m = state->molecules;
    const double d = state->model.diameter, v = state->model.rmsSpeed;
    m.x[1] = -2 * d;
    m.x[2] = 2 * d;
    m.y[1] = m.y[2] = m.z[1] = m.z[2] = 0;
    m.vx[1] = v;
    m.vx[2] = -v;
    m.vy[1] = m.vy[2] = m.vz[1] = m.vz[2] = 0;
    m.speedSquared[1] = m.speedSquared[2] = v * v;
    state->model.maxComponentSpeed = v;
    OverlapMonitor monitor(*state);
    // Until the two have met and parted, and no face has been reached again.
    const double target = 5 * d / v;
    while (state->measurements.simulatedTime < target) {
      runCycleEventByEvent(
          *state, [&](double interval) { monitor.startCycle(interval); },
          [&](const CollisionEvent& e, double remaining) { monitor.afterEvent(e, remaining); });
    }
    EXPECT_EQ(monitor.misses(), 1) << "boundary " << boundary;
    EXPECT_NEAR(monitor.missedVirialSum(), d * 2 * v, 1e-9 * d * v);
    EXPECT_EQ(monitor.overlappingNow(), 0);
  }
}

}  // namespace
}  // namespace quendra::validation
