// Nothing is allocated while the gas runs: this program replaces the global
// operator new (counting_allocator.cpp) and counts every allocation made from
// the first display cycle to the last, for gases of every kind, drawn in
// every style.
#include <gtest/gtest.h>

#include "model/density_profile.h"
#include "validation/counting_allocator.h"
#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

struct GasCase {
  const char* name;
  int molecules;
  double packingFraction;
  int placement, velocities, container, pairCollisions, style, histogram, boundary;
};
void PrintTo(const GasCase& c, std::ostream* os) {
  *os << c.name;
}

class RunningGas : public ::testing::TestWithParam<GasCase> {};

TEST_P(RunningGas, AllocatesNothingFromTheFirstCycleToTheLast) {
  const GasCase& c = GetParam();
  Gas gas;
  gas.molecules = c.molecules;
  gas.packingFraction = c.packingFraction;
  gas.placement = c.placement;
  gas.velocities = c.velocities;
  gas.container = c.container;
  gas.pairCollisions = c.pairCollisions;
  gas.style = c.style;
  gas.histogram = c.histogram;
  gas.boundary = c.boundary;
  gas.cycleLimit = 4;
  auto state = startGas(gas, true);
  ASSERT_TRUE(state);
  // Escape ends the runs without pair collisions, which no cycle limit ends.
  long polls = 0;
  HostServices host;
  host.pollKey = [&polls] { return ++polls == 3000 ? 27 : 0; };

  const long before = allocationCount();
  while (runCycle(*state, host) == CycleOutcome::Continue) {
  }
  const long made = allocationCount() - before;
  EXPECT_EQ(made, 0) << "in " << state->loop.cycles << " cycles and " << state->loop.events
                     << " events";
  EXPECT_GT(state->loop.events, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, RunningGas,
    ::testing::Values(GasCase{"cube_dots", 100, 0.1, 2, 3, 1, 2, 1, 1, 1},
                      GasCase{"cube_traces_average", 100, 0.1, 1, 1, 1, 2, 2, 2, 1},
                      GasCase{"sphere_discs", 200, 0.2, 2, 2, 2, 2, 3, 2, 1},
                      GasCase{"cube_periodic_discs", 300, 0.3, 2, 3, 1, 2, 3, 1, 2},
                      GasCase{"no_pair_collisions", 50, 0.05, 2, 3, 2, 1, 3, 2, 1},
                      GasCase{"largest_dense_gas", 666, 0.45, 1, 3, 1, 2, 3, 2, 1},
                      GasCase{"largest_periodic_gas", 666, 0.3, 1, 3, 1, 2, 1, 1, 2},
                      // Nearly touching: hundreds of events wait in the list.
                      GasCase{"near_densest_lattice", 666, 0.95, 1, 3, 1, 2, 1, 1, 1}),
    [](const ::testing::TestParamInfo<GasCase>& info) { return info.param.name; });

// The density profile is sampled while the gas runs: its snapshots, and the
// merging of its blocks when they are full, use the buffers made with it.
TEST(DensityProfileSampling, AllocatesNothing) {
  for (const ProfileBox box :
       {ProfileBox::WalledCube, ProfileBox::WalledSphere, ProfileBox::PeriodicCube}) {
    DensityProfile profile = makeDensityProfile(box, 12.0, 200);
    const long before = allocationCount();
    for (int s = 0; s < 5 * kProfileBlocks; ++s) {
      for (int i = 0; i < 200; ++i) addCentre(profile, 0.03 * i - 3, 0.01 * s - 1, 5.9);
      endSample(profile);
    }
    EXPECT_EQ(allocationCount() - before, 0);
    EXPECT_GT(profile.samplesPerBlock, 1) << "the blocks have merged";
  }
}

}  // namespace
}  // namespace quendra::validation
