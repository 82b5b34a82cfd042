// A gas between reflecting walls against what equilibrium says of it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fastengine/fast_gas.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

using fast::Boundary;
using fast::FastGasConfig;
using fast::FastGasResult;

// A lattice start knows nothing of the walls: the dense layer the gas forms
// against them draws molecules out of the middle, and the work done in that
// flow leaves the walls' neighbourhood warmer and the middle cooler for a time
// that grows as the square of the box. Counted too early the pooled speeds are
// a mixture of warmer and cooler Maxwell-Boltzmann distributions: 20,000
// molecules at packing fraction 0.45 failed the chi-square test at p < 1e-8
// after the 20 collisions per molecule a periodic cube needs.
TEST(WalledBoxSettling, DenseLatticeStartIsMaxwellBoltzmannOnceSettled) {
  for (const int seed : {1, 3}) {
    FastGasConfig config = fast::defaultFastGasConfig();
    config.molecules = scaled(20000, 8788);
    config.packingFraction = 0.45;
    config.boundary = Boundary::Reflecting;
    config.start = fast::StartArrangement::Lattice;
    config.seed = static_cast<std::uint16_t>(seed);
    config.runCollisionsPerMolecule = 100;
    config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
    const FastGasResult r = fast::runFastGas(config);
    ASSERT_TRUE(r.ok) << r.message;
    SCOPED_TRACE("seed " + std::to_string(seed) + ", settled over " +
                 std::to_string(config.equilibrationCollisionsPerMolecule) +
                 " collisions per molecule");
    EXPECT_GT(r.histogram.pValue, 0.001)
        << "chi-square " << r.histogram.chiSquare << " on " << r.histogram.degreesOfFreedom;
    EXPECT_GE(r.histogram.degreesOfFreedom, 15);
    EXPECT_LT(std::fabs(r.meanSpeed.value - r.theory.meanSpeed),
              3 * r.meanSpeed.error + 1e-4 * r.theory.meanSpeed)
        << "mean speed " << r.meanSpeed.value << " +- " << r.meanSpeed.error;
  }
}

}  // namespace
}  // namespace quendra::validation
