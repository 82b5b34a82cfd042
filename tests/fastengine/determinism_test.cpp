// Whole runs of fixed seeds take the very same course: the hash of every
// figure of the result, bit for bit, is the one stored here. A change in the
// order events are taken in, in a tie-break or in the order of a sum moves it.
// A stored hash is changed only with the reason in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "fastengine/fast_gas.h"
#include "model/bit_hash.h"

namespace quendra::fast {
namespace {

std::uint64_t hashOf(const FastGasResult& r) {
  testing::BitHash h;
  for (const Estimate& e : {r.compressibility, r.pressure, r.wallPressure, r.boundaryPressure,
                            r.collisionRate, r.wallHitRate, r.meanSpeed, r.rmsSpeed}) {
    h.add(e.value);
    h.add(e.error);
  }
  for (double count : r.histogram.observed) h.add(count);
  h.add(r.histogram.overflowObserved);
  for (double count : r.profile.total) h.add(count);
  h.add(r.collisions);
  h.add(r.totalCollisions);
  h.add(r.events);
  h.add(r.simulatedTime);
  h.add(r.energyDrift);
  h.add(r.momentumResidual);
  h.add(r.closestApproach);
  return h.value;
}

struct Case {
  const char* name;
  std::int64_t molecules;
  double packingFraction;
  Boundary boundary;
  StartArrangement start;
  double runTime;  // s, or 0 for 30 collisions a molecule
  std::uint64_t hash;
};

// The cell scan and the neighbour lists, both boundaries, both starts, a run
// by collisions and by time, and a gas large enough to be renumbered.
const Case kCases[] = {
    {"periodic_thin_random", 500, 0.10, Boundary::Periodic, StartArrangement::Random, 0,
     0xe08a76593fd32607},
    {"periodic_dense_lists", 500, 0.45, Boundary::Periodic, StartArrangement::Lattice, 0,
     0x69c4330e9bdda69c},
    {"walls_random_by_time", 500, 0.30, Boundary::Reflecting, StartArrangement::Random, 2e-10,
     0x00dcf1d242f46dfb},
    {"walls_dense_renumbered", 10000, 0.45, Boundary::Reflecting, StartArrangement::Lattice, 0,
     0x3dcc9ef4b4ea2ee8},
};

TEST(FastDeterminism, FixedSeedsRunTheSameCourse) {
  for (const Case& c : kCases) {
    FastGasConfig config = defaultFastGasConfig();
    config.molecules = c.molecules;
    config.packingFraction = c.packingFraction;
    config.boundary = c.boundary;
    config.start = c.start;
    config.seed = 11;
    config.runCollisionsPerMolecule = 30;
    config.runTime = c.runTime;
    config.equilibrationCollisionsPerMolecule = 5;
    config.densityProfile = true;
    const FastGasResult result = runFastGas(config);
    ASSERT_TRUE(result.ok) << c.name << ": " << result.message;
    char actual[24];
    std::snprintf(actual, sizeof actual, "0x%016llx",
                  static_cast<unsigned long long>(hashOf(result)));
    EXPECT_EQ(hashOf(result), c.hash) << c.name << " now runs to " << actual;
  }
}

}  // namespace
}  // namespace quendra::fast
