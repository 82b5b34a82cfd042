// The density profile against what equilibrium says of it: flat in a thin
// gas, layered against the walls of a dense one, and at the wall the contact
// theorem, P = k T n(contact), against the pressure the walls receive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "model/density_profile.h"
#include "model/statistics.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

using fast::Boundary;
using fast::FastGasConfig;
using fast::FastGasResult;

FastGasResult walledRun(long molecules, double packingFraction, double collisions, int seed) {
  FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = molecules;
  config.packingFraction = packingFraction;
  config.boundary = Boundary::Reflecting;
  config.start = fast::StartArrangement::Lattice;
  config.seed = static_cast<std::uint16_t>(seed);
  config.runCollisionsPerMolecule = collisions;
  config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
  config.densityProfile = true;
  return fast::runFastGas(config);
}

// The combined standard error of a difference.
double combined(double a, double b) {
  return std::sqrt(a * a + b * b);
}

// Nearly an ideal gas: every bin holds the mean density within its error
// bars, the error bars are as wide as the spread they stand for, and the
// contact value is the walls' pressure (Z = 1.04 at this density; the wall
// layer's 4 % at contact is within the bins' error bars).
TEST(DensityProfilePhysics, ThinGasIsFlatWithinItsErrorBars) {
  const FastGasResult r = walledRun(scaled(2000, 1000), 0.01, scaled(400, 100), 5);
  ASSERT_TRUE(r.ok) << r.message;
  const ProfileReading p = readProfile(r.profile);
  ASSERT_GE(p.blocks, kProfileBlocks / 2);
  double chiSquare = 0;
  int bins = 0;
  // The outer half of the distances, where the shells are large enough to be
  // counted many times over; the middle density covers the rest.
  for (const ProfileBin& bin : p.bins) {
    if (bin.to > r.profile.largest / 2) break;
    ASSERT_GT(bin.error, 0) << "bin from " << bin.from;
    const double deviation = (bin.density - p.meanDensity) / bin.error;
    EXPECT_LT(std::fabs(deviation), 5) << "bin from " << bin.from;
    chiSquare += deviation * deviation;
    ++bins;
  }
  EXPECT_NEAR(chiSquare / bins, 1.0, 0.35) << bins << " bins";
  EXPECT_NEAR(p.middleDensity.mean, p.meanDensity, 4 * p.middleDensity.standardError);
  const double wallZ = r.wallPressure.value / r.theory.idealPressure;
  const double wallZError = r.wallPressure.error / r.theory.idealPressure;
  EXPECT_NEAR(p.contactZ.mean, wallZ, 3 * combined(p.contactZ.standardError, wallZError))
      << "contact " << p.contactZ.mean << " +- " << p.contactZ.standardError << ", wall "
      << wallZ << " +- " << wallZError;
}

// A dense gas layers against the walls: the density is highest at contact,
// falls under the mean within a diameter and peaks again about one diameter
// out. The contact density gives the wall pressure within the error bars.
TEST(DensityProfilePhysics, DenseWalledGasPeaksAtContactAndKeepsTheContactTheorem) {
  struct Case {
    long molecules, shortened;
    double packingFraction;
    int seed;
  };
  const Case cases[] = {{4000, 2000, 0.3, 2}, {4000, 2000, 0.4, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("packing fraction " + std::to_string(c.packingFraction));
    const FastGasResult r = walledRun(scaled(c.molecules, c.shortened), c.packingFraction,
                                      scaled(400, 100), c.seed);
    ASSERT_TRUE(r.ok) << r.message;
    const ProfileReading p = readProfile(r.profile);
    const double mean = p.meanDensity;
    double lowest = 1e300, lowestAt = 0, second = 0, secondAt = 0;
    for (const ProfileBin& bin : p.bins) {
      if (bin.centre < 0.9 && bin.density < lowest) {
        lowest = bin.density;
        lowestAt = bin.centre;
      }
      if (bin.centre > 0.9 && bin.centre < 1.5 && bin.density > second) {
        second = bin.density;
        secondAt = bin.centre;
      }
    }
    EXPECT_GT(p.bins.front().density, 2 * mean);
    EXPECT_GT(p.contactDensity.mean, p.bins.front().density) << "steepest at contact";
    EXPECT_LT(lowest, 0.8 * mean);
    EXPECT_GT(lowestAt, 0.3);
    EXPECT_GT(second, 1.05 * p.middleDensity.mean) << "the second layer";
    EXPECT_GT(secondAt, 1.0);
    EXPECT_LT(secondAt, 1.3);
    EXPECT_LT(p.middleDensity.mean, mean) << "the layers draw on the middle";

    const double wallZ = r.wallPressure.value / r.theory.idealPressure;
    const double wallZError = r.wallPressure.error / r.theory.idealPressure;
  EXPECT_NEAR(p.contactZ.mean, wallZ, 3 * combined(p.contactZ.standardError, wallZError))
        << "contact " << p.contactZ.mean << " +- " << p.contactZ.standardError << ", wall "
        << wallZ << " +- " << wallZError;
    if (!kShortRuns) {
      EXPECT_LT(p.contactZ.standardError, 0.02 * wallZ) << "the test has the power to tell";
    }
  }
}

// The exact simulator's sphere: the contact theorem holds on a curved wall
// too, for the pressure on the surface the centres reach.
TEST(DensityProfilePhysics, ExactSphereKeepsTheContactTheorem) {
  Gas gas;
  gas.molecules = 300;
  gas.packingFraction = 0.2;
  gas.container = 2;
  gas.placement = 2;
  gas.seed = 11;
  auto state = startGas(gas);
  ASSERT_TRUE(state);
  const PhysicalModel& model = state->model;
  const double d = model.diameter;
  DensityProfile profile = makeDensityProfile(ProfileBox::WalledSphere, model.halfSize / d,
                                              gas.molecules);
  // Settle, then count the wall's impulse block by block beside the profile.
  const int settle = 200, blocks = 20, perBlock = static_cast<int>(scaled(2000, 100));
  HostServices host;
  for (int k = 0; k < settle; ++k) runCycle(*state, host);
  std::vector<double> wallZ;
  double impulse = state->measurements.wallImpulseSum, time = state->measurements.simulatedTime;
  const double impulseStart = impulse, timeStart = time;
  for (int b = 0; b < blocks; ++b) {
    for (int k = 0; k < perBlock; ++k) {
      runCycle(*state, host);
      for (int i = 1; i <= gas.molecules; ++i) {
        addCentre(profile, state->molecules.x[i] / d, state->molecules.y[i] / d,
                  state->molecules.z[i] / d);
      }
      endSample(profile);
    }
    const Measurements& m = state->measurements;
    wallZ.push_back((m.wallImpulseSum - impulse) * model.pressureFactor /
                    (m.simulatedTime - time) / model.idealPressure);
    impulse = m.wallImpulseSum;
    time = m.simulatedTime;
  }
  const double measuredZ = (impulse - impulseStart) * model.pressureFactor / (time - timeStart) /
                           model.idealPressure;
  const double measuredError = meanAndStandardError(wallZ).standardError;
  const ProfileReading p = readProfile(profile);
  EXPECT_GT(p.bins.front().density, 1.3 * p.meanDensity);
  EXPECT_NEAR(p.contactZ.mean, measuredZ, 3 * combined(p.contactZ.standardError, measuredError))
      << "contact " << p.contactZ.mean << " +- " << p.contactZ.standardError << ", wall "
      << measuredZ << " +- " << measuredError;
}

}  // namespace
}  // namespace quendra::validation
