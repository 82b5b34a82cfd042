/*
 * Checks how one event is answered between reflecting walls: a wall hit reverses the normal
 * velocity component, a pair collision exchanges velocity along the line of centres, and the
 * molecules involved get new predictions. The tests set up a contact by hand, call respond once,
 * and compare velocities, measurement sums and the event list of the same TestGas. Exact
 * comparisons go with values that survive the arithmetic unrounded, such as speeds that are powers
 * of two; oblique contacts get a tolerance. The processed event remains in the list at time 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

// expected is the velocity after the bounce of a molecule that arrives with (3, -4, 0).
struct FaceCase {
  std::int16_t kind;
  double expected[3];
};

TEST(ReflectingFace, ReversesTheNormalComponentAndAddsItsMagnitude) {
  // For WallZ the reversed component is zero. Negative zero compares equal to 0, and the hit is
  // counted although it adds no impulse.
  const FaceCase cases[] = {{WallX, {-3, -4, 0}}, {WallY, {3, 4, 0}}, {WallZ, {3, -4, 0}}};
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.kind);
    TestGas gas(1);
    gas.set(1, gas.h(), -gas.h(), 0, 3, -4, 0);
    gas.respond(1, 0, c.kind);
    EXPECT_EQ(gas.molecules.vx[1], c.expected[0]);
    EXPECT_EQ(gas.molecules.vy[1], c.expected[1]);
    EXPECT_EQ(gas.molecules.vz[1], c.expected[2]);
    EXPECT_EQ(gas.molecules.speedSquared[1], 25);
    EXPECT_EQ(gas.measurements.wallImpulseSum, c.kind == WallX ? 3 : c.kind == WallY ? 4 : 0);
    EXPECT_EQ(gas.measurements.wallHitCount, 1);
    EXPECT_EQ(gas.measurements.pairCollisionCount, 0);
  }
}

// Both new events fall at the same time: x has 2h to cover at 512, y has h at 256, and each takes
// h/256. Their order therefore depends on insertion, where an event inserted later goes in front
// of one with an equal time.
TEST(ReflectingFace, RepredictsTheWallsOfTheBouncedMolecule) {
  TestGas gas(1);
  gas.set(1, gas.h(), 0, 0, 512, 256, 0);
  gas.cycleInterval = 1;
  gas.respond(1, 0, WallX);
  const auto events = gas.eventVector();
  ASSERT_EQ(events.size(), 3u);  // the processed event, then y and x re-predicted
  EXPECT_EQ(events[0].time, 0);
  EXPECT_EQ(events[1].kind, WallY);
  EXPECT_EQ(events[1].time, gas.h() / 256);
  EXPECT_EQ(events[2].kind, WallX);
  EXPECT_EQ(events[2].time, 2 * gas.h() / 512);
}

TEST(ReflectingSphere, MirrorsTheVelocityInTheTangentPlane) {
  TestGas gas(1, ContainerSphere);
  const double r = gas.h();
  gas.set(1, r, 0, 0, 2, 1, 0);
  gas.respond(1, 0, SphereWall);
  EXPECT_NEAR(gas.molecules.vx[1], -2, 1e-14);
  EXPECT_NEAR(gas.molecules.vy[1], 1, 1e-14);
  EXPECT_EQ(gas.molecules.vz[1], 0);
  EXPECT_NEAR(gas.measurements.wallImpulseSum, 2, 1e-14);
  EXPECT_EQ(gas.measurements.wallHitCount, 1);
  // This can be compared exactly because the value is not recomputed from the mirrored components,
  // which may carry rounding: 2 * 2 + 1 * 1 = 5.
  EXPECT_EQ(gas.molecules.speedSquared[1], 5) << "the mirror keeps the stored speed";
}

// Dividing the position by h instead of the actual distance would make the normal 1.001 long. The
// reversed radial component would then be about 0.4% too large, roughly 1 in 260, far outside the
// tolerance of 1e-9.
TEST(ReflectingSphere, UsesTheActualDistanceForTheNormal) {
  TestGas gas(1, ContainerSphere);
  const double r = gas.h() * 1.001;  // left slightly outside by rounding
  const double s = std::sqrt(1.0 / 3.0);
  gas.set(1, r * s, r * s, -r * s, 300, 100, -50);
  gas.respond(1, 0, SphereWall);
  // The radial component of the velocity is reversed: (300 + 100 + 50) / sqrt(3).
  const double radial = (300 + 100 + 50) * s;
  // Projects the new velocity on the outward normal (s, s, -s), the same direction used for
  // radial.
  const double after = (gas.molecules.vx[1] + gas.molecules.vy[1] - gas.molecules.vz[1]) * s;
  EXPECT_NEAR(after, -radial, 1e-9);
  EXPECT_NEAR(gas.measurements.wallImpulseSum, radial, 1e-9);
  // Summed from the components, because the stored speedSquared is kept through a sphere bounce
  // and would not show a change in length.
  const double speedSquared = gas.molecules.vx[1] * gas.molecules.vx[1] +
                              gas.molecules.vy[1] * gas.molecules.vy[1] +
                              gas.molecules.vz[1] * gas.molecules.vz[1];
  EXPECT_NEAR(speedSquared, 300 * 300 + 100 * 100 + 50 * 50, 1e-8);
}

// Away from the faces a periodic pair collides as one between walls.
TEST(PairResponse, HeadOnEqualSpeedsExchangeVelocitiesBetweenWallsAndThroughFaces) {
  for (const std::int16_t boundary : {BoundaryReflecting, BoundaryPeriodic}) {
    SCOPED_TRACE(boundary);
    TestGas gas(2, ContainerCube, boundary);
    const double d = gas.d(), v = 512;
    // Centres at -0.5d and +0.5d are exactly one diameter apart, which allows exact comparisons
    // below.
    gas.set(1, -0.5 * d, 0, 0, v, 0, 0);
    gas.set(2, 0.5 * d, 0, 0, -v, 0, 0);
    gas.respond(1, 2, PairCollision);
    EXPECT_EQ(gas.molecules.vx[1], -v);
    EXPECT_EQ(gas.molecules.vx[2], v);
    EXPECT_EQ(gas.molecules.speedSquared[1], v * v);
    // The closing speed is 2v, so the virial gains d * 2v.
    EXPECT_EQ(gas.measurements.collisionVirialSum, 2 * d * v);
    EXPECT_EQ(gas.measurements.pairCollisionCount, 1);
    EXPECT_EQ(gas.measurements.wallHitCount, 0);
    EXPECT_EQ(gas.measurements.wallImpulseSum, 0);
  }
}

// With one molecule at rest and the contact head-on, exchanging the normal components moves the
// whole velocity across. The closing speed is v, so the virial gains d * v.
TEST(ReflectingPair, MovingMoleculeHandsAllItsEnergyToAResterHeadOn) {
  TestGas gas(2);
  const double d = gas.d(), v = 1024;
  gas.set(1, 0, 0, 0, v, 0, 0);
  gas.set(2, d, 0, 0, 0, 0, 0);
  gas.respond(1, 2, PairCollision);
  EXPECT_EQ(gas.molecules.vx[1], 0);
  EXPECT_EQ(gas.molecules.vx[2], v);
  EXPECT_EQ(gas.molecules.speedSquared[1], 0);
  EXPECT_EQ(gas.molecules.speedSquared[2], v * v);
  EXPECT_EQ(gas.measurements.collisionVirialSum, d * v);
}

// Contacts from head-on to nearly grazing, in every direction: momentum and
// energy of the pair are kept, and the relative velocity along the line of
// centres is reversed.
TEST(ReflectingPair, ConservesMomentumAndEnergyFromHeadOnToGlancing) {
  const double offsets[] = {0.0, 0.3, 0.7, 0.95, 0.999999};
  for (double b : offsets) {
    SCOPED_TRACE(b);
    TestGas gas(2);
    const double d = gas.d();
    // The offset b is the y part of the unit line of centres and nx completes it to length 1, so
    // molecule 2 is placed in contact for every b.
    const double nx = std::sqrt(1 - b * b), ny = b;
    gas.set(1, 0, 0, 0, 430, -20, 55);
    gas.set(2, nx * d, ny * d, 0, -120, 70, -35);
    const double px = 430 - 120, py = -20 + 70, pz = 55 - 35;
    const double energy = gas.molecules.speedSquared[1] + gas.molecules.speedSquared[2];
    // Relative velocity of 1 against 2 along the line of centres. For b = 0 it is 550; for b = 0.7
    // it is 550 * 0.714 - 90 * 0.7, about 330.
    const double normalBefore = (430 + 120) * nx + (-20 - 70) * ny;
    gas.respond(1, 2, PairCollision);
    const MoleculeSet& s = gas.molecules;
    EXPECT_NEAR(s.vx[1] + s.vx[2], px, 1e-10);
    EXPECT_NEAR(s.vy[1] + s.vy[2], py, 1e-10);
    EXPECT_NEAR(s.vz[1] + s.vz[2], pz, 1e-10);
    EXPECT_NEAR(s.speedSquared[1] + s.speedSquared[2], energy, 1e-8);
    EXPECT_EQ(s.speedSquared[1], s.vx[1] * s.vx[1] + s.vy[1] * s.vy[1] + s.vz[1] * s.vz[1]);
    const double normalAfter = (s.vx[1] - s.vx[2]) * nx + (s.vy[1] - s.vy[2]) * ny;
    EXPECT_NEAR(normalAfter, -normalBefore, 1e-9);
    EXPECT_NEAR(gas.measurements.collisionVirialSum, d * normalBefore, 1e-9 * d);
  }
}

// After the bounce the pair separates, so neither re-prediction finds it again;
// their walls and a third molecule's collision with 2 are predicted afresh.
TEST(ReflectingPair, RepredictionDoesNotFindTheSamePairAgain) {
  TestGas gas(3);
  const double d = gas.d();
  gas.set(1, 0, 0, 0, 300, 50, 0);
  gas.set(2, 0.8 * d, 0.6 * d, 0, -200, 10, 40);
  // Molecule 3 starts 2d above 2 and moves down on it. The bounce turns the y velocity of 2 from
  // 10 to about 264, so the two close at about 864 along y, and only a prediction made with the
  // new velocity gives the right time.
  gas.set(3, 0.8 * d, 2.6 * d, 0, 0, -600, 0);
  gas.cycleInterval = 1e-11;
  gas.respond(1, 2, PairCollision);
  const auto events = gas.eventVector();
  int pairEvents = 0;
  for (const CollisionEvent& e : events) {
    // Leaves out wall events and the processed collision of 1 with 2, which is still listed at
    // time 0.
    if (e.kind != PairCollision || e.time == 0) continue;
    ++pairEvents;
    EXPECT_FALSE((e.molecule == 1 && e.partner == 2) || (e.molecule == 2 && e.partner == 1));
  }
  EXPECT_GE(pairEvents, 1) << "the collision of 2 with 3 should have been predicted";
}

// Molecule 1 bounces off the x face straight towards the resting molecule 2.
TEST(ReflectingResponse, PairEventsAreRepredictedOnlyWithPairCollisionsOn) {
  for (std::int16_t collisions : {PairCollisionsOff, PairCollisionsOn}) {
    SCOPED_TRACE(collisions);
    TestGas gas(3, ContainerCube, BoundaryReflecting, collisions);
    const double d = gas.d();
    gas.set(1, gas.h(), 0, 0, 300, 0, 0);
    gas.set(2, gas.h() - 2 * d, 0, 0, 0, 0, 0);
    // Molecule 3 is moving but takes no part in the bounce, so an event listed under its number
    // would mean that more than molecule 1 was predicted again.
    gas.set(3, 0, 0, 0, 100, 0, 0);
    gas.cycleInterval = 1;
    gas.respond(1, 0, WallX);
    int walls = 0, pairs = 0;
    for (const CollisionEvent& e : gas.eventVector()) {
      if (e.time == 0) continue;
      EXPECT_EQ(e.molecule, 1);
      if (e.kind == WallX) ++walls;
      if (e.kind == PairCollision && e.partner == 2) ++pairs;
    }
    EXPECT_EQ(walls, 1);
    EXPECT_EQ(pairs, collisions == PairCollisionsOn ? 1 : 0);
    // The total allows the processed event, one wall and at most the pair with 2. Another event,
    // such as 1 with 3, would break it.
    EXPECT_EQ(gas.events.count, 1 + walls + pairs);
  }
}

}  // namespace
}  // namespace quendra
