#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(CubeWallPrediction, EachMovingAxisGivesAnEventTowardsItsFace) {
  TestGas gas(3);
  const double h = gas.h();
  gas.set(1, 0, 0, 0, 0, 0, 0);           // at rest
  gas.set(2, 0, h / 2, 0, 0, -512, 256);  // no x component
  gas.set(3, h / 4, 0, -h / 2, 1024, 2048, -256);
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  struct Expected {
    double time;
    int molecule;
    std::int16_t kind;
  };
  // (w - x) / v with w the face the molecule moves towards.
  const Expected expected[] = {{h / 2048, 3, WallY},
                               {(h - h / 4) / 1024, 3, WallX},
                               {(-h + h / 2) / -256, 3, WallZ},
                               {(-h - h / 2) / -512, 2, WallY},
                               {h / 256, 2, WallZ}};
  const auto events = gas.eventVector();
  ASSERT_EQ(events.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(events[k].time, expected[k].time);
    EXPECT_EQ(events[k].molecule, expected[k].molecule);
    EXPECT_EQ(events[k].partner, 0);
    EXPECT_EQ(events[k].kind, expected[k].kind);
  }
}

// With equal times the insertion order shows: molecules ascending, x before y
// before z, each later insertion going in front.
TEST(CubeWallPrediction, EqualTimesComeOutInReverseInsertionOrder) {
  TestGas gas(2);
  gas.set(1, 0, 0, 0, 512, -512, 512);
  gas.set(2, 0, 0, 0, -512, 512, 0);
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  const auto events = gas.eventVector();
  ASSERT_EQ(events.size(), 5u);
  const std::pair<int, std::int16_t> expected[] = {
      {2, WallY}, {2, WallX}, {1, WallZ}, {1, WallY}, {1, WallX}};
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(events[k].molecule, expected[k].first) << k;
    EXPECT_EQ(events[k].kind, expected[k].second) << k;
    EXPECT_EQ(events[k].time, gas.h() / 512);
  }
}

TEST(CubeWallPrediction, TimeExactlyAtTheCycleEndIsAcceptedAndJustAboveIsNot) {
  for (bool atCycleStart : {true, false}) {
    SCOPED_TRACE(atCycleStart ? "cycle start" : "re-prediction");
    TestGas gas(1);
    gas.set(1, 0.375 * gas.h(), 0, 0, 300.5, 0, 0);
    const double t = (gas.h() - 0.375 * gas.h()) / 300.5;
    for (double interval : {t, std::nextafter(t, 0.0)}) {
      clearEvents(gas.events);
      gas.cycleInterval = interval;
      CollisionEngine engine = gas.engine();
      atCycleStart ? predictWallEvents(engine) : repredictWallEvents(engine, 1);
      EXPECT_EQ(gas.events.count, interval == t ? 1 : 0);
    }
  }
}

// A molecule on the face or just past it while moving outwards: the cycle start
// sends it back at once (time 0 or slightly negative), the re-prediction never
// inserts anything earlier than the time tolerance.
TEST(CubeWallPrediction, OnOrOutsideTheFaceOnlyTheCycleStartGivesAnEvent) {
  TestGas gas(1);
  const double h = gas.h();
  for (double x : {h, std::nextafter(h, kInfinity)}) {
    gas.set(1, x, 0, 0, 400, 0, 0);
    clearEvents(gas.events);
    CollisionEngine engine = gas.engine();
    predictWallEvents(engine);
    ASSERT_EQ(gas.events.count, 1);
    EXPECT_EQ(firstEvent(gas.events).kind, WallX);
    if (x == h) {
      EXPECT_EQ(firstEvent(gas.events).time, 0.0);
    } else {
      EXPECT_LT(firstEvent(gas.events).time, 0.0);
    }
    clearEvents(gas.events);
    repredictWallEvents(engine, 1);
    EXPECT_EQ(gas.events.count, 0);
  }
}

TEST(CubeWallPrediction, SpeedsBelowTheToleranceGiveNoEvent) {
  TestGas gas(1);
  const double slow = gas.model.speedTolerance * 0.5;
  gas.set(1, 0, 0, 0, slow, -slow, gas.model.speedTolerance);
  gas.cycleInterval = kInfinity;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  ASSERT_EQ(gas.events.count, 1);
  EXPECT_EQ(firstEvent(gas.events).kind, WallZ);
}

