/*
 * Checks the search over all pairs and the re-prediction for a single molecule on gases whose
 * contact times can be worked out by hand. Each test places molecules in a TestGas, bounds the
 * search with cycleInterval where that matters, and reads the event list back as a vector. The
 * full search names the lower number first, the re-prediction names the renewed molecule first,
 * and between equal times the later insertion stands in front. Speeds that are powers of two let
 * many expected times be compared with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Only pair events: wall prediction is not run in these tests.
std::vector<CollisionEvent> searchAll(TestGas& gas) {
  clearEvents(gas.events);
  CollisionEngine engine = gas.engine();
  searchPairEvents(engine);
  return gas.eventVector();
}

TEST(PairSearch, HeadOnPairFourDiametersApartMeetsAfterThreeHalvesDOverV) {
  TestGas gas(2);
  const double d = gas.d(), v = 512;
  ASSERT_LE(4 * d, gas.searchRadius());
  gas.set(2, 2 * d, 0, 0, -v, 0, 0);
  gas.set(1, -2 * d, 0, 0, v, 0, 0);
  const auto events = searchAll(gas);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].molecule, 1);
  EXPECT_EQ(events[0].partner, 2);
  EXPECT_EQ(events[0].kind, PairCollision);
  // The centres have 4 d - d = 3 d to close at a speed of 2 v = 1024, which gives 3 d / 1024.
  EXPECT_EQ(events[0].time, 3 * d / (2 * v));
}

struct Placed {
  double x, y, z, vx, vy, vz;
};

struct NoEventCase {
  const char* name;
  Placed first, second;
};

TEST(PairSearch, PairsThatCannotMeetGiveNoEvent) {
  TestGas gas(2);
  const double d = gas.d();
  const double beyond = std::nextafter(gas.searchRadius(), kInfinity);
  // Each row rules out a contact for its own reason. Passing beside keeps an offset of 1.5 d, more
  // than the one diameter needed to touch; the overlapping pair starts at 0.5 d, already closer
  // than contact. The last two rows would meet, so the search radius alone rejects them.
  const NoEventCase cases[] = {
      {"equal velocities", {0, 0, 0, -300, 40, 7}, {2 * d, 0, 0, -300, 40, 7}},
      {"moving apart", {0, 0, 0, -400, 0, 0}, {2 * d, 0, 0, 400, 0, 0}},
      {"passing beside", {0, 0, 0, 0, 0, 0}, {2 * d, 1.5 * d, 0, -800, 0, 0}},
      {"overlapping and approaching", {0, 0, 0, 0, 0, 0}, {0.5 * d, 0, 0, -800, 0, 0}},
      {"beyond the search radius on y although meeting",
       {0, 0, 0, 0, 0, 0},
       {0, beyond, 0, 0, -1e9, 0}},
      {"beyond the search radius on z", {0, 0, 0, 0, 0, 0}, {0, 0, -beyond, 0, 0, 1e9}},
  };
  // Without a cycle end no contact can be dropped for being late, so an empty list must come from
  // the geometry or the radius.
  gas.cycleInterval = kInfinity;
  for (const NoEventCase& c : cases) {
    SCOPED_TRACE(c.name);
    gas.set(1, c.first.x, c.first.y, c.first.z, c.first.vx, c.first.vy, c.first.vz);
    gas.set(2, c.second.x, c.second.y, c.second.z, c.second.vx, c.second.vy, c.second.vz);
    EXPECT_TRUE(searchAll(gas).empty());
    CollisionEngine engine = gas.engine();
    repredictPairEvents(engine, 1);
    repredictPairEvents(engine, 2);
    EXPECT_EQ(gas.events.count, 0);
  }
}

TEST(PairSearch, SeparationExactlyAtTheSearchRadiusPasses) {
  TestGas gas(2);
  const double r = gas.searchRadius();
  gas.cycleInterval = 1;
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    gas.set(1, 0, 0, 0, 0, 0, 0);
    gas.set(2, axis == 0 ? r : 0, axis == 1 ? r : 0, axis == 2 ? r : 0, axis == 0 ? -1e4 : 0,
            axis == 1 ? -1e4 : 0, axis == 2 ? -1e4 : 0);
    const auto events = searchAll(gas);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, (r - gas.d()) / 1e4);
  }
}

// Closest approach exactly one diameter: the discriminant is exactly 0 and the
// event falls at the time of closest approach, -b / vv.
TEST(PairSearch, GrazingPairMeetsAtClosestApproach) {
  TestGas gas(2);
  const double d = gas.d();
  gas.set(1, 0, 0, 0, 0, 0, 0);
  // The separation (2 d, 0, d) and relative velocity (-512, 0, 0) give b = -1024 d and vv = 512 *
  // 512. The squared separation less d * d is 4 d * d, so b * b equals vv times that and the
  // discriminant vanishes.
  gas.set(2, 2 * d, 0, d, -512, 0, 0);
  const auto events = searchAll(gas);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].time, 2 * d / 512);
}

TEST(PairSearch, ContactAtTheCycleEndIsAcceptedAndJustAfterItIsNot) {
  TestGas gas(2);
  const double d = gas.d();
  gas.set(1, 0, 0, 0, 0, 0, 0);
  gas.set(2, 3 * d, 0, 0, -512, 0, 0);
  const double t = 2 * d / 512;
  gas.cycleInterval = t;
  ASSERT_EQ(searchAll(gas).size(), 1u);
  // One representable step below the contact time; with the search above, this pins the comparison
  // as inclusive.
  gas.cycleInterval = std::nextafter(t, 0.0);
  EXPECT_TRUE(searchAll(gas).empty());
}

// One molecule rests between two that approach it symmetrically: both pairs
// meet at the same time, and the later insertion comes first. With 2 in the
// middle the pairs differ in the higher number (I), with 3 in the lower (J).
TEST(PairSearch, InsertionOrderDecidesBetweenEqualTimes) {
  struct Case {
    int middle;
    std::pair<int, int> expected[2];  // (molecule, partner) in list order
  };
  const Case cases[] = {{2, {{2, 3}, {1, 2}}}, {3, {{2, 3}, {1, 3}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.middle);
    TestGas gas(3);
    const double d = gas.d();
    const int left = 1, right = c.middle == 2 ? 3 : 2;
    gas.set(left, -4 * d, 0, 0, 256, 0, 0);
    gas.set(c.middle, 0, 0, 0, 0, 0, 0);
    gas.set(right, 4 * d, 0, 0, -256, 0, 0);
    auto events = searchAll(gas);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].time, events[1].time);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(events[k].molecule, c.expected[k].first) << k;
      EXPECT_EQ(events[k].partner, c.expected[k].second) << k;
    }

    // The re-prediction of the middle one goes through its partners ascending.
    clearEvents(gas.events);
    CollisionEngine engine = gas.engine();
    repredictPairEvents(engine, c.middle);
    events = gas.eventVector();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].molecule, c.middle);
    // Of the two partners, right has the higher number, so it is inserted last and stands in front
    // of left.
    EXPECT_EQ(events[0].partner, right);
    EXPECT_EQ(events[1].molecule, c.middle);
    EXPECT_EQ(events[1].partner, left);
  }
}

// The re-prediction names the renewed molecule first and finds the same times as
// the full search.
TEST(PairSearch, RepredictionFindsTheSameCollisionsAsTheFullSearch) {
  TestGas gas(120);
  gas.randomise(11, 0.3);
  const auto all = searchAll(gas);
  ASSERT_GT(all.size(), 3u);
  for (int m : {1, 17, 60, 120}) {
    SCOPED_TRACE(m);
    clearEvents(gas.events);
    CollisionEngine engine = gas.engine();
    repredictPairEvents(engine, m);
    const auto mine = gas.eventVector();
    std::size_t expected = 0;
    for (const CollisionEvent& e : all) {
      if (e.molecule != m && e.partner != m) continue;
      ++expected;
      const int other = e.molecule == m ? e.partner : e.molecule;
      bool found = false;
      for (const CollisionEvent& r : mine) {
        // Swapping the roles negates separation and relative velocity alike, so their products
        // keep their value and the times can be compared exactly.
        found = found || (r.partner == other && r.time == e.time);
      }
      EXPECT_TRUE(found) << "partner " << other;
    }
    // With each expected event found, equal counts rule out extra ones.
    EXPECT_EQ(mine.size(), expected);
    for (const CollisionEvent& r : mine) {
      EXPECT_EQ(r.molecule, m);
      EXPECT_NE(r.partner, m);
    }
  }
}

}  // namespace
}  // namespace quendra
