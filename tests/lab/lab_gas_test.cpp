// The lab engine: set-up faults, the single collisions against their exact
// rules, and whole gases that keep energy, momentum and distance.
#include "lab/lab_gas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quendra::lab {
namespace {

constexpr double kD = 3.4e-10;
constexpr double kM = 6.634e-26;

// The edge is 20 diameters, so the tests can state positions and areas as small multiples of kD;
// fields not set here keep their defaults.
LabSetup smallBox(int molecules, LabBoundary boundary = LabBoundary::Walls) {
  LabSetup s;
  s.boundary = boundary;
  s.molecules = {molecules, 0};
  s.edge = 20 * kD;
  return s;
}

// A box of two empty slots for set pieces.
LabGas emptyPair(double mass2 = kM, double diameter2 = kD) {
  // Starting with no molecules works only because a capacity is given: without one, a set-up of
  // zero molecules is refused.
  LabSetup s = smallBox(0);
  s.capacity = 2;
  s.speciesCount = 2;
  s.species[1] = {diameter2, mass2};
  LabGas g;
  // ASSERT_EQ returns without a value and so cannot be used in a function that returns a gas.
  EXPECT_EQ(setUpLab(g, s), "");
  return g;
}

// The momentum the gas holds is what it started with and what faces, pump,
// hole and actions gave it, to rounding.
void expectMomentumBooked(const LabGas& g) {
  const Vec3 p = momentum(g), e = expectedMomentum(g);
  // The total momentum can be close to zero, so the tolerance is scaled by sqrt(2mE), the momentum
  // of one molecule holding all the energy, times the capacity. The larger of the two energies is
  // taken because a gas may start empty or end nearly so.
  const double scale =
      std::sqrt(2 * kM * std::max(g.startEnergy, kineticEnergy(g))) * g.setup.capacity;
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], e[a], 1e-12 * scale) << "axis " << a;
}

TEST(LabSetUp, RefusesBadSetUpsNamingTheField) {
  struct Case {
    const char* field;
    void (*change)(LabSetup&);
  };
  // Each change spoils one field of a set-up that is otherwise accepted. For instance, 100000
  // spheres of about 0.52 d^3 need some 52000 d^3, and the box has 8000 d^3.
  const Case cases[] = {
      {"species", [](LabSetup& s) { s.speciesCount = 3; }},
      {"diameter", [](LabSetup& s) { s.species[0].diameter = -1; }},
      {"mass", [](LabSetup& s) { s.species[0].mass = std::nan(""); }},
      {"molecules",
       [](LabSetup& s) {
         s.molecules = {0, 0};
       }},
      {"molecules",
       [](LabSetup& s) {
         s.molecules = {100000, 0};
       }},
      {"capacity", [](LabSetup& s) { s.capacity = 10; }},
      {"edge", [](LabSetup& s) { s.edge = kD; }},
      {"maximum edge", [](LabSetup& s) { s.maxEdge = s.edge / 2; }},
      {"maximum edge",
       [](LabSetup& s) {
         s.boundary = LabBoundary::Periodic;
         s.maxEdge = 2 * s.edge;
       }},
      {"temperature", [](LabSetup& s) { s.temperature = 0; }},
      {"window", [](LabSetup& s) { s.windowFrames = 0; }},
  };
  for (const Case& c : cases) {
    LabSetup s = smallBox(100);
    c.change(s);
    const std::string fault = validateLabSetup(s);
    // rfind from position 0 matches only at the start, so the message has to begin with the
    // field's name.
    EXPECT_EQ(fault.rfind(c.field, 0), 0u) << c.field << ": " << fault;
    LabGas g;
    // Setting up reports the same fault as validating, word for word.
    EXPECT_EQ(setUpLab(g, s), fault);
  }
  EXPECT_EQ(validateLabSetup(smallBox(100)), "");
}