TEST(SphereWallPrediction, CentreAndSingleAxisMotionReachTheWall) {
  TestGas gas(3, ContainerSphere);
  const double h = gas.h();
  gas.set(1, 0, 0, 0, 0, 0, 0);     // at rest
  gas.set(2, 0, 0, 0, 0, 512, 0);   // from the centre along y only
  gas.set(3, 0, 0, 0, 0, 0, -256);  // along -z
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  const auto events = gas.eventVector();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].molecule, 2);
  EXPECT_EQ(events[0].kind, SphereWall);
  EXPECT_EQ(events[0].partner, 0);
  EXPECT_EQ(events[0].time, h / 512);
  EXPECT_EQ(events[1].molecule, 3);
  EXPECT_EQ(events[1].time, h / 256);
}

TEST(SphereWallPrediction, OffCentreTimeSolvesTheQuadratic) {
  TestGas gas(1, ContainerSphere);
  const double h = gas.h();
  gas.set(1, 0.3 * h, -0.2 * h, 0.1 * h, 310, 170, -290);
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  ASSERT_EQ(gas.events.count, 1);
  const double t = firstEvent(gas.events).time;
  const double x = 0.3 * h + 310 * t, y = -0.2 * h + 170 * t, z = 0.1 * h - 290 * t;
  EXPECT_GT(t, 0);
  EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), h, 1e-12 * h);
}

// The cycle start takes the stored squared speed, the re-prediction the one of
// the current velocity: with a stored value four times too large the cycle
// start sees a molecule twice as fast.
TEST(SphereWallPrediction, VariantsTakeTheSquaredSpeedFromDifferentPlaces) {
  TestGas gas(1, ContainerSphere);
  gas.set(1, 0, 0, 0, 512, 0, 0);
  gas.molecules.speedSquared[1] = 4 * 512.0 * 512.0;
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  repredictWallEvents(engine, 1);
  const auto events = gas.eventVector();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].time, gas.h() / 1024);
  EXPECT_EQ(events[1].time, gas.h() / 512);
}

TEST(SphereWallPrediction, AcceptanceWindowOfBothVariants) {
  TestGas gas(1, ContainerSphere);
  const double h = gas.h();
  gas.set(1, 0, 0, 0, 0, 0, 512);
  const double t = h / 512;
  struct Case {
    double z;
    double interval;
    int atStart;
    int afterResponse;
  };
  const Case cases[] = {
      {0, t, 1, 1},                             // exactly at the cycle end
      {0, std::nextafter(t, 0.0), 0, 0},        // just beyond it
      {h, 1, 1, 0},                             // on the wall moving out: time 0
      {std::nextafter(h, kInfinity), 1, 1, 0},  // just outside: negative time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    gas.molecules.z[1] = c.z;
    gas.cycleInterval = c.interval;
    CollisionEngine engine = gas.engine();
    clearEvents(gas.events);
    predictWallEvents(engine);
    EXPECT_EQ(gas.events.count, c.atStart);
    if (c.atStart == 1 && c.z > 0) {
      EXPECT_LE(firstEvent(gas.events).time, 0.0);
    }
    clearEvents(gas.events);
    repredictWallEvents(engine, 1);
    EXPECT_EQ(gas.events.count, c.afterResponse);
  }
}

// Outside the sphere on a path that misses it the quadratic has no root; such a
// molecule gets no event rather than one with an undefined time.
TEST(SphereWallPrediction, PathMissingTheSphereFromOutsideGivesNoEvent) {
  TestGas gas(1, ContainerSphere);
  gas.set(1, 2 * gas.h(), 0, 0, 0, 512, 0);
  gas.cycleInterval = 1;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  repredictWallEvents(engine, 1);
  EXPECT_EQ(gas.events.count, 0);
}

TEST(WallPrediction, FaceTimesInsideTheCubeAreNeverNegative) {
  TestGas gas(200);
  gas.randomise(7, 0.05);
  gas.cycleInterval = kInfinity;
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  EXPECT_EQ(gas.events.count, 600);
  for (const CollisionEvent& e : gas.eventVector()) EXPECT_GE(e.time, 0.0);
}

}  // namespace
}  // namespace quendra
