#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TestGas periodicGas(int n, std::int16_t container = ContainerCube) {
  return TestGas(n, container, BoundaryPeriodic);
}

std::vector<CollisionEvent> searchAll(TestGas& gas) {
  clearEvents(gas.events);
  CollisionEngine engine = gas.engine();
  searchPeriodicPairEvents(engine);
  return gas.eventVector();
}

std::vector<CollisionEvent> repredict(TestGas& gas, int m) {
  clearEvents(gas.events);
  CollisionEngine engine = gas.engine();
  repredictPeriodicPairEvents(engine, m);
  return gas.eventVector();
}

// Molecule 2 just inside the +x face moving out, molecule 1 near the -x face
// moving out the other way: they meet only through the image of 2.
TEST(PeriodicPairSearch, SingleImageExampleGivesOneEventThroughThePartnersImage) {
  TestGas gas = periodicGas(2);
  const double h = gas.h(), d = gas.d(), v = 400;
  ASSERT_GT(2 * h - 1.1 * d, gas.searchRadius());
  gas.set(2, h - 0.3 * d, 0, 0, v, 0, 0);
  gas.set(1, -h + 0.8 * d, 0, 0, -v, 0, 0);
  gas.cycleInterval = 1;
  const auto events = searchAll(gas);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].molecule, 1);
  EXPECT_EQ(events[0].partner, 2);
  EXPECT_EQ(events[0].kind, partnerImageX);
  EXPECT_NEAR(events[0].time, 0.05 * d / v, 1e-9 * d / v);

  // Re-predicting either molecule finds it too, with the renewed one first and
  // the flags following the roles.
  auto mine = repredict(gas, 2);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].molecule, 2);
  EXPECT_EQ(mine[0].partner, 1);
  EXPECT_EQ(mine[0].kind, moleculeImageX);
  EXPECT_NEAR(mine[0].time, events[0].time, 1e-12 * events[0].time);
  mine = repredict(gas, 1);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].kind, partnerImageX);
}

// The same head-on meeting through the image on each axis in turn, with the
// image on the partner's side or on the molecule's.
TEST(PeriodicPairSearch, ImageFlagsNameTheAxisAndTheMolecule) {
  struct Case {
    int axis;
    bool imageOfTwo;  // molecule 2 (the partner) is the one beyond the face
    std::int16_t kind;
  };
  const Case cases[] = {{0, true, partnerImageX},   {1, true, partnerImageY},
                        {2, true, partnerImageZ},   {0, false, moleculeImageX},
                        {1, false, moleculeImageY}, {2, false, moleculeImageZ}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestGas gas = periodicGas(2);
    const double h = gas.h(), d = gas.d(), v = 400;
    double near[3] = {0.1 * d, -0.2 * d, 0.3 * d}, far[3] = {0.1 * d, -0.2 * d, 0.3 * d};
    double vNear[3] = {0, 0, 0}, vFar[3] = {0, 0, 0};
    near[c.axis] = h - 0.25 * d;  // beyond the threshold
    vNear[c.axis] = v;
    far[c.axis] = -h + 0.9 * d;
    vFar[c.axis] = -v;
    const int a = c.imageOfTwo ? 2 : 1, b = 3 - a;
    gas.set(a, near[0], near[1], near[2], vNear[0], vNear[1], vNear[2]);
    gas.set(b, far[0], far[1], far[2], vFar[0], vFar[1], vFar[2]);
    gas.cycleInterval = 1;
    const auto events = searchAll(gas);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].molecule, 1);
    EXPECT_EQ(events[0].kind, c.kind);
    EXPECT_NEAR(events[0].time, 0.15 * d / (2 * v), 1e-9 * d / v);
  }
}

TEST(PeriodicPairSearch, ImageThresholdIsComparedStrictly) {
  for (bool beyond : {false, true}) {
    SCOPED_TRACE(beyond);
    TestGas gas = periodicGas(2);
    const double h = gas.h(), d = gas.d();
    const double x =
        beyond ? std::nextafter(gas.imageThreshold(), kInfinity) : gas.imageThreshold();
    gas.set(2, -x, 0, 0, -400, 0, 0);  // at the -x face this time
    gas.set(1, h - 0.6 * d, 0, 0, 400, 0, 0);
    gas.cycleInterval = 1;
    const auto events = searchAll(gas);
    ASSERT_EQ(events.size(), beyond ? 1u : 0u);
    if (beyond) {
      EXPECT_EQ(events[0].kind, partnerImageX);
    }
  }
}