TEST(LabCollisions, UnequalSpheresExchangeTheExactImpulse) {
  // Head-on along x: the one-dimensional elastic result.
  const double m1 = kM, m2 = 3 * kM, d2 = 2 * kD;
  LabGas g = emptyPair(m2, d2);
  const double c = 10 * kD;
  ASSERT_EQ(placeMolecule(g, 0, 0, {c - 2 * kD, c, c}, {400, 0, 0}), "");
  ASSERT_EQ(placeMolecule(g, 1, 1, {c + 2 * kD, c, c}, {-100, 0, 0}), "");
  advanceLab(g, 5e-12);  // contact at 1.5 d apart after (4 - 1.5) d / 500 m/s = 1.7 ps
  ASSERT_EQ(g.collisions, 1u);
  // With masses 1 and 3 this is (-2 * 400 - 6 * 100) / 4 = -350 m/s, and v2 is (-200 + 800) / 4 =
  // 150 m/s. Neither molecule reaches a wall in the 5 ps, which would turn its velocity round.
  const double v1 = ((m1 - m2) * 400 + 2 * m2 * -100) / (m1 + m2);
  const double v2 = ((m2 - m1) * -100 + 2 * m1 * 400) / (m1 + m2);
  EXPECT_NEAR(g.velocity[0].x, v1, 1e-9);
  EXPECT_NEAR(g.velocity[1].x, v2, 1e-9);
  // The box was set up empty, so the energy of the placed molecules is booked under actionEnergy.
  EXPECT_NEAR(kineticEnergy(g), g.startEnergy + g.actionEnergy, 1e-12 * kineticEnergy(g));
}

TEST(LabCollisions, GlancingCollisionKeepsTangentialVelocity) {
  LabGas g = emptyPair(2 * kM);
  const double c = 10 * kD;
  // Offset by half a contact distance in y: the line of centres at 30 degrees.
  ASSERT_EQ(placeMolecule(g, 0, 0, {c - 3 * kD, c, c}, {500, 0, 0}), "");
  ASSERT_EQ(placeMolecule(g, 1, 1, {c, c + 0.5 * kD, c}, {0, 0, 0}), "");
  const Vec3 p0 = momentum(g);
  // Contact comes after (3 - 0.866) d / 500 m/s, about 1.5 ps, and the rest of the 10 ps is too
  // short for either molecule to reach a wall.
  advanceLab(g, 1e-11);
  ASSERT_EQ(g.collisions, 1u);
  const Vec3 p1 = momentum(g);
  EXPECT_NEAR(p1.x, p0.x, 1e-12 * std::fabs(p0.x));
  // The y momentum starts at zero, so its tolerance is taken from the x momentum.
  EXPECT_NEAR(p1.y, p0.y, 1e-12 * std::fabs(p0.x));
  // Along the tangent (perpendicular to the line of centres) nothing changes.
  const double tx = 0.5, ty = -std::sqrt(3.0) / 2;
  // The offset of d/2 at a contact distance of d gives sin = 0.5, hence the normal (0.866, 0.5)
  // and the tangent (0.5, -0.866). The first molecule keeps 250 m/s along it and the second keeps
  // none.
  EXPECT_NEAR(g.velocity[0].x * tx + g.velocity[0].y * ty, 500 * tx, 1e-9);
  EXPECT_NEAR(g.velocity[1].x * tx + g.velocity[1].y * ty, 0, 1e-9);
}

TEST(LabWalls, MovingWallReflectsInItsOwnFrame) {
  LabSetup s = smallBox(0);
  s.capacity = 1;
  s.maxEdge = 30 * kD;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  const double c = 10 * kD;
  ASSERT_EQ(placeMolecule(g, 0, 0, {c, c, c}, {300, 50, 0}), "");
  const double u = -40;  // moving in
  ASSERT_EQ(setPiston(g, u, 0), "");
  const double start = g.now;
  // It meets the piston after (20 d - c - d/2) / (300 + 40).
  const double meet = (20 * kD - c - 0.5 * kD) / (300 - u);
  // Half as long again as the way to the piston: enough for one hit, too short to reach the
  // opposite wall.
  advanceLab(g, meet * 1.5);
  // In the wall's frame the normal velocity is v - u and changes sign, which gives 2u - v = -80 -
  // 300 = -380 m/s. The tangential 50 m/s stays.
  EXPECT_NEAR(g.velocity[0].x, 2 * u - 300, 1e-9);
  EXPECT_NEAR(g.velocity[0].y, 50, 1e-12);
  // Only the x edge changes; the other two remain 20 d, hence the 400 d^2.
  EXPECT_NEAR(volume(g), (20 * kD + u * (g.now - start)) * 400 * kD * kD, 1e-6 * volume(g));
  // The energy the piston gave is booked.
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-12 * kineticEnergy(g));
  expectMomentumBooked(g);
  // The gain is half the mass times 380^2 - 300^2 = 54400 m^2/s^2, about 1.8e-21 J.
  EXPECT_NEAR(g.faceEnergy[XHigh], 0.5 * kM * ((2 * u - 300) * (2 * u - 300) - 300.0 * 300), 1e-30);
}

