/*
 * Checks how a gas gets its first positions and velocities: which cubic lattice is chosen, that
 * placed molecules neither overlap nor leave the cube, and that drawn velocities carry no net
 * momentum and the right energy. Lengths are in molecular diameters, so a distance of 1 is
 * contact, and edgeFor gives the edge as the cube root of count times pi/6 over packing fraction.
 * prepareGas has to come before any placing; buildGas runs the whole sequence, while the tests of
 * failing placement call the steps themselves.
 */
#include "fastengine/start_configuration.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gas_test_support.h"

namespace quendra::fast {
namespace {

using testing::edgeFor;

// The sites are those of the whole lattice, so they may outnumber the molecules: 4001 molecules on
// 4096 sites leave 95 empty.
struct LatticeCase {
  std::int64_t molecules;
  double packingFraction;
  LatticeKind kind;
  std::int64_t sites;
};

TEST(ChooseLattice, FaceCentredWhenFullOtherwiseFewestEmptySites) {
  const LatticeCase cases[] = {
      {4000, 0.45, LatticeKind::FaceCentred, 4000},  // 4 x 10^3
      {500, 0.64, LatticeKind::FaceCentred, 500},    // full, dense
      {4001, 0.30, LatticeKind::SimpleCubic, 4096},  // 16^3 beats 2 x 13^3 and 4 x 11^3
      {1000, 0.30, LatticeKind::SimpleCubic, 1000},  // 10^3 exactly
      {250, 0.30, LatticeKind::BodyCentred, 250},    // 2 x 5^3 exactly
      {4001, 0.55, LatticeKind::BodyCentred, 4394},  // the cubic one would overlap
      {2, 0.45, LatticeKind::BodyCentred, 2},
  };
  for (const LatticeCase& c : cases) {
    // 4001 molecules at 0.55 show density changing the choice: the edge is 15.62, so 16 sites a
    // side stand 0.976 apart and overlap, while 13 body-centred cells a side put neighbours 15.62
    // / 13 x 0.866 = 1.04 apart.
    const LatticeChoice choice =
        chooseLattice(c.molecules, edgeFor(static_cast<int>(c.molecules), c.packingFraction));
    EXPECT_TRUE(choice.fits) << c.molecules << " at " << c.packingFraction;
    EXPECT_EQ(choice.kind, c.kind) << c.molecules << " at " << c.packingFraction;
    EXPECT_EQ(choice.sites, c.sites) << c.molecules << " at " << c.packingFraction;
  }
}

TEST(ChooseLattice, RefusesWhenEveryLatticeOverlaps) {
  // The edge is 14.85 here, which brings nearest sites to 0.93 (simple cubic), 0.99 (body-centred)
  // and 0.95 (face-centred), all under one diameter.
  const LatticeChoice choice = chooseLattice(4001, edgeFor(4001, 0.64));
  EXPECT_FALSE(choice.fits);
  EXPECT_LT(choice.nearestDistance, 1.0);
  GasState gas;
  GasLayout layout;
  layout.molecules = 4001;
  layout.edge = edgeFor(4001, 0.64);
  // The cube itself is acceptable; only the placing fails.
  ASSERT_EQ(prepareGas(layout, gas), "");
  EXPECT_NE(placeOnLattice(gas).find("no cubic lattice holds 4001"), std::string::npos);
}

// Every start, lattice or random, in either cube: no two molecules overlap
// and all lie inside.
TEST(Placement, NoOverlapAndInsideTheCube) {
  const testing::GasRecipe recipes[] = {
      {4000, 0.55, true, true, 1, 1.0},  {4001, 0.45, false, true, 2, 1.0},
      {3000, 0.30, true, false, 3, 1.0}, {3000, 0.30, false, false, 4, 1.0},
      {700, 0.05, true, false, 5, 1.0},  {37, 0.20, false, true, 6, 1.0},
  };
  for (const testing::GasRecipe& recipe : recipes) {
    GasState gas;
    ASSERT_EQ(testing::buildGas(recipe, gas), "") << recipe.molecules;
    EXPECT_GE(closestApproach(gas), 1.0) << recipe.molecules << " at " << recipe.packingFraction;
    EXPECT_TRUE(allInsideCube(gas)) << recipe.molecules;
  }
}

TEST(Placement, RandomStartsRepeatWithTheSeedAndDifferWithout) {
  auto firstMolecule = [](std::int16_t seed) {
    GasState gas;
    // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a lambda returning an
    // array cannot do.
    EXPECT_EQ(testing::buildGas({500, 0.2, true, false, seed, 1.0}, gas), "");
    const Molecule& m = gas.molecules[0];
    return std::array<double, 4>{m.x, m.y, m.z, m.vx};
  };
  EXPECT_EQ(firstMolecule(11), firstMolecule(11));
  EXPECT_NE(firstMolecule(11), firstMolecule(12));
  // The seed is taken as sixteen bits: -1 and 65535 are one seed.
  EXPECT_EQ(firstMolecule(-1), firstMolecule(static_cast<std::int16_t>(65535u)));
}

TEST(Placement, RandomGivesUpWithAMessageWhenThereIsNoRoom) {
  GasState gas;
  GasLayout layout;
  layout.molecules = 2000;
  layout.edge = edgeFor(2000, 0.40);
  ASSERT_EQ(prepareGas(layout, gas), "");
  RandomGenerator random;
  seedRandom(random, 1);
  const std::string message = placeAtRandom(gas, random);
  EXPECT_NE(message.find("random placement found no room"), std::string::npos) << message;
  EXPECT_NE(message.find("of 2000"), std::string::npos) << message;
}

TEST(Velocities, ZeroMomentumAndExactlyTheTemperature) {
  for (const int n : {2, 3, 500, 20000}) {
    GasState gas;
    ASSERT_EQ(testing::buildGas({n, 0.1, true, true, 9, 1.0}, gas), "");
    const auto p = totalMomentum(gas);
    for (double c : p) EXPECT_LT(std::fabs(c), 1e-12 * n);
    // With mass and kT one, the energy is 3/2 per molecule for every count, so two molecules have
    // exactly 3 although zero momentum ties their velocities together.
    EXPECT_NEAR(kineticEnergy(gas), 1.5 * n, 1e-12 * n);
  }
}

TEST(Velocities, ComponentsFollowTheNormalDistribution) {
  GasState gas;
  ASSERT_EQ(testing::buildGas({60000, 0.1, true, true, 3, 1.0}, gas), "");
  // The fourth moment of a sum of twelve uniform numbers is 2.9 (3 for the
  // normal law); a uniform draw of the same spread would give 1.8.
  double m4 = 0;
  for (const Molecule& m : liveMolecules(gas)) m4 += m.vx * m.vx * m.vx * m.vx;
  // The tolerance also admits the normal law's 3 but is far from 1.8; the sampling error with
  // 60000 molecules is about 0.04.
  EXPECT_NEAR(m4 / gas.n, 2.9, 0.15);
}

}  // namespace
}  // namespace quendra::fast
