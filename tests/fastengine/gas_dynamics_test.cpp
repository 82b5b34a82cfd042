#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "gas_test_support.h"
#include "reference_gas.h"

namespace quendra::fast {
namespace {

using testing::buildGas;
using testing::GasRecipe;

// Short lists that overflow: made again for every molecule and kept, made
// again with a narrower skin, or handed back to the cell scan.
enum class Overflow { None, ListsKept, SkinNarrowed, ListsDropped };

struct ReferenceCase {
  const char* name;
  GasRecipe recipe;
  Overflow overflow = Overflow::None;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) {
  *out << c.name;
}

// Small gases against the plain simulation: cells of two and three per
// side (where one cell is seen through several images), wide cells whose
// molecules overflow the slots, random and lattice starts, both boundaries;
// and neighbour lists, with a thin skin that molecules leave often, a wide
// one, and short lists that overflow.
const ReferenceCase kReferenceCases[] = {
    {"periodic_three_cells_random", {27, 0.30, true, false, 3, 1.0}},
    {"periodic_two_cells_lattice", {8, 0.30, true, true, 4, 1.0}},
    {"periodic_two_cells_dilute", {4, 0.10, true, true, 5, 1.0}},
    {"periodic_dense_lattice", {32, 0.45, true, true, 6, 1.0}},
    {"periodic_crowded_wide_cells", {64, 0.50, true, true, 8, 2.0}},
    {"periodic_wide_cells_random", {30, 0.25, true, false, 9, 1.5}},
    {"reflecting_random", {20, 0.20, false, false, 10, 1.0}},
    {"reflecting_dense_lattice", {32, 0.45, false, true, 11, 1.0}},
    {"reflecting_crowded_wide_cells", {50, 0.40, false, true, 12, 2.0}},
    {"lists_periodic_thin_skin", {108, 0.45, true, true, 13, 1.0, 0.1}},
    {"lists_periodic_wide_skin_random", {64, 0.30, true, false, 14, 1.0, 0.5}},
    {"lists_reflecting_thin_skin", {108, 0.45, false, true, 15, 1.0, 0.1}},
    {"lists_reflecting_random", {64, 0.25, false, false, 16, 1.0, 0.3}},
    {"lists_overflowing_kept", {108, 0.45, true, true, 17, 1.0, 0.32, 1, 12}, Overflow::ListsKept},
    {"lists_overflowing_narrowed",
     {108, 0.45, true, true, 17, 1.0, 0.40, 1, 12},
     Overflow::SkinNarrowed},
    {"lists_overflowing_dropped",
     {108, 0.45, true, true, 18, 1.0, 0.2, 1, 3},
     Overflow::ListsDropped},
};

class MatchesReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(MatchesReference, SameCollisionsVelocitiesAndVirial) {
  const GasRecipe& recipe = GetParam().recipe;
  const Overflow overflow = GetParam().overflow;
  GasState gas;
  ASSERT_EQ(buildGas(recipe, gas), "");
  testing::ReferenceGas reference;
  reference.edge = gas.edge;
  reference.periodic = gas.periodic;
  for (const Molecule& m : liveMolecules(gas)) {
    reference.r.push_back({m.x, m.y, m.z});
    reference.v.push_back({m.vx, m.vy, m.vz});
  }
  // A few collisions per molecule: long enough to cross cells and walls,
  // short enough that rounding differences have not grown.
  const std::uint64_t collisions = 3u * static_cast<std::uint64_t>(recipe.molecules);
  ASSERT_EQ(advance(gas, collisions, kNever), StopReason::CollisionLimit);
  testing::runReference(reference, collisions);
  ASSERT_EQ(reference.collisions, collisions);

