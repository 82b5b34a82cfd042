/*
 * Checks the numbers a simulation run derives from its parameters. makePhysicalModel turns the
 * inputs into SI units, box sizes and kinetic-theory values, which are compared with textbook
 * forms worked out here. deriveStepping then completes the same model from the parameters and the
 * molecules' velocities, so it has to be called second. The stepping tests place the gas just
 * below, at and just above a reduced density of 0.01, where the rule for the step distance
 * changes.
 */
#include "model/physical_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quendra {
namespace {

constexpr double kPi = 3.141592653589793;
// The model must use this same value: a newer one, 1.380649e-23, differs by about one part in
// 100,000, far more than the 1e-12 allowed below.
constexpr double kBoltzmann = 1.380662e-23;

// Nitrogen-like molecules at 300 K in 1000 nm^3.
RunParameters gas(std::int16_t container, std::int16_t style = MoleculesAsDots) {
  // Fields not set here keep their defaults, and the tests rely on them: 100 molecules of 0.37 nm
  // at 300 K.
  RunParameters p = defaultRunParameters();
  p.velocityDistribution = VelocitiesEqualSpeeds;
  p.container = container;
  p.moleculeStyle = style;
  return p;
}

// The tolerance is a fraction of the expected value, so an expected zero would demand an exact
// match.
void expectRelativelyNear(double actual, double expected, double tolerance, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

TEST(PhysicalModel, ConvertsInputsToSiUnits) {
  const PhysicalModel model = makePhysicalModel(gas(ContainerCube));
  // The input 280 is in tenths of an atomic mass unit: 28.0 / 6.022045e26 kg.
  EXPECT_EQ(model.moleculeMass, 280.0 / 6.022045e27);
  EXPECT_NEAR(model.moleculeMass, 4.6496e-26, 0.00005e-26);
  expectRelativelyNear(model.diameter, 0.37e-9, 1e-15, "diameter");
  expectRelativelyNear(model.volume, 1e-24, 1e-15, "volume");
}

TEST(PhysicalModel, SizesCubeAndSphereOfTheSameVolume) {
  // From 4/3 pi r^3 = 1000 nm^3, r^3 = 750 / pi and r is about 6.20 nm.
  const double sphereRadius = std::cbrt(750.0 / kPi) * 1e-9;
  const struct {
    std::int16_t container;
    // Half the edge for the cube, 10 / 2 = 5 nm, but the full radius for the sphere.
    double halfSize;
    double wallArea;
  } cases[] = {
      {ContainerCube, 5e-9, 6e-16},
      {ContainerSphere, sphereRadius, 4 * kPi * sphereRadius * sphereRadius},
  };
  for (const auto& c : cases) {
    const PhysicalModel model = makePhysicalModel(gas(c.container));
    expectRelativelyNear(model.halfSize, c.halfSize, 1e-14, "halfSize");
    expectRelativelyNear(model.wallArea, c.wallArea, 1e-14, "wallArea");
    // A molecule bouncing off the wall hands over twice its normal momentum; 2m / A turns a sum of
    // normal speeds into momentum per unit area.
    expectRelativelyNear(model.pressureFactor, 2 * model.moleculeMass / c.wallArea, 1e-14,
                         "pressureFactor");
  }
}

TEST(PhysicalModel, TheoryValuesFollowKineticTheory) {
  for (const std::int16_t container : {ContainerCube, ContainerSphere}) {
    const PhysicalModel model = makePhysicalModel(gas(container));
    // The same results from the textbook forms: n kT, 3kT/m, <v> = sqrt(8kT/(pi m)),
    // wall flux n <v> / 4 per area, pair rate n^2 V sqrt(2) pi d^2 <v> / 2.
    const double n = 100 / 1e-24;
    const double kT = kBoltzmann * 300.0;
    const double m = 280.0 / 6.022045e27;
    const double d = 0.37e-9;
    const double mean = std::sqrt(8 * kT / (kPi * m));
    // 100 molecules * 1.380662e-23 * 300 / 1e-24 m^3 = 414198.6 Pa.
    expectRelativelyNear(model.idealPressure, 414198.6, 1e-12, "idealPressure");
    expectRelativelyNear(model.meanSquareSpeed, 3 * kT / m, 1e-12, "meanSquareSpeed");
    // Looser than its neighbours because the expected value is written with five digits only.
    expectRelativelyNear(model.rmsSpeed, 516.96, 1e-4, "rmsSpeed");
    expectRelativelyNear(model.meanSpeed, mean, 1e-12, "meanSpeed");
    expectRelativelyNear(model.meanSpeed / model.rmsSpeed, std::sqrt(8 / (3 * kPi)), 1e-12,
                         "mean over rms");
    // The one value here that differs between the containers: volume and density are equal, the
    // wall area is not.
    expectRelativelyNear(model.wallCollisionRate, n * mean / 4 * model.wallArea, 1e-12,
                         "wallCollisionRate");
    expectRelativelyNear(model.pairCollisionRate,
                         n * n * 1e-24 * std::sqrt(2.0) * kPi * d * d * mean / 2, 1e-12,
                         "pairCollisionRate");
  }
}

TEST(PhysicalModel, TheoryValuesDoNotDependOnCollisionsOrBoundary) {
  RunParameters other = gas(ContainerCube);
  other.pairCollisions = PairCollisionsOff;
  other.boundary = BoundaryPeriodic;
  const PhysicalModel a = makePhysicalModel(gas(ContainerCube));
  const PhysicalModel b = makePhysicalModel(other);
  EXPECT_EQ(a.idealPressure, b.idealPressure);
  EXPECT_EQ(a.meanSpeed, b.meanSpeed);
  EXPECT_EQ(a.rmsSpeed, b.rmsSpeed);
  EXPECT_EQ(a.pairCollisionRate, b.pairCollisionRate);
  EXPECT_EQ(a.wallCollisionRate, b.wallCollisionRate);
  // Without this, two rates of zero would pass as equal.
  EXPECT_GT(b.pairCollisionRate, 0);
}

// --- stepping ----------------------------------------------------------------

// A gas whose reduced density 2/3 pi d^3 N / V is `factor` times 0.01.
RunParameters gasNearDensityLimit(std::int16_t count, double factor) {
  // Solves the density formula for the diameter, in nm since the volume is in nm^3. For 100
  // molecules and factor 1 that is the cube root of 30 / (200 pi), about 0.363 nm.
  RunParameters p = gas(ContainerCube);
  p.moleculeCount = count;
  p.diameter = std::cbrt(0.01 * factor * p.volume * 3 / (2 * kPi * count));
  return p;
}

struct SteppedGas {
  PhysicalModel model;
  double rateStep;  // the rate-limited step, whichever branch was taken
};

// Recomputes density, contact factor and rate-limited step apart from the model, so a test can
// tell which rule set the step. The velocities are all zero, as the step distance is checked
// against rates that come from theory.
SteppedGas stepped(const RunParameters& p) {
  SteppedGas s{makePhysicalModel(p), 0};
  const MoleculeSet molecules{};
  deriveStepping(p, molecules, s.model);
  const PhysicalModel& m = s.model;
  const double y = m.reducedDensity;
  const double contact = 1 + 0.625 * y + 0.28690001368522644 * y * y + 0.11 * y * y * y +
                         0.0386 * y * y * y * y + 0.0138 * y * y * y * y * y;
  expectRelativelyNear(m.reducedDensity,
                       2.0 / 3.0 * kPi * std::pow(m.diameter, 3) * p.moleculeCount / m.volume,
                       1e-12, "reducedDensity");
  expectRelativelyNear(m.contactFactor, contact, 1e-15, "contactFactor");
  // The distance covered at the rms speed in the time the gas takes for five collisions, wall and
  // pair together.
  s.rateStep = m.rmsSpeed * 5 / (m.wallCollisionRate * contact + m.pairCollisionRate);
  return s;
}

TEST(DeriveStepping, DiluteGasStepsAFifthOfTheHalfSize) {
  const SteppedGas s = stepped(gasNearDensityLimit(100, 0.999));
  ASSERT_LE(s.model.reducedDensity, 0.01);
  // Makes the result telling: the rates give about 0.3 nm against a cap of 1 nm, so a step equal
  // to the cap can only come from the dilute rule.
  ASSERT_LT(s.rateStep, s.model.halfSize * 0.2);  // the rates would have given a shorter step
  EXPECT_EQ(s.model.stepDistance, s.model.halfSize * 0.2);
}

TEST(DeriveStepping, DensityOfExactlyTheLimitIsStillDilute) {
  // Search the diameters around the limit for one whose density comes out at
  // exactly 0.01 in double arithmetic.
  RunParameters p = gasNearDensityLimit(100, 1.0);
  PhysicalModel model;
  bool found = false;
  double diameter = p.diameter;
  // Goes back 400 neighbouring doubles; the next loop climbs up to 800, covering both sides of the
  // computed diameter. Rounding in the density can make that diameter itself miss 0.01.
  for (int k = 0; k < 400; ++k) diameter = std::nextafter(diameter, 0.0);
  for (int k = 0; k < 800 && !found; ++k) {
    diameter = std::nextafter(diameter, 1.0);
    p.diameter = diameter;
    model = makePhysicalModel(p);
    deriveStepping(p, MoleculeSet{}, model);
    found = model.reducedDensity == 0.01;
  }
  // Fatal, since without a hit the step of the last diameter tried would say nothing about the
  // limit.
  ASSERT_TRUE(found);
  EXPECT_EQ(model.stepDistance, model.halfSize * 0.2);
}

TEST(DeriveStepping, DenserGasStepsByTheCollisionRates) {
  const SteppedGas s = stepped(gasNearDensityLimit(100, 1.001));
  ASSERT_GT(s.model.reducedDensity, 0.01);
  ASSERT_LT(s.rateStep, s.model.halfSize * 0.2);
  expectRelativelyNear(s.model.stepDistance, s.rateStep, 1e-14, "stepDistance");
}

TEST(DeriveStepping, RateStepIsCappedAtAFifthOfTheHalfSize) {
  // Two large molecules: dense by volume fraction, yet few events per second.
  const SteppedGas s = stepped(gasNearDensityLimit(2, 1.001));
  ASSERT_GT(s.model.reducedDensity, 0.01);
  // The rates give about 17 nm here and the cap is 1 nm, so the cap must win although the gas
  // counts as dense.
  ASSERT_GT(s.rateStep, s.model.halfSize * 0.2);
  EXPECT_EQ(s.model.stepDistance, s.model.halfSize * 0.2);
}

TEST(DeriveStepping, MaxComponentSpeedIsTheLargestOfTheThreeNComponents) {
  RunParameters p = gas(ContainerCube);
  p.moleculeCount = 3;
  PhysicalModel model = makePhysicalModel(p);
  MoleculeSet molecules{};
  // Index 0 is unused and molecule 4 is outside the gas: neither may count.
  molecules.vx[0] = 9000;
  molecules.vx[4] = -9000;
  // Row 0 is padding that keeps row numbers equal to molecule numbers. The largest value, 611.5,
  // is negative and in z, so a scan that ignores the sign or skips z would report 600.
  const double components[4][3] = {{0, 0, 0}, {120, -80, 15}, {-30, 44, -611.5}, {600, 0, -1}};
  for (int i = 1; i <= 3; ++i) {
    molecules.vx[i] = components[i][0];
    molecules.vy[i] = components[i][1];
    molecules.vz[i] = components[i][2];
  }
  deriveStepping(p, molecules, model);
  EXPECT_EQ(model.maxComponentSpeed, 611.5);

  // Moves the maximum to a y component of another molecule; the second call must replace the value
  // already stored in the model.
  molecules.vy[1] = -700.25;
  deriveStepping(p, molecules, model);
  EXPECT_EQ(model.maxComponentSpeed, 700.25);
}

}  // namespace
}  // namespace quendra
