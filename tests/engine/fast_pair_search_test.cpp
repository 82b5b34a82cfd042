// The narrowed pair searches against the searches that examine every pair in
// full: the same events, bit for bit, in the same order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/pair_grid.h"
#include "engine/reference_pair_search.h"
#include "engine_fixture.h"

namespace quendra {
namespace {

using testing::TestGas;

bool periodic(const TestGas& gas) {
  return gas.parameters.boundary == BoundaryPeriodic;
}

// Wall events first, as at a cycle start, so that pair events land among them.
EventList searchedList(TestGas& gas, bool reference) {
  clearEvents(gas.events);
  CollisionEngine engine = gas.engine();
  predictWallEvents(engine);
  if (periodic(gas)) {
    reference ? searchPeriodicPairEventsReference(engine) : searchPeriodicPairEvents(engine);
  } else {
    reference ? searchPairEventsReference(engine) : searchPairEvents(engine);
  }
  return gas.events;
}

EventList repredictedList(TestGas& gas, int m, bool reference) {
  clearEvents(gas.events);
  CollisionEngine engine = gas.engine();
  reference ? repredictPeriodicPairEventsReference(engine, m)
            : repredictPeriodicPairEvents(engine, m);
  return gas.events;
}

// Returns the number of pair events, so callers can tell the case was not empty.
int expectSameLists(const EventList& expected, const EventList& actual) {
  EXPECT_EQ(actual.count, expected.count);
  if (actual.count != expected.count) return 0;
  int pairs = 0;
  for (int p = 1; p <= expected.count; ++p) {
    const CollisionEvent e = eventAt(expected, p);
    const CollisionEvent a = eventAt(actual, p);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.time), std::bit_cast<std::uint64_t>(e.time))
        << "position " << p;
    EXPECT_EQ(a.molecule, e.molecule) << "position " << p;
    EXPECT_EQ(a.partner, e.partner) << "position " << p;
    EXPECT_EQ(a.kind, e.kind) << "position " << p;
    if (e.partner != 0) ++pairs;
  }
  return pairs;
}

int expectSameEvents(TestGas& gas) {
  int pairs = expectSameLists(searchedList(gas, true), searchedList(gas, false));
  if (periodic(gas)) {
    const int n = gas.parameters.moleculeCount;
    for (int m = 1; m <= n; ++m) {
      SCOPED_TRACE(m);
      pairs += expectSameLists(repredictedList(gas, m, true), repredictedList(gas, m, false));
    }
  }
  return pairs;
}

bool gridIsUsed(const TestGas& gas) {
  detail::PairGrid grid;
  return detail::buildPairGrid(gas.molecules, gas.parameters.moleculeCount, gas.searchRadius(),
                               periodic(gas) ? 2 * gas.h() : 0, grid);
}

struct GasCase {
  std::int16_t container;
  std::int16_t boundary;
  int n;
  double packingFraction;
  double stepInDiameters;
};

class FastPairSearch : public ::testing::TestWithParam<GasCase> {};

TEST_P(FastPairSearch, MatchesTheSearchOverAllPairsOnRandomGases) {
  const GasCase& c = GetParam();
  int narrowed = 0, pairs = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TestGas gas(c.n, c.container, c.boundary);
    gas.randomise(seed, c.packingFraction, c.stepInDiameters);
    pairs += expectSameEvents(gas);
    if (gridIsUsed(gas)) ++narrowed;
  }
  EXPECT_GT(pairs, 0) << "no pair event at all: the comparison shows nothing";
  if (c.n >= 100 && c.stepInDiameters < 1) {
    EXPECT_EQ(narrowed, 12) << "the grid was not used";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gases, FastPairSearch,
    ::testing::Values(GasCase{ContainerCube, BoundaryReflecting, 666, 0.05, 0.04},
                      GasCase{ContainerCube, BoundaryReflecting, 666, 0.3, 0.01},
                      GasCase{ContainerCube, BoundaryReflecting, 300, 0.3, 0.5},
                      GasCase{ContainerCube, BoundaryReflecting, 100, 0.05, 0.25},
                      GasCase{ContainerCube, BoundaryReflecting, 40, 0.2, 3},
                      GasCase{ContainerSphere, BoundaryReflecting, 300, 0.2, 0.1},
                      GasCase{ContainerCube, BoundaryPeriodic, 666, 0.05, 0.04},
                      GasCase{ContainerCube, BoundaryPeriodic, 666, 0.3, 0.01},
                      GasCase{ContainerCube, BoundaryPeriodic, 300, 0.3, 0.5},
                      GasCase{ContainerCube, BoundaryPeriodic, 100, 0.05, 0.25},
                      GasCase{ContainerCube, BoundaryPeriodic, 40, 0.2, 3},
                      GasCase{ContainerSphere, BoundaryPeriodic, 300, 0.2, 0.1}));

// Molecules on a lattice whose spacing equals the search radius, so that many
// separations sit exactly on the filter's limit, with molecules on the faces of
// the cube or just outside them, moving towards their neighbours. With equal
// speeds many collisions fall at exactly the same time, and only the order of
// insertion decides their order in the list.
TEST(FastPairSearch, MatchesOnALatticeAtExactlyTheSearchRadius) {
  for (std::int16_t boundary : {BoundaryReflecting, BoundaryPeriodic}) {
    for (bool equalSpeeds : {true, false}) {
      SCOPED_TRACE(boundary);
      SCOPED_TRACE(equalSpeeds);
      TestGas gas(512, ContainerCube, boundary);
      const double d = gas.d();
      gas.setSizes(gas.h(), d, 0.25 * d);  // search radius 1.5 d
      const double r = gas.searchRadius();
      const double h = 3.5 * r;  // eight lattice planes from -h to +h
      gas.setSizes(h, d, 0.25 * d);
      ASSERT_EQ(gas.searchRadius(), r);
      // Numbered out of step with the lattice, so that the grid's cell order says
      // nothing about the order of the molecule numbers.
      int k = 0;
      for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
          for (int c = 0; c < 8; ++c) {
            const int i = (k++ * 337) % 512 + 1;
            const double wobble = (i % 3 == 0) ? std::nextafter(h, 2 * h) - h : 0;
            // Along x every other plane rests, and half of the resting molecules
            // are met from both sides at once.
            const double vx = equalSpeeds ? 300.0 * ((a + 1) % 2) * (a % 4 == 0 ? 1 : -1)
                                          : (a % 2 ? -300.0 : 300.0) + i;
            gas.set(i, -h + a * r + (a == 7 ? wobble : 0), -h + b * r, -h + c * r, vx,
                    (b % 2 ? 250.0 : -250.0), (c % 2 ? 20.0 : -20.0));
          }
        }
      }
      gas.cycleInterval = 1;
      ASSERT_TRUE(gridIsUsed(gas));
      EXPECT_GT(expectSameEvents(gas), 0);
    }
  }
}

TEST(FastPairSearch, SmallAndDiluteGasesFallBackAndStillMatch) {
  for (std::int16_t boundary : {BoundaryReflecting, BoundaryPeriodic}) {
    for (int n : {2, 3, 10}) {
      SCOPED_TRACE(n);
      TestGas gas(n, ContainerCube, boundary);
      gas.randomise(static_cast<std::uint32_t>(n), 0.3, 3);
      expectSameEvents(gas);
    }
  }
}

}  // namespace
}  // namespace quendra
