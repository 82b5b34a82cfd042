// Ten million collisions of a dense gas on the fast engine, renumbered and
// with its clock restarted as in a real run: the kinetic energy holds to
// 1e-12, the momentum of the periodic cube stays zero to rounding, no pair
// ever overlaps and no centre leaves the reflecting cube.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "fastengine/gas_driver.h"
#include "fastengine/gas_test_support.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

using fast::testing::GasRecipe;

struct FastConservationCase {
  const char* name;
  GasRecipe recipe;
};
void PrintTo(const FastConservationCase& c, std::ostream* os) {
  *os << c.name;
}

class FastConservation : public ::testing::TestWithParam<FastConservationCase> {};

TEST_P(FastConservation, TenMillionCollisionsKeepEnergyMomentumAndDistance) {
  const GasRecipe& recipe = GetParam().recipe;
  const auto collisions = static_cast<std::uint64_t>(scaled(10'000'000, 1'000'000));
  fast::GasState gas;
  ASSERT_EQ(fast::testing::buildGas(recipe, gas), "");
  const double energy = fast::kineticEnergy(gas);
  // What a large gas runs with, whatever its size here.
  fast::EngineTuning tuning = fast::tuningFor(recipe.molecules, recipe.packingFraction);
  tuning.sortMolecules = true;
  tuning.lookAhead = true;
  fast::GasDriver driver;
  fast::startDriver(driver, gas, tuning);
  const std::uint64_t checks = 20;
  double worstEnergy = 0, worstMomentum = 0;
  for (std::uint64_t k = 1; k <= checks; ++k) {
    ASSERT_EQ(fast::driveTo(driver, collisions * k / checks, fast::kNever),
              fast::StopReason::CollisionLimit);
    const std::string when = "after " + std::to_string(gas.tally.collisions) + " collisions";
    ASSERT_GE(fast::closestApproach(gas), 1 - 1e-9) << when;
    worstEnergy = std::fmax(worstEnergy, std::fabs(fast::kineticEnergy(gas) / energy - 1));
    ASSERT_LT(worstEnergy, 1e-12) << when;
    if (gas.periodic) {
      for (const double p : fast::totalMomentum(gas)) {
        worstMomentum = std::fmax(worstMomentum, std::fabs(p));
      }
      // Rounding of 10^7 exchanges between speeds of order one.
      ASSERT_LT(worstMomentum, 1e-10) << when;
    } else {
      ASSERT_TRUE(fast::allInsideCube(gas)) << when;
    }
  }
  std::printf("%s: %llu collisions, largest |dE/E| %.2e", GetParam().name,
              static_cast<unsigned long long>(gas.tally.collisions), worstEnergy);
  if (gas.periodic) std::printf(", largest |P| %.2e", worstMomentum);
  std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(
    Gases, FastConservation,
    ::testing::Values(FastConservationCase{"periodic_0_45", {20000, 0.45, true, true, 11, 1.0}},
                      FastConservationCase{"reflecting_0_30",
                                           {20000, 0.30, false, false, 12, 1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendra::validation