  EXPECT_NEAR(elapsedTime(gas), reference.time, 1e-9 * reference.time);
  EXPECT_NEAR(gas.tally.virialSum, reference.virialSum, 1e-9 * reference.virialSum);
  double worst = 0;
  for (std::int32_t i = 0; i < gas.n; ++i) {
    const Molecule& m = gas.molecules[i];
    const auto& v = reference.v[static_cast<std::size_t>(i)];
    worst =
        std::max({worst, std::fabs(m.vx - v[0]), std::fabs(m.vy - v[1]), std::fabs(m.vz - v[2])});
  }
  EXPECT_LT(worst, 1e-8);
  EXPECT_GT(closestApproach(gas), 1 - 1e-9);
  if (recipe.skin > 0) {
    if (overflow != Overflow::ListsDropped) {
      EXPECT_GT(gas.tally.skinExits, 0u);
    }
    EXPECT_TRUE(allInsideCube(gas));
    EXPECT_EQ(neighbourListsOn(gas), overflow != Overflow::ListsDropped);
    if (overflow != Overflow::ListsDropped) {
      EXPECT_EQ(gas.tally.listResets > 0, overflow != Overflow::None);
      EXPECT_EQ(gas.lists.skin < recipe.skin, overflow == Overflow::SkinNarrowed);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmallGases, MatchesReference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LongRunCase {
  const char* name;
  GasRecipe recipe;
  std::uint64_t collisions;
};

void PrintTo(const LongRunCase& c, std::ostream* out) {
  *out << c.name;
}

class LongRun : public ::testing::TestWithParam<LongRunCase> {};

// Energy, momentum and the no-overlap rule over a long run, with the
// molecules renumbered and the clock restarted every collision per molecule,
// and the coming events' neighbourhoods asked for ahead.
TEST_P(LongRun, ConservesAndNeverOverlaps) {
  const LongRunCase& c = GetParam();
  GasState gas;
  ASSERT_EQ(buildGas(c.recipe, gas), "");
  const double energy = kineticEnergy(gas);
  EngineTuning tuning;
  tuning.sortMolecules = true;
  tuning.maintenanceInterval = 1;
  tuning.lookAhead = true;
  GasDriver driver;
  startDriver(driver, gas, tuning);
  const std::uint64_t checks = 10;
  for (std::uint64_t k = 1; k <= checks; ++k) {
    ASSERT_EQ(driveTo(driver, c.collisions * k / checks, kNever), StopReason::CollisionLimit);
    ASSERT_GT(closestApproach(gas), 1 - 1e-9) << "after " << gas.tally.collisions << " collisions";
    if (!gas.periodic || c.recipe.skin > 0) {
      ASSERT_TRUE(allInsideCube(gas));
    }
  }
  EXPECT_NEAR(kineticEnergy(gas), energy, 1e-12 * energy);
  if (gas.periodic) {
    const auto p = totalMomentum(gas);
    for (double component : p) EXPECT_LT(std::fabs(component), 1e-10);
  }
  // With the lists, wall hits count the faces of the periodic cube that
  // centres pass as they go, and no cell is crossed.
  EXPECT_EQ(gas.tally.crossings > 0, c.recipe.skin == 0);
  EXPECT_GT(gas.tally.wallHits, 0u);
  EXPECT_EQ(gas.tally.skinExits > 0, c.recipe.skin > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Gases, LongRun,
    ::testing::Values(
        LongRunCase{"periodic_dense", {500, 0.45, true, true, 1, 1.0}, 1'000'000},
        LongRunCase{"periodic_dilute_random", {600, 0.10, true, false, 2, 1.0}, 300'000},
        LongRunCase{"reflecting", {400, 0.30, false, true, 3, 1.0}, 500'000},
        LongRunCase{"two_molecules", {2, 0.05, true, false, 4, 1.0}, 20'000},
        LongRunCase{"lists_periodic_dense", {500, 0.45, true, true, 5, 1.4, 0.4, 1}, 1'000'000},
        LongRunCase{"lists_reflecting", {400, 0.30, false, true, 6, 1.6, 0.6, 1}, 500'000}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither renumbering nor asking ahead for the coming events changes a
// trajectory, with the cell scan or the lists.
class Renumbering : public ::testing::TestWithParam<double> {};

TEST_P(Renumbering, LeavesEveryTrajectoryAsItWas) {
  const double skin = GetParam();
  const GasRecipe recipe{3000, 0.30, true, false, 5, 1.0 + skin, skin, 1};
  GasState plain, sorted;
  ASSERT_EQ(buildGas(recipe, plain), "");
  ASSERT_EQ(buildGas(recipe, sorted), "");
  sorted.lookAhead = true;
  const std::uint64_t step = 4000;
  for (std::uint64_t target = step; target <= 10 * step; target += step) {
    ASSERT_EQ(advance(plain, target, kNever), StopReason::CollisionLimit);
    ASSERT_EQ(advance(sorted, target, kNever), StopReason::CollisionLimit);
    sortByCell(sorted);
  }
  // Bit for bit: the same events in the same order.
  EXPECT_EQ(sorted.now, plain.now);
  EXPECT_EQ(sorted.tally.virialSum, plain.tally.virialSum);
  EXPECT_EQ(sorted.tally.events, plain.tally.events);
  EXPECT_EQ(sorted.tally.crossings, plain.tally.crossings);
  EXPECT_EQ(sorted.tally.wallImpulse, plain.tally.wallImpulse);
  // And the numbering now runs through the cells in their stored order.
  for (std::int32_t i = 1; i < sorted.n; ++i) {
    ASSERT_LE(storedCell(sorted, sorted.molecules[i - 1].cell),
              storedCell(sorted, sorted.molecules[i].cell));
  }
  EXPECT_EQ(neighbourListsOn(sorted), skin > 0);
}

INSTANTIATE_TEST_SUITE_P(CellScanAndLists, Renumbering, ::testing::Values(0.0, 0.5));

class Rebase : public ::testing::TestWithParam<double> {};

TEST_P(Rebase, RestartsTheClockWithoutChangingTheRun) {
  const double skin = GetParam();
  const GasRecipe recipe{200, 0.3, true, true, 6, 1.0 + skin, skin, 1};
  GasState plain, rebased;
  ASSERT_EQ(buildGas(recipe, plain), "");
  ASSERT_EQ(buildGas(recipe, rebased), "");
  for (std::uint64_t target = 50; target <= 400; target += 50) {
    advance(plain, target, kNever);
    advance(rebased, target, kNever);
    const double before = elapsedTime(rebased);
    rebase(rebased);
    EXPECT_EQ(rebased.now, 0.0);
    EXPECT_NEAR(elapsedTime(rebased), before, 1e-12 * before);
  }
  EXPECT_NEAR(elapsedTime(rebased), elapsedTime(plain), 1e-9 * elapsedTime(plain));
  for (std::int32_t i = 0; i < plain.n; ++i) {
    EXPECT_NEAR(rebased.molecules[i].vx, plain.molecules[i].vx, 1e-8);
  }
  EXPECT_EQ(neighbourListsOn(rebased), skin > 0);
}

INSTANTIATE_TEST_SUITE_P(CellScanAndLists, Rebase, ::testing::Values(0.0, 0.5));

TEST(Advance, StopsAtTheTimeLimitBeforeLaterEvents) {
  GasState gas;
  ASSERT_EQ(buildGas({300, 0.2, true, true, 7, 1.0}, gas), "");
  EXPECT_EQ(advance(gas, ~std::uint64_t{0}, 2.5), StopReason::TimeLimit);
  EXPECT_LE(gas.now, 2.5);
  EXPECT_GT(gas.tally.collisions, 0u);
  const std::uint64_t events = gas.tally.events;
  EXPECT_EQ(advance(gas, ~std::uint64_t{0}, 2.5), StopReason::TimeLimit);
  EXPECT_EQ(gas.tally.events, events);
}

TEST(Advance, GivesUpOnPathsThatNeverMeet) {
  GasState gas;
  GasLayout layout;
  layout.molecules = 2;
  layout.edge = 6;
  layout.periodic = false;
  ASSERT_EQ(prepareGas(layout, gas), "");
  // Two lanes along x, two diameters apart: they bounce between the walls for ever.
  gas.molecules[0].x = 1;
  gas.molecules[0].y = gas.molecules[0].z = 2;
  gas.molecules[0].vx = 1.3;
  gas.molecules[1].x = 5;
  gas.molecules[1].y = gas.molecules[1].z = 4;
  gas.molecules[1].vx = -0.7;
  startEvents(gas);
  gas.stuckLimit = 1000;
  EXPECT_EQ(advance(gas, 1, kNever), StopReason::Stuck);
  EXPECT_EQ(gas.tally.collisions, 0u);
  EXPECT_GT(gas.tally.wallHits, 100u);
}

TEST(Advance, ReportsAGasAtRest) {
  GasState gas;
  GasLayout layout;
  layout.molecules = 4;
  layout.edge = 5;
  layout.periodic = true;
  ASSERT_EQ(prepareGas(layout, gas), "");
  ASSERT_EQ(placeOnLattice(gas), "");
  startEvents(gas);
  EXPECT_EQ(advance(gas, 10, kNever), StopReason::NoEvents);
}

TEST(PrepareGas, RefusesAPeriodicCubeNarrowerThanTwoDiameters) {
  GasState gas;
  GasLayout layout;
  layout.molecules = 2;
  layout.edge = 1.9;
  layout.periodic = true;
  EXPECT_NE(prepareGas(layout, gas).find("at least 2"), std::string::npos);
  layout.periodic = false;
  EXPECT_EQ(prepareGas(layout, gas), "");
}

}  // namespace
}  // namespace quendra::fast