TEST(LabWalls, PistonStopsAtItsLimit) {
  LabSetup s = smallBox(8);
  s.maxEdge = 30 * kD;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_EQ(setPiston(g, 200, 25 * kD), "");
  // The 5 d to the limit take 8.5 ps of this nanosecond, so the piston has to stop by itself and
  // stand still for the rest.
  advanceLab(g, 1e-9);
  EXPECT_EQ(g.pistonSpeed, 0);
  EXPECT_DOUBLE_EQ(g.high.x, 25 * kD);
  EXPECT_NE(setPiston(g, 200, 40 * kD), "");  // the box was set up for 30 d at most
  // At 200 m/s the piston could travel 588 d in the nanosecond, far more than the 25 d there are,
  // so the run is bound to test the stop.
  ASSERT_EQ(setPiston(g, -200, 0), "");
  advanceLab(g, 1e-9);
  EXPECT_EQ(g.pistonSpeed, 0);  // stopped before crushing the gas
  EXPECT_GT(smallestGap(g), -1e-9 * kD);
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-12 * kineticEnergy(g));
}

struct GasCase {
  const char* name;
  LabBoundary boundary;
  int species;
  int molecules;
  double edgeDiameters;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const GasCase& c, std::ostream* os) {
  *os << c.name;
}

class LabGasRun : public ::testing::TestWithParam<GasCase> {};

TEST_P(LabGasRun, KeepsEnergyMomentumAndDistance) {
  const GasCase& c = GetParam();
  LabSetup s = smallBox(c.molecules, c.boundary);
  s.edge = c.edgeDiameters * kD;
  if (c.species == 2) {
    s.speciesCount = 2;
    // Taking the second count as the remainder keeps the total right for an odd number too.
    s.molecules = {c.molecules / 2, c.molecules - c.molecules / 2};
    s.species[1] = {1.5 * kD, 4 * kM};
  }
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  const double e0 = kineticEnergy(g);
  const Vec3 p0 = momentum(g);
  for (int f = 0; f < 100; ++f) advanceLab(g, 2e-12);
  // The conservation checks mean something only after many collisions, so at least this many are
  // demanded in the 200 ps.
  EXPECT_GT(g.collisions, 20u * c.molecules);
  EXPECT_NEAR(kineticEnergy(g), e0, 1e-12 * e0);
  // Walls exchange momentum with the gas, so only the periodic box keeps it.
  if (c.boundary == LabBoundary::Periodic) {
    const double scale = std::sqrt(2 * e0 * kM);
    EXPECT_NEAR(momentum(g).x, p0.x, 1e-12 * scale);
    EXPECT_NEAR(momentum(g).y, p0.y, 1e-12 * scale);
    EXPECT_NEAR(momentum(g).z, p0.z, 1e-12 * scale);
    EXPECT_EQ(g.wallHits, 0u);
  } else {
    EXPECT_GT(g.wallHits, 0u);
  }
  // Contacts are computed in floating point, so an overlap of a billionth of a diameter passes as
  // rounding.
  EXPECT_GT(smallestGap(g), -1e-9 * kD);
  EXPECT_EQ(moleculeCount(g), c.molecules);
  int scheduled = 0;  // every molecule, and none but them, has its event in the calendar
  // The comparison adds one for each slot whose key is below the bound, so an empty slot with an
  // event left over would push the sum above the molecule count.
  for (int i = 0; i < g.setup.capacity; ++i)
    scheduled += kit::calendarKey(g.calendar, i) < kInfinity * 2;
  EXPECT_EQ(scheduled, c.molecules);
}

