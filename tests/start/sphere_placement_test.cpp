/*
 * Checks where molecules start in a sphere, both on shells of grid points and at random positions.
 * The first test establishes how many grid points lie on each shell, and the lattice tests build
 * on that table to predict which points a given count uses and how far they are stretched. The
 * random tests replay the generator through nextInside, which discards the same outside triples as
 * the placement, so positions and generator state can be compared exactly. Molecules and grid
 * entries are numbered from 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "start/placement.h"
#include "start/start_table.h"
#include "start_fixture.h"

namespace quendra {
namespace {

using testing::distanceFromCentre;
using testing::latticeIn;
using testing::Placed;
using testing::seededGenerator;
using testing::squaredDistance;
using testing::startParameters;

// Squared distance from the centre in tenths, from the whole coordinates.
long tenthsShell(const StartPoint& p) {
  // Rounding to whole tenths makes the sum exact: (0.3, 0.5, 0.3) gives 9 + 25 + 9 = 43.
  const long a = std::lround(p.x * 10), b = std::lround(p.y * 10), c = std::lround(p.z * 10);
  return a * a + b * b + c * c;
}

// The running total counts the points on this shell and on those inside it, so it is the largest
// molecule count the shell can serve.
struct ShellRow {
  int shell, points, runningTotal;
};
// Rows must stay in order of increasing shell, because the tests add them up as they go. A shell
// can combine several kinds of point: 9 is 3^2 + 0 + 0 in 6 ways and 1 + 4 + 4 in 24, which makes
// 30.
constexpr ShellRow kShells[] = {
    {1, 6, 6},     {3, 8, 14},    {5, 24, 38},   {9, 30, 68},   {11, 24, 92},  {13, 24, 116},
    {17, 48, 164}, {19, 24, 188}, {21, 48, 236}, {25, 30, 266}, {27, 32, 298}, {29, 72, 370},
    {33, 48, 418}, {35, 48, 466}, {41, 48, 514}, {43, 24, 538}, {45, 48, 586}, {51, 24, 610},
    {57, 24, 634}, {59, 24, 658}, {75, 8, 666},
};

// Grid entries of shell at most k, in table order.
std::vector<int> selectedEntries(long k) {
  // The result holds table indices that start at 1, but the vector itself starts at 0, so molecule
  // i corresponds to entries[i - 1].
  std::vector<int> entries;
  for (int e = 1; e <= kGridPointCount; ++e)
    if (tenthsShell(startTable().gridPoints[e]) <= k) entries.push_back(e);
  return entries;
}

TEST(SphereShells, GridHoldsTheTwentyOneShells) {
  std::map<long, int> counts;
  for (int e = 1; e <= kGridPointCount; ++e) {
    const StartPoint& p = startTable().gridPoints[e];
    // The computed shell number agrees with the whole-tenths one for every point.
    const int computed = static_cast<int>((p.x * p.x + p.y * p.y + p.z * p.z) * 100 + 0.000001);
    EXPECT_EQ(computed, tenthsShell(p)) << "entry " << e;
    ++counts[tenthsShell(p)];
  }
  // The size is checked before the loop, since looking up a missing shell in the map would add it
  // with a count of zero.
  ASSERT_EQ(counts.size(), std::size(kShells));
  int total = 0;
  for (const ShellRow& row : kShells) {
    EXPECT_EQ(counts[row.shell], row.points) << "shell " << row.shell;
    total += counts[row.shell];
    EXPECT_EQ(total, row.runningTotal) << "shell " << row.shell;
  }
  // Without the addend this point would fall into shell 42.
  EXPECT_EQ(static_cast<int>((0.3 * 0.3 + 0.5 * 0.5 + 0.3 * 0.3) * 100), 42);
}

TEST(SphereLattice, SixMoleculesSitOnTheAxesAtTheOuterRadius) {
  const Placed p = latticeIn(ContainerSphere, 6, BoundaryReflecting);
  // Shell 1 points lie 0.1 from the grid centre and are stretched by 9.9 radii, which puts them at
  // 0.99 radii.
  const double bound = 0.99 * p.model.halfSize;
  std::map<std::tuple<int, int, int>, int> directions;
  for (int i = 1; i <= 6; ++i) {
    const double c[3] = {p.molecules.x[i], p.molecules.y[i], p.molecules.z[i]};
    int signs[3];
    int onAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
      signs[axis] = c[axis] > 0 ? 1 : (c[axis] < 0 ? -1 : 0);
      // Comparing with exactly zero works because a zero grid coordinate stays zero under scaling.
      if (c[axis] != 0) {
        ++onAxis;
        EXPECT_NEAR(std::fabs(c[axis]), bound, 1e-15 * bound) << i;
      }
    }
    EXPECT_EQ(onAxis, 1) << "molecule " << i;
    ++directions[{signs[0], signs[1], signs[2]}];
  }
  // Six different sign patterns with one nonzero coordinate each can only be the two directions of
  // the three axes.
  EXPECT_EQ(directions.size(), 6u);
}

// Molecules take the first points of shell at most K in table order (not the
// innermost ones), with K the smallest shell holding the count; checked at both
// ends of every row of the count table.
TEST(SphereLattice, MoleculesTakeTheSelectedPointsInTableOrder) {
  int previousTotal = 0;
  for (const ShellRow& row : kShells) {
    const std::vector<int> entries = selectedEntries(row.shell);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(row.runningTotal));
    // These are the smallest and largest counts that need this shell. For shell 3 they are 7 and
    // 14: seven molecules take the first seven of the 14 selected entries, even if inner points
    // come later in the table.
    for (int n : {previousTotal + 1, row.runningTotal}) {
      SCOPED_TRACE(n);
      const Placed p = latticeIn(ContainerSphere, n, BoundaryReflecting);
      const double r = p.model.halfSize;
      // Grid coordinates times 10 are whole tenths, so a point on shell K lies sqrt(K) / 10 from
      // the centre. The factor 9.9 / sqrt(K) therefore puts the outermost selected shell at 0.99
      // r.
      const double scale = r * 9.9 / std::sqrt(double(row.shell));
      for (int i = 1; i <= n; ++i) {
        const StartPoint& g = startTable().gridPoints[entries[i - 1]];
        ASSERT_NEAR(p.molecules.x[i], g.x * scale, 1e-15 * r) << i;
        ASSERT_NEAR(p.molecules.y[i], g.y * scale, 1e-15 * r) << i;
        ASSERT_NEAR(p.molecules.z[i], g.z * scale, 1e-15 * r) << i;
        // The small factor leaves room for rounding in the scaled coordinates and in the distance.
        ASSERT_LE(distanceFromCentre(p.molecules, i), 0.99 * r * (1 + 1e-15)) << i;
      }
    }
    previousTotal = row.runningTotal;
  }
}

TEST(SphereLattice, AllMoleculesPutTheEightCornersAtTheOuterRadius) {
  const Placed p = latticeIn(ContainerSphere, 666, BoundaryReflecting);
  const double bound = 0.99 * p.model.halfSize;
  int outermost = 0;
  for (int i = 1; i <= 666; ++i) {
    const double distance = distanceFromCentre(p.molecules, i);
    ASSERT_LE(distance, bound * (1 + 1e-15)) << i;
    // The next shell inwards, 59, lies at sqrt(59 / 75), about 0.89 of the bound, so this
    // tolerance separates the corners clearly.
    if (distance < bound * (1 - 1e-12)) continue;
    ++outermost;
    EXPECT_EQ(std::fabs(p.molecules.x[i]), std::fabs(p.molecules.y[i])) << i;
    EXPECT_EQ(std::fabs(p.molecules.y[i]), std::fabs(p.molecules.z[i])) << i;
  }
  EXPECT_EQ(outermost, 8);
}

TEST(SphereLattice, PeriodicBoundariesShrinkTheSameArrangement) {
  // 6 fills the first shell, 7 is the first count to need the second, 100 lies inside a later row
  // and 666 uses the whole grid.
  for (int n : {6, 7, 100, 666}) {
    SCOPED_TRACE(n);
    const Placed reflecting = latticeIn(ContainerSphere, n, BoundaryReflecting);
    const Placed periodic = latticeIn(ContainerSphere, n, BoundaryPeriodic);
    const double r = reflecting.model.halfSize;
    // Periodic placement scales to r minus a molecule's radius where reflecting placement scales
    // to r, so the ratio is the same for each coordinate.
    const double factor = (r - reflecting.model.diameter / 2) / r;
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(periodic.molecules.x[i], reflecting.molecules.x[i] * factor, 1e-15 * r) << i;
      EXPECT_NEAR(periodic.molecules.y[i], reflecting.molecules.y[i] * factor, 1e-15 * r) << i;
      EXPECT_NEAR(periodic.molecules.z[i], reflecting.molecules.z[i] * factor, 1e-15 * r) << i;
    }
  }
}

// Replays the draws of one position: the next triple inside the sphere of radius a.
struct Draw {
  double x, y, z;
  int triples;  // triples drawn, the outside ones included
};
// The radius must not be negative: no distance would then pass the test and the loop would not
// end. On return the generator has also spent the numbers of the rejected triples.
Draw nextInside(RandomGenerator& replay, double a) {
  const double w = a + a;
  for (int triples = 1;; ++triples) {
    const double x = double(randomUniform(replay)) * w - a;
    const double y = double(randomUniform(replay)) * w - a;
    const double z = double(randomUniform(replay)) * w - a;
    // A point exactly on the bounding sphere is accepted, which is why the placement test below
    // allows a distance equal to a.
    if (std::sqrt(x * x + y * y + z * z) <= a) return {x, y, z, triples};
  }
}

TEST(SphereRandom, CentresLieWithinTheBoundAndKeepClearOfEachOther) {
  struct Case {
    int n;
    double volume;  // nm^3
    std::int16_t seed;
  };
  for (const Case c : {Case{2, 1.0, 1}, Case{100, 40.0, 17}, Case{666, 1.0e4, 0}}) {
    SCOPED_TRACE(c.n);
    const RunParameters parameters =
        startParameters(c.n, ContainerSphere, BoundaryReflecting, c.volume);
    const PhysicalModel model = makePhysicalModel(parameters);
    MoleculeSet m;
    RandomGenerator random = seededGenerator(c.seed);
    ASSERT_TRUE(placeRandomInSphere(parameters, model, m, random));
    const double a = model.halfSize - model.diameter * 0.505;
    const double limit = model.diameterSquared * 1.0201;
    for (int i = 1; i <= c.n; ++i) {
      EXPECT_LE(distanceFromCentre(m, i), a) << i;
      for (int j = 1; j < i; ++j) ASSERT_GT(squaredDistance(m, i, j), limit) << i << " " << j;
    }
  }
}

TEST(SphereRandom, OneMoleculeTakesTheFirstDrawInsideTheSphere) {
  const RunParameters parameters = startParameters(1, ContainerSphere, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  const double a = model.halfSize - model.diameter * 0.505;
  // A seed whose first triple falls in a corner of the drawing cube, outside the sphere.
  for (std::int16_t seed = 1; seed < 100; ++seed) {
    RandomGenerator replay = seededGenerator(seed);
    const Draw first = nextInside(replay, a);
    // A first triple that is already inside would not show that outside ones are skipped, so the
    // search moves on to the next seed.
    if (first.triples == 1) continue;
    MoleculeSet m;
    RandomGenerator random = seededGenerator(seed);
    ASSERT_TRUE(placeRandomInSphere(parameters, model, m, random));
    EXPECT_EQ(m.x[1], first.x);
    EXPECT_EQ(m.y[1], first.y);
    EXPECT_EQ(m.z[1], first.z);
    // Equal states show that the placement drew the discarded triples too and nothing after the
    // accepted one.
    EXPECT_EQ(random.state, replay.state);
    return;
  }
  // Reaching this point means that nothing was compared, so the test must not pass silently.
  FAIL() << "no seed started outside the sphere";
}

TEST(SphereRandom, SquaredDistanceEqualToTheLimitIsRejected) {
  const RunParameters parameters = startParameters(2, ContainerSphere, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  const double a = model.halfSize - model.diameter * 0.505;
  testing::expectTheLimitItselfIsRejected(parameters, model, placeRandomInSphere,
                                          [&](RandomGenerator& replay, MoleculeSet& draws, int i) {
                                            // The whole triple is drawn before it is stored, so
                                            // draws receives only positions inside the sphere.
                                            const Draw d = nextInside(replay, a);
                                            draws.x[i] = d.x;
                                            draws.y[i] = d.y;
                                            draws.z[i] = d.z;
                                          });
}

// With a radius of one diameter every two centres overlap; draws outside the
// sphere do not count towards the 1000 rejections. With a radius under
// 0.505 diameters there is nowhere to draw: it fails before drawing.
TEST(SphereRandom, GivesUpAtTheThousandthOverlapAndFallsBackToTheLattice) {
  struct Case {
    int molecules;
    double radiusInDiameters;
    std::int16_t seed;
    int insideDrawsSpent;
  };
  // A radius of 1 diameter leaves centres within 0.495 of the middle, at most 0.99 diameters apart
  // and so below the 1.01 required. The first molecule uses one inside draw and the second 1000
  // rejected ones. A radius of 0.5 makes the bound -0.005 diameters.
  for (const Case c : {Case{2, 1.0, 8, 1 + 1000}, Case{3, 0.5, 4, 0}}) {
    SCOPED_TRACE(c.radiusInDiameters);
    RunParameters parameters = startParameters(c.molecules, ContainerSphere, BoundaryReflecting);
    parameters.placement = PlacementRandom;
    PhysicalModel model = makePhysicalModel(parameters);
    model.halfSize = c.radiusInDiameters * model.diameter;
    const double a = model.halfSize - model.diameter * 0.505;

    RandomGenerator afterFailure = seededGenerator(c.seed);
    // The loop counts inside draws only, yet it moves the generator past the outside triples as
    // well. For the second case it must run zero times, because nextInside would not return with a
    // negative bound.
    for (int inside = 0; inside < c.insideDrawsSpent; ++inside) nextInside(afterFailure, a);
    testing::expectGivingUpFallsBackToTheLattice(parameters, model, c.seed, afterFailure,
                                                 placeRandomInSphere, placeLatticeInSphere);
  }
}

}  // namespace
}  // namespace quendra