// Both molecules beyond the threshold of one axis: the collision is found once
// with neither image and once with both (same face), or once with each single
// image (opposite faces). All are inserted, with equal times.
TEST(PeriodicPairSearch, DuplicateCombinationsAreAllInserted) {
  struct Case {
    const char* name;
    double x1, x2;
    std::int16_t kinds[2];  // in list order
  };
  TestGas probe = periodicGas(2);
  const double h = probe.h(), d = probe.d();
  const Case cases[] = {
      {"same face", h - 0.25 * d, h - 0.375 * d, {partnerImageX | moleculeImageX, PairCollision}},
      {"opposite faces", h - 0.25 * d, -h + 0.375 * d, {partnerImageX, moleculeImageX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGas gas = periodicGas(2);
    // Separated along y and approaching along y.
    gas.set(1, c.x1, -1.5 * d, 0, 0, 256, 0);
    gas.set(2, c.x2, 1.5 * d, 0, 0, -256, 0);
    gas.cycleInterval = 1;
    const auto events = searchAll(gas);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].time, events[1].time);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(events[k].molecule, 1);
      EXPECT_EQ(events[k].partner, 2);
      EXPECT_EQ(events[k].kind, c.kinds[k]);
    }
    // The re-prediction runs the partner's choices outside the molecule's, so
    // either molecule gets the same two kinds in the same order.
    for (int m : {1, 2}) {
      SCOPED_TRACE(m);
      const auto mine = repredict(gas, m);
      ASSERT_EQ(mine.size(), 2u);
      EXPECT_EQ(mine[0].time, events[0].time);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(mine[k].molecule, m);
        EXPECT_EQ(mine[k].kind, c.kinds[k]);
      }
    }
  }
}

// Molecules 1 and 2 approach the resting 3 symmetrically, without images: the
// later insertion (2, 3) goes in front of (1, 3) at the same time.
TEST(PeriodicPairSearch, MoleculesOfOnePartnerChoiceGoInAscendingOrder) {
  TestGas gas = periodicGas(3);
  const double d = gas.d();
  gas.set(1, -4 * d, 0, 0, 256, 0, 0);
  gas.set(2, 4 * d, 0, 0, -256, 0, 0);
  gas.set(3, 0, 0, 0, 0, 0, 0);
  const auto events = searchAll(gas);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].time, events[1].time);
  EXPECT_EQ(events[0].molecule, 2);
  EXPECT_EQ(events[1].molecule, 1);
  EXPECT_EQ(events[0].kind, PairCollision);
}

// Molecule 3 sits in the corner of the +x and +y faces; 1 meets its x image and
// 2, placed as the mirror image of 1 under swapping x and y, meets its y image
// at the same time. The full search runs the partner's x choice outside its y
// choice and both outside the molecules, so (2, 3) through the y image is
// inserted first and (1, 3) through the x image goes in front of it. The
// re-prediction of 3 takes its partners in ascending order.
TEST(PeriodicPairSearch, PartnerChoicesAreNestedXOutsideYOutsideTheMolecules) {
  TestGas gas = periodicGas(3);
  const double h = gas.h(), d = gas.d(), v = 256;
  const double corner = h - 0.25 * d;
  gas.set(3, corner, corner, 0, 0, 0, 0);
  gas.set(1, -h + 0.875 * d, h - 0.625 * d, 0, -v, 0, 0);
  gas.set(2, h - 0.625 * d, -h + 0.875 * d, 0, 0, -v, 0);
  gas.cycleInterval = 1;
  const auto events = searchAll(gas);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].time, events[1].time);
  EXPECT_EQ(events[0].molecule, 1);
  EXPECT_EQ(events[0].partner, 3);
  EXPECT_EQ(events[0].kind, partnerImageX);
  EXPECT_EQ(events[1].molecule, 2);
  EXPECT_EQ(events[1].partner, 3);
  EXPECT_EQ(events[1].kind, partnerImageY);

  const auto mine = repredict(gas, 3);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0].partner, 2);
  EXPECT_EQ(mine[0].kind, moleculeImageY);
  EXPECT_EQ(mine[1].partner, 1);
  EXPECT_EQ(mine[1].kind, moleculeImageX);
}