INSTANTIATE_TEST_SUITE_P(
    Gases, LabGasRun,
    ::testing::Values(GasCase{"walls", LabBoundary::Walls, 1, 400, 12},
                      GasCase{"periodic", LabBoundary::Periodic, 1, 400, 12},
                      GasCase{"walls_mixture", LabBoundary::Walls, 2, 300, 14},
                      GasCase{"periodic_mixture", LabBoundary::Periodic, 2, 300, 14},
                      GasCase{"few_in_a_small_box", LabBoundary::Walls, 3, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabMolecules, HoleEmptiesTheBoxAndBooksWhatLeft) {
  LabSetup s = smallBox(200);
  s.speciesCount = 2;
  s.molecules = {100, 100};
  s.species[1] = {kD, 4 * kM};
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_EQ(setHole(g, XLow, 100 * kD * kD), "");
  // The species are compared while about half the molecules remain; once the box is empty both
  // counts would be 100 and show nothing. Four times the mass means half the mean speed at the
  // same temperature.
  for (int f = 0; f < 400 && moleculeCount(g) > 100; ++f) advanceLab(g, 1e-12);
  EXPECT_GT(g.effused[0], g.effused[1]);  // the light ones leave faster
  for (int f = 0; f < 400 && moleculeCount(g) > 0; ++f) advanceLab(g, 1e-11);
  // A few slow molecules, or ones that keep missing the hole, may still be inside, so an empty box
  // is not demanded.
  EXPECT_LT(moleculeCount(g), 20);
  EXPECT_EQ(g.effused[0] + g.effused[1] + moleculeCount(g), 200u);
  // Hardly any energy is left in the gas, so the tolerance is relative to what it started with.
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-12 * g.startEnergy);
  expectMomentumBooked(g);
  // The face measures 6.8 nm by 6.8 nm, about 4.6e-17 m^2.
  EXPECT_NE(setHole(g, XLow, 1e-12), "");  // larger than the face
}

TEST(LabMolecules, PumpFillsFreeSlotsWithoutOverlapAndStopsWhenFull) {
  LabSetup s = smallBox(10);
  s.capacity = 60;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  // At 1e13 per second the 100 ps below would bring about 1000 molecules, while only 50 slots are
  // free, so the capacity is what ends the pumping.
  ASSERT_EQ(setPump(g, YLow, 1e13, 0, 500), "");
  for (int f = 0; f < 100; ++f) advanceLab(g, 1e-12);
  EXPECT_EQ(moleculeCount(g), 60);
  EXPECT_EQ(g.pumped[0], 50u);
  EXPECT_GT(smallestGap(g), -1e-9 * kD);
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-12 * kineticEnergy(g));
  expectMomentumBooked(g);
  EXPECT_NE(setPump(g, YLow, 1, 1, 500), "");  // no second species
  EXPECT_NE(setPump(g, 7, 1, 0, 500), "");
}

TEST(LabActions, ResizeScalesADiluteGasAndRefusesADenseOne) {
  LabGas g;
  LabSetup s = smallBox(100);
  s.maxEdge = 40 * kD;
  ASSERT_EQ(setUpLab(g, s), "");
  const double v0 = volume(g);
  ASSERT_EQ(resizeBox(g, 2 * v0), "");
  // Twice the volume is an edge of about 25 d, within the 40 d set up; a hundredfold volume would
  // need about 93 d.
  EXPECT_NEAR(volume(g), 2 * v0, 1e-9 * v0);
  advanceLab(g, 1e-11);
  EXPECT_GT(smallestGap(g), -1e-9 * kD);
  EXPECT_NE(resizeBox(g, 100 * v0), "");  // beyond the room set up

  LabGas dense;
  LabSetup d = smallBox(1000);
  d.edge = 11 * kD;
  ASSERT_EQ(setUpLab(dense, d), "");
  const Vec3 before = dense.position[5];
  // The spheres fill 39 % of the box. Half the volume would mean 79 %, above the 74 % of the
  // densest packing, so no arrangement could fit.
  EXPECT_NE(resizeBox(dense, 0.5 * volume(dense)), "");
  // A refused resize must leave the gas untouched, hence the exact comparison.
  EXPECT_EQ(dense.position[5].x, before.x);
  EXPECT_NEAR(volume(dense), std::pow(11 * kD, 3), 1e-9 * volume(dense));
}

