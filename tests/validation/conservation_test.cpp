// Over a million events the collisions and walls keep the kinetic energy, and
// with periodic boundaries, where nothing pushes from outside, the momentum
// stays zero. Both are watched at the end of every display cycle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

// Runs one gas per parameter case and checks two conserved sums. The totals taken before the first
// cycle are the baseline; after each cycle the loop takes them again and keeps the largest
// deviation so far. The limits are tested only after the loop, against those maxima, so a drift
// that later cancels out still fails.
struct ConservationCase {
  const char* name;
  int molecules, container, boundary;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the struct's
// namespace.
void PrintTo(const ConservationCase& c, std::ostream* os) {
  *os << c.name;
}

class Conservation : public ::testing::TestWithParam<ConservationCase> {};

TEST_P(Conservation, EnergyAndMomentumAreKeptOverAMillionEvents) {
  const ConservationCase& c = GetParam();
  Gas gas;
  gas.molecules = c.molecules;
  gas.packingFraction = 0.2;
  gas.container = c.container;
  gas.boundary = c.boundary;
  gas.cycleLimit = 0;
  gas.seed = 99;
  auto state = startGas(gas);
  ASSERT_TRUE(state);
  const double energyScale = state->model.meanSquareSpeed * state->model.moleculeCountReal;
  // Momentum needs a scale of its own: its starting total is near zero, so a relative change would
  // be meaningless.
  const double momentumScale = state->model.rmsSpeed * state->model.moleculeCountReal;
  const GasTotals start = totalsOf(*state);
  EXPECT_NEAR(start.speedSquaredSum, energyScale, 1e-12 * energyScale);

  double worstEnergy = 0, worstMomentum = 0;
  const long events = scaled(1000000, 100000);
  // Tested between cycles only, so the last cycle can overshoot the target; the printout therefore
  // reports the actual count.
  while (state->loop.events < events) {
    runCycle(*state, HostServices{});
    const GasTotals now = totalsOf(*state);
    worstEnergy = std::max(worstEnergy, std::fabs(now.speedSquaredSum / start.speedSquaredSum - 1));
    const double p = std::sqrt(now.px * now.px + now.py * now.py + now.pz * now.pz);
    worstMomentum = std::max(worstMomentum, p / momentumScale);
  }
  // For the record: pairs that ended up overlapping, from a random start.
  const int overlaps = overlappingPairs(*state, 0.999);
  std::printf(
      "%s, N %d: %lld events (%.0f pair collisions); largest relative change of the kinetic "
      "energy %.2e; largest total momentum / (N m v_rms) %.2e; overlapping pairs (< 0.999 d) at "
      "the end %d\n",
      c.name, c.molecules, static_cast<long long>(state->loop.events),
      state->measurements.pairCollisionCount, worstEnergy, worstMomentum, overlaps);
  RecordProperty("end_overlaps", overlaps);
  RecordProperty("worst_energy_change", std::to_string(worstEnergy));
  // Guards against an empty pass: with a target of 1000000 events, more than 500000 must be pair
  // collisions.
  EXPECT_GT(state->measurements.pairCollisionCount, 0.5 * double(events));
  EXPECT_LT(worstEnergy, 1e-9);
  // Reflecting walls change the gas's momentum, so there the figure is printed but not limited.
  if (c.boundary == BoundaryPeriodic) {
    EXPECT_LT(worstMomentum, 1e-9);
  }
}

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, Conservation,
    ::testing::Values(ConservationCase{"cube_walls", 100, ContainerCube, BoundaryReflecting},
                      ConservationCase{"sphere_walls", 100, ContainerSphere, BoundaryReflecting},
                      ConservationCase{"cube_periodic", 64, ContainerCube, BoundaryPeriodic}),
    [](const ::testing::TestParamInfo<ConservationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quendra::validation
