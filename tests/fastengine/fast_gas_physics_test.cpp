// The measured gas against hard-sphere theory. Each run takes a few seconds:
// the suites are named Physics... so that a quick pass can filter them out.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "model/statistics.h"

namespace quendra::fast {
namespace {

struct DensityCase {
  const char* name;
  double packingFraction;
  double collisionsPerMolecule;  // enough for an error bar of about 0.06 % on Z
};

void PrintTo(const DensityCase& c, std::ostream* out) {
  *out << c.name;
}

FastGasConfig physicsRun(double packingFraction, double collisionsPerMolecule) {
  FastGasConfig config = defaultFastGasConfig();
  config.molecules = 4000;
  config.packingFraction = packingFraction;
  config.runCollisionsPerMolecule = collisionsPerMolecule;
  config.equilibrationCollisionsPerMolecule = 50;
  config.blocks = 20;
  return config;
}

class PhysicsPeriodicGas : public ::testing::TestWithParam<DensityCase> {};

TEST_P(PhysicsPeriodicGas, AgreesWithHardSphereTheory) {
  const DensityCase& c = GetParam();
  const FastGasResult r = runFastGas(physicsRun(c.packingFraction, c.collisionsPerMolecule));
  ASSERT_TRUE(r.ok) << r.message;
  const FastGasTheory& t = r.theory;

  // Pressure from the collision virial against the Kolafa-Labik-Malijevsky
  // equation: within three standard errors and within 0.2 %.
  const double z = r.compressibility.value;
  EXPECT_LT(std::fabs(z - t.kolafaZ), 3 * r.compressibility.error)
      << "Z " << z << " +- " << r.compressibility.error;
  EXPECT_LT(std::fabs(z / t.kolafaZ - 1), 0.002) << "Z " << z;

  // Collision rate. Z - 1 = 4 e g(contact) ties it to the equation of state,
  // and the Enskog rate takes g(contact) from the same one.
  const double rate = r.collisionRate.value;
  const double rateFromKolafa = t.idealCollisionRate * (t.kolafaZ - 1) / (4 * c.packingFraction);
  EXPECT_LT(std::fabs(rate - rateFromKolafa), 3 * r.collisionRate.error) << "rate " << rate;
  EXPECT_NEAR(t.enskogCollisionRate, rateFromKolafa, 1e-9 * rateFromKolafa);
  EXPECT_NEAR(r.collisionFrequency.value, 2 * rate / 4000, 1e-9 * rate);

  // The momentum carried through the faces plus the virial is the full
  // pressure of the fluid.
  EXPECT_LT(std::fabs(r.boundaryPressure.value - t.kolafaPressure), 3 * r.boundaryPressure.error)
      << r.boundaryPressure.value << " +- " << r.boundaryPressure.error << " against "
      << t.kolafaPressure;

  // Face crossings of the periodic cube are the ideal flux at any density.
  EXPECT_LT(std::fabs(r.wallHitRate.value - t.idealWallHitRate), 3 * r.wallHitRate.error);

  // Speeds: the kinetic energy is exact, the distribution Maxwell-Boltzmann.
  EXPECT_NEAR(r.rmsSpeed.value, t.rmsSpeed, 1e-9 * t.rmsSpeed);
  EXPECT_LT(std::fabs(r.meanSpeed.value - t.meanSpeed), 3 * r.meanSpeed.error + 1e-4 * t.meanSpeed);
  EXPECT_GT(r.histogram.pValue, 0.001)
      << "chi-square " << r.histogram.chiSquare << " on " << r.histogram.degreesOfFreedom;
  EXPECT_GE(r.histogram.degreesOfFreedom, 15);
  EXPECT_LT(std::fabs(r.energyDrift), 1e-12);
  EXPECT_GE(r.closestApproach, 1 - 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Densities, PhysicsPeriodicGas,
                         ::testing::Values(DensityCase{"dilute_0_10", 0.10, 200},
                                           DensityCase{"moderate_0_30", 0.30, 500},
                                           DensityCase{"dense_0_45", 0.45, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between reflecting walls the gas is not the bulk fluid, but two exact
// relations hold: the momentum delivered to the walls equals the virial
// pressure, and the walls are hit at P A / sqrt(2 pi m k T).
TEST(PhysicsReflectingGas, WallPressureMatchesVirialAndContactTheorem) {
  FastGasConfig config = physicsRun(0.3, 300);
  config.boundary = Boundary::Reflecting;
  const FastGasResult r = runFastGas(config);
  ASSERT_TRUE(r.ok) << r.message;
  const double bound = 3 * std::hypot(r.wallPressure.error, r.pressure.error);
  EXPECT_LT(std::fabs(r.wallPressure.value - r.pressure.value), bound)
      << r.wallPressure.value << " against " << r.pressure.value;
  EXPECT_EQ(r.boundaryPressure.value, r.wallPressure.value);
  EXPECT_EQ(r.boundaryPressure.error, r.wallPressure.error);
  const double contact = r.theory.idealWallHitRate * r.wallPressure.value / r.theory.idealPressure;
  const double contactError =
      r.theory.idealWallHitRate * r.wallPressure.error / r.theory.idealPressure;
  EXPECT_LT(std::fabs(r.wallHitRate.value - contact),
            3 * std::hypot(r.wallHitRate.error, contactError));
  // The walls raise the density next to them, so the gas inside is thinner
  // than the bulk fluid at the same mean density.
  EXPECT_LT(r.compressibility.value, r.theory.kolafaZ);
  EXPECT_LT(std::fabs(r.energyDrift), 1e-12);
}

// The error bars of a run against the spread of the same run over seeds.
// Between walls the impulse one block's wall hits lack, the next one's
// bring: taken block by block alone the wall pressure's error bar came out
// three times its spread over seeds in this thin gas.
TEST(PhysicsReflectingGas, ErrorBarsMatchTheSpreadOverSeeds) {
  constexpr int kSeeds = 20;
  std::vector<double> wall, virial;
  double wallErrors = 0, virialErrors = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    FastGasConfig config = physicsRun(0.05, 100);
    config.molecules = 2000;
    config.equilibrationCollisionsPerMolecule = 20;
    config.boundary = Boundary::Reflecting;
    config.seed = static_cast<std::uint16_t>(seed);
    const FastGasResult r = runFastGas(config);
    ASSERT_TRUE(r.ok) << r.message;
    wall.push_back(r.wallPressure.value);
    virial.push_back(r.pressure.value);
    wallErrors += r.wallPressure.error * r.wallPressure.error / kSeeds;
    virialErrors += r.pressure.error * r.pressure.error / kSeeds;
  }
  const struct {
    const char* name;
    const std::vector<double>& values;
    double meanSquareError;
  } cases[] = {{"wall pressure", wall, wallErrors}, {"virial pressure", virial, virialErrors}};
  for (const auto& c : cases) {
    const double spread = meanAndStandardError(c.values).standardError * std::sqrt(double(kSeeds));
    EXPECT_NEAR(std::sqrt(c.meanSquareError) / spread, 1, 0.5) << c.name;
  }
}

}  // namespace
}  // namespace quendra::fast