TEST(LabActions, RescaleSetsTheTemperatureAndIsBooked) {
  LabGas g;
  ASSERT_EQ(setUpLab(g, smallBox(100)), "");
  ASSERT_EQ(rescaleTemperature(g, 900), "");
  EXPECT_NEAR(temperatureOf(g), 900, 1e-9);
  advanceLab(g, 1e-11);
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-12 * kineticEnergy(g));
  EXPECT_NE(rescaleTemperature(g, -1), "");
  LabGas still = emptyPair();
  ASSERT_EQ(placeMolecule(still, 0, 0, {5 * kD, 5 * kD, 5 * kD}, {}), "");
  // A molecule at rest has no speed that a factor could bring to 300 K.
  EXPECT_NE(rescaleTemperature(still, 300), "");
}

TEST(LabActions, PeriodicBoxRefusesWallActions) {
  LabGas g;
  ASSERT_EQ(setUpLab(g, smallBox(50, LabBoundary::Periodic)), "");
  EXPECT_NE(setWall(g, XLow, true, 300), "");
  EXPECT_NE(setPiston(g, -10, 0), "");
  // One square nanometre would fit easily on the 46 nm^2 face, so it is not the size that is
  // refused.
  EXPECT_NE(setHole(g, XLow, 1e-18), "");
  EXPECT_NE(setPump(g, XLow, 1, 0, 300), "");
}

TEST(LabMeasurements, WindowAndSinceChangeAverages) {
  LabSetup s = smallBox(300);
  s.windowFrames = 4;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  for (int f = 0; f < 10; ++f) advanceLab(g, 5e-12);
  // Ten frames were run, but the window keeps only the last four, while the average since the last
  // change takes in all ten.
  EXPECT_EQ(windowed(g, QTemperature).frames, 4);
  EXPECT_EQ(sinceChange(g, QTemperature).frames, 10);
  // No thermal wall: the temperature is the set one in every frame.
  EXPECT_NEAR(windowed(g, QTemperature).value, 300, 1e-9);
  EXPECT_NEAR(sinceChange(g, QMolecules).value, 300, 0);
  EXPECT_GT(sinceChange(g, QPressure).value, 0);
  EXPECT_GT(sinceChange(g, QPressure).error, 0);
  markChange(g);
  // markChange restarts only the since-change average. The window goes on across it, which the
  // histogram's four frames below confirm.
  EXPECT_EQ(sinceChange(g, QTemperature).frames, 0);
  advanceLab(g, 5e-12);
  EXPECT_EQ(sinceChange(g, QTemperature).frames, 1);
  std::vector<double> histogram;
  speedHistogram(g, 0, false, histogram);
  double total = 0;
  for (double h : histogram) total += h;
  // Each of the window's four frames contributes all 300 molecules.
  EXPECT_EQ(total, 4 * 300);
  std::vector<double> density, temperature;
  profiles(g, false, density, temperature);
  double n = 0;
  // A bin's density times its share of the volume is its mean number of molecules.
  for (double x : density) n += x * volume(g) / s.profileBins;
  EXPECT_NEAR(n, 300, 1e-9);
}

TEST(LabTrails, TaggedMoleculeKeepsItsCorners) {
  LabSetup s = smallBox(100);
  s.maxTrails = 1;
  s.trailPoints = 8;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_TRUE(tagMolecule(g, 3));
  EXPECT_FALSE(tagMolecule(g, 500));
  for (int f = 0; f < 50; ++f) advanceLab(g, 2e-12);
  // The trail holds eight points at most, and older corners give way to newer ones, with index 0
  // the oldest. This is an ASSERT because the loop below reads all eight.
  ASSERT_EQ(g.trails[0].count, 8);
  // Each corner is where the molecule was; the newest is on its present line.
  for (int i = 1; i < 8; ++i) EXPECT_LT(trailPoint(g, 0, i - 1).time, trailPoint(g, 0, i).time);
  const TrailPoint last = trailPoint(g, 0, 7);
  for (int a = 0; a < 3; ++a) {
    // Between events a molecule flies straight, so its newest corner plus velocity times the time
    // since must give its present position.
    EXPECT_NEAR(last.position[a] + g.velocity[3][a] * (g.now - last.time), g.position[3][a],
                1e-6 * kD);
  }
}

}  // namespace
}  // namespace quendra::lab
