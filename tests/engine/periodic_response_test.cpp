/*
 * Checks how one event is answered in a periodic container: a wall event carries the molecule to
 * the opposite side with its velocity kept, and a pair event exchanges velocity along a line of
 * centres built from the images that its kind names. The tests place molecules already at the face
 * or in contact, then call respond and read the molecules, measurements and events it changed in
 * the same TestGas. The processed event stays in the list at time 0, so checks on new predictions
 * must skip or count it. cycleInterval has to be set before respond, because it limits which
 * predictions are inserted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

TEST(PeriodicCrossing, FaceCrossingReentersAtTheOppositeFaceWithTheSameVelocity) {
  const std::int16_t kinds[] = {WallX, WallY, WallZ};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    TestGas gas(1, ContainerCube, BoundaryPeriodic);
    const double h = gas.h();
    const double v[3] = {axis == 0 ? 512.0 : 30.0, axis == 1 ? -512.0 : 30.0,
                         axis == 2 ? 512.0 : 30.0};
    double r[3] = {0.1 * h, -0.2 * h, 0.3 * h};
    // The molecule starts exactly on the face it leaves through: +h for x and z, -h for y, where
    // the velocity is -512, so both directions are covered.
    r[axis] = v[axis] > 0 ? h : -h;
    gas.set(1, r[0], r[1], r[2], v[0], v[1], v[2]);
    // The next crossing of this axis comes after 2h at speed 512, so a cycle of 3h/512 has room
    // for it. The other axes, at speed 30, need at least 0.7h/30 and fall outside the cycle.
    gas.cycleInterval = 3 * h / 512;
    gas.respond(1, 0, kinds[axis]);
    const double* after[3] = {&gas.molecules.x[1], &gas.molecules.y[1], &gas.molecules.z[1]};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(*after[k], k == axis ? -r[k] : r[k]);
    EXPECT_EQ(gas.molecules.vx[1], v[0]);
    EXPECT_EQ(gas.molecules.vy[1], v[1]);
    EXPECT_EQ(gas.molecules.vz[1], v[2]);
    // The sum takes the magnitude of the normal component, so the y case with -512 also adds +512.
    EXPECT_EQ(gas.measurements.wallImpulseSum, 512);
    EXPECT_EQ(gas.measurements.wallHitCount, 1);
    // The next crossing of the same axis lies a full edge away.
    bool found = false;
    for (const CollisionEvent& e : gas.eventVector()) {
      if (e.kind == kinds[axis] && e.time > 0) {
        found = true;
        EXPECT_EQ(e.time, 2 * h / 512);
      }
    }
    EXPECT_TRUE(found);
  }
}

// The cycle ends one representable double before the crossing due at 2h/512. The remaining count
// of 1 is the processed event; vy and vz are zero, so no other face can be reached.
TEST(PeriodicCrossing, NextCrossingBeyondTheCycleIsNotInserted) {
  TestGas gas(1, ContainerCube, BoundaryPeriodic);
  const double h = gas.h();
  gas.set(1, h, 0, 0, 512, 0, 0);
  gas.cycleInterval = std::nextafter(2 * h / 512, 0.0);
  gas.respond(1, 0, WallX);
  EXPECT_EQ(gas.events.count, 1);
}

TEST(PeriodicCrossing, SphereCrossingMovesToTheOppositePoint) {
  TestGas gas(1, ContainerSphere, BoundaryPeriodic);
  const double h = gas.h();
  const double s = 1 / std::sqrt(3.0);
  const double x = h * s, y = -h * s, z = h * s;
  gas.set(1, x, y, z, 300, -100, 40);
  gas.cycleInterval = 1;
  gas.respond(1, 0, SphereWall);
  EXPECT_EQ(gas.molecules.x[1], -x);
  EXPECT_EQ(gas.molecules.y[1], -y);
  EXPECT_EQ(gas.molecules.z[1], -z);
  EXPECT_EQ(gas.molecules.vx[1], 300);
  EXPECT_EQ(gas.molecules.vy[1], -100);
  EXPECT_EQ(gas.molecules.vz[1], 40);
  EXPECT_EQ(gas.molecules.speedSquared[1], 300 * 300 + 100 * 100 + 40 * 40);
  // The unit normal at the crossing point is (s, -s, s), so the velocity (300, -100, 40) has the
  // normal component 440 / sqrt(3), about 254.
  EXPECT_NEAR(gas.measurements.wallImpulseSum, (300 + 100 + 40) * s, 1e-10);
  EXPECT_EQ(gas.measurements.wallHitCount, 1);
  // From the opposite point it runs inwards, across the sphere.
  ASSERT_EQ(gas.events.count, 2);
  EXPECT_EQ(eventAt(gas.events, 2).kind, SphereWall);
  // A molecule lying on the surface could be given its own starting point as a hit near time 0.
  // The real chord takes 2h * 254 / 101600, about h/200, well above this limit.
  EXPECT_GT(eventAt(gas.events, 2).time, h / 1000);
}

// m near the -x face, p near the +x face: p's image sits just left of m, so the
// line of centres points in -x and the x components are exchanged.
TEST(PeriodicPair, PartnerImageXRebuildsTheSeparationThroughTheFace) {
  TestGas gas(2, ContainerCube, BoundaryPeriodic);
  const double h = gas.h(), d = gas.d();
  // The image of 2 lies at x = h - 0.25d - 2h = -h - 0.25d, one diameter to the left of 1. Both
  // have the same y, so the y velocities take no part in the exchange.
  gas.set(1, -h + 0.75 * d, 0.25 * d, 0, -300, 40, 0);
  gas.set(2, h - 0.25 * d, 0.25 * d, 0, 200, -10, 0);
  gas.respond(1, 2, partnerImageX);
  EXPECT_NEAR(gas.molecules.vx[1], 200, 1e-10);
  EXPECT_NEAR(gas.molecules.vx[2], -300, 1e-10);
  EXPECT_NEAR(gas.molecules.vy[1], 40, 1e-10);
  EXPECT_NEAR(gas.molecules.vy[2], -10, 1e-10);
  // The virial term is the diameter times the closing speed along the line of centres, 300 + 200 =
  // 500.
  EXPECT_NEAR(gas.measurements.collisionVirialSum, d * 500, 1e-9 * d);
  // Positions are not touched by a pair collision.
  EXPECT_EQ(gas.molecules.x[2], h - 0.25 * d);
}

// The flags alone decide which coordinates are shifted: every combination of
// images of the two molecules on one axis gives the line of centres that the
// shifted coordinates describe.
TEST(PeriodicPair, EveryImageFlagShiftsItsOwnCoordinate) {
  struct Case {
    std::int16_t kind;
    int axis;
    double m, p;  // the axis coordinates of molecule and partner
  };
  TestGas probe(2, ContainerCube, BoundaryPeriodic);
  const double h = probe.h(), d = probe.d();
  // In each case the real centres are 2h - d apart, and d apart once the flagged molecule is
  // shifted. For moleculeImageY, m goes from -h + 0.25d to h + 0.25d, while p stays at h - 0.75d.
  const Case cases[] = {
      {partnerImageY, 1, -h + 0.75 * d, h - 0.25 * d},
      {partnerImageZ, 2, -h + 0.75 * d, h - 0.25 * d},
      {moleculeImageX, 0, h - 0.25 * d, -h + 0.75 * d},
      {moleculeImageY, 1, -h + 0.25 * d, h - 0.75 * d},
      {moleculeImageZ, 2, h - 0.25 * d, -h + 0.75 * d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestGas gas(2, ContainerCube, BoundaryPeriodic);
    double rm[3] = {0, 0, 0}, rp[3] = {0, 0, 0}, vm[3] = {0, 0, 0};
    rm[c.axis] = c.m;
    rp[c.axis] = c.p;
    // Move m towards where the shifted p lies.
    const double edge = 2 * h;
    // The shift leads past the opposite face: copysign takes 2h off a positive coordinate and adds
    // 2h to a negative one.
    const double pShifted = (c.kind & (partnerImageX | partnerImageY | partnerImageZ))
                                ? c.p - std::copysign(edge, c.p)
                                : c.p;
    const double mShifted = (c.kind & (moleculeImageX | moleculeImageY | moleculeImageZ))
                                ? c.m - std::copysign(edge, c.m)
                                : c.m;
    const double direction = pShifted > mShifted ? 1 : -1;
    vm[c.axis] = 300 * direction;
    gas.set(1, rm[0], rm[1], rm[2], vm[0], vm[1], vm[2]);
    gas.set(2, rp[0], rp[1], rp[2], 0, 0, 0);
    gas.respond(1, 2, c.kind);
    const double* v1[3] = {&gas.molecules.vx[1], &gas.molecules.vy[1], &gas.molecules.vz[1]};
    const double* v2[3] = {&gas.molecules.vx[2], &gas.molecules.vy[2], &gas.molecules.vz[2]};
    EXPECT_NEAR(*v1[c.axis], 0, 1e-9);
    EXPECT_NEAR(*v2[c.axis], 300 * direction, 1e-9);
    // The shifted centres are d apart, so this expects 300d; the unshifted coordinates would give
    // (2h - d) * 300.
    EXPECT_NEAR(gas.measurements.collisionVirialSum, std::fabs(pShifted - mShifted) * 300,
                1e-9 * d);
  }
}

// The centres are separated along y while the velocities run along x, so nothing is exchanged
// along the line of centres and the virial gains 0. The contact still counts as a collision.
TEST(PeriodicPair, GrazingContactKeepsVelocitiesButCounts) {
  TestGas gas(2, ContainerCube, BoundaryPeriodic);
  const double d = gas.d();
  gas.set(1, 0, 0, 0, 256, 0, 0);
  gas.set(2, 0, d, 0, -256, 0, 0);
  gas.respond(1, 2, PairCollision);
  EXPECT_EQ(gas.molecules.vx[1], 256);
  EXPECT_EQ(gas.molecules.vx[2], -256);
  EXPECT_EQ(gas.molecules.vy[1], 0);
  EXPECT_EQ(gas.measurements.collisionVirialSum, 0);
  EXPECT_EQ(gas.measurements.pairCollisionCount, 1);
}

TEST(PeriodicPair, ConservesMomentumAndEnergyAndRepredictsBoth) {
  TestGas gas(3, ContainerCube, BoundaryPeriodic);
  const double h = gas.h(), d = gas.d();
  const double b = 0.6;  // glancing offset along y
  gas.set(1, -h + 0.25 * d, 0, 0, -330, 70, 20);
  // Shifted by -2h, molecule 2 lies 0.8d to the left of molecule 1 and 0.6d above it in y. As 0.64
  // + 0.36 = 1, the pair is exactly in contact.
  gas.set(2, h - std::sqrt(1 - b * b) * d + 0.25 * d, b * d, 0, 120, -40, -15);
  gas.set(3, 0, 0, 0, 0, 0, 0);
  gas.cycleInterval = 1e-9;
  const double energy = gas.molecules.speedSquared[1] + gas.molecules.speedSquared[2];
  gas.respond(1, 2, partnerImageX);
  const MoleculeSet& s = gas.molecules;
  EXPECT_NEAR(s.vx[1] + s.vx[2], -210, 1e-10);
  EXPECT_NEAR(s.vy[1] + s.vy[2], 30, 1e-10);
  EXPECT_NEAR(s.vz[1] + s.vz[2], 5, 1e-10);
  EXPECT_NEAR(s.speedSquared[1] + s.speedSquared[2], energy, 1e-8);
  // This equality is exact, unlike the energy check, because the stored value must be computed
  // anew from the new velocity.
  EXPECT_EQ(s.speedSquared[2], s.vx[2] * s.vx[2] + s.vy[2] * s.vy[2] + s.vz[2] * s.vz[2]);
  bool wallsOfBoth[3] = {false, false, false};
  for (const CollisionEvent& e : gas.eventVector()) {
    // The processed collision of 1 with 2 is itself in the list at time 0 and would fail the check
    // below.
    if (e.time == 0) continue;
    if (e.partner == 0) wallsOfBoth[e.molecule] = true;
    EXPECT_FALSE(e.partner != 0 && e.molecule != 3 && e.partner != 3)
        << "the pair must not meet again at once";
  }
  EXPECT_TRUE(wallsOfBoth[1]);
  EXPECT_TRUE(wallsOfBoth[2]);
}

}  // namespace
}  // namespace quendra