TEST(PeriodicPairSearch, PairsThatCannotMeetGiveNoEvent) {
  TestGas gas = periodicGas(2);
  const double h = gas.h(), d = gas.d();
  gas.cycleInterval = kInfinity;
  // Equal velocities, with both molecules beyond thresholds on every axis.
  gas.set(1, h - 0.1 * d, -h + 0.1 * d, h - 0.2 * d, 300, -20, 10);
  gas.set(2, -h + 0.3 * d, h - 0.4 * d, -h + 0.2 * d, 300, -20, 10);
  EXPECT_TRUE(searchAll(gas).empty());
  // Overlapping and approaching.
  gas.set(1, 0, 0, 0, 300, 0, 0);
  gas.set(2, 0.5 * d, 0, 0, -300, 0, 0);
  EXPECT_TRUE(searchAll(gas).empty());
  EXPECT_TRUE(repredict(gas, 1).empty());
}

TEST(PeriodicPairSearch, ContactAtTheCycleEndIsAcceptedAndJustAfterItIsNot) {
  TestGas gas = periodicGas(2);
  const double d = gas.d();
  gas.set(1, 0, 0, 0, 0, 0, 0);
  gas.set(2, 3 * d, 0, 0, -512, 0, 0);
  const double t = 2 * d / 512;
  gas.cycleInterval = t;
  EXPECT_EQ(searchAll(gas).size(), 1u);
  EXPECT_EQ(repredict(gas, 2).size(), 1u);
  gas.cycleInterval = std::nextafter(t, 0.0);
  EXPECT_TRUE(searchAll(gas).empty());
  EXPECT_TRUE(repredict(gas, 2).empty());
}

TEST(PeriodicPairSearch, SingleMoleculeExaminesNothing) {
  TestGas gas = periodicGas(1);
  gas.set(1, gas.h() - 0.1 * gas.d(), 0, 0, 500, 0, 0);
  EXPECT_TRUE(searchAll(gas).empty());
  EXPECT_TRUE(repredict(gas, 1).empty());
}

// On random gases with many molecules at the faces: the kinds carry only image
// flags, the re-prediction never pairs a molecule with itself, and each event of
// the full search involving M appears in M's re-prediction, at the same time,
// with the roles swapped where M was the partner.
TEST(PeriodicPairSearch, RandomGasesKeepTheKindAndRoleRules) {
  for (std::int16_t container : {ContainerCube, ContainerSphere}) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(seed);
      TestGas gas = periodicGas(150, container);
      gas.randomise(seed, 0.3);
      const auto all = searchAll(gas);
      ASSERT_FALSE(all.empty());
      for (const CollisionEvent& e : all) {
        EXPECT_EQ(e.kind & ~0x7E0, 0) << e.kind;
        EXPECT_LT(e.molecule, e.partner);
      }
      for (int m : {5, 14, 70, 150}) {
        const auto mine = repredict(gas, m);
        for (const CollisionEvent& r : mine) {
          EXPECT_EQ(r.molecule, m);
          EXPECT_NE(r.partner, m);
          EXPECT_EQ(r.kind & ~0x7E0, 0);
        }
        std::size_t expected = 0;
        for (const CollisionEvent& e : all) {
          if (e.molecule != m && e.partner != m) continue;
          ++expected;
          const bool swapped = e.partner == m;
          const int other = swapped ? e.molecule : e.partner;
          // Swapping the roles moves the molecule flags (bits 5..7) to the partner's (8..10).
          const int kind = swapped ? ((e.kind >> 3) & 0xE0) | ((e.kind << 3) & 0x700) : e.kind;
          const bool found = std::any_of(mine.begin(), mine.end(), [&](const CollisionEvent& r) {
            return r.partner == other && r.kind == kind && r.time == e.time;
          });
          EXPECT_TRUE(found) << "molecule " << m << " partner " << other << " kind " << kind;
        }
        EXPECT_EQ(mine.size(), expected);
      }
    }
  }
}

}  // namespace
}  // namespace quendra
