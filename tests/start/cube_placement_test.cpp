/*
 * Checks where molecules start in a cube, both on a lattice and at random positions. Lattice tests
 * take a finished placement from latticeIn and compare it with points worked out here in units of
 * the scaled half edge S. Random tests copy or reseed the generator and replay its draws, so they
 * verify the positions and also how many numbers were consumed. The last test checks that
 * placeMolecules hands over to the right method. Molecules are numbered from 1 throughout, while
 * the expected lists start at 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "start/placement.h"
#include "start/start_table.h"
#include "start_fixture.h"

namespace quendra {
namespace {

using testing::latticeIn;
using testing::Placed;
using testing::seededGenerator;
using testing::squaredDistance;
using testing::startParameters;

// Gives the largest absolute coordinate over molecules 1 to n, which is 0 for a single molecule at
// the centre.
double largestCoordinate(const MoleculeSet& m, int n) {
  double largest = 0;
  for (int i = 1; i <= n; ++i)
    largest = std::max({largest, std::fabs(m.x[i]), std::fabs(m.y[i]), std::fabs(m.z[i])});
  return largest;
}

// The position in the list matters: entry i - 1 belongs to molecule i, and the length of the list
// is the molecule count.
struct SmallLatticeCase {
  std::int16_t boundary;
  std::vector<std::array<double, 3>> expected;  // in units of S
};

TEST(CubeLattice, SmallCountsTakeCornersTetrahedraAndCellBasis) {
  // With reflecting walls, four molecules take alternate corners of the cube, and nine take those
  // four, the other four and the centre. With periodic boundaries the repeat length is 2 in these
  // units, so opposite faces coincide. The four points are then a face-centred cell: {1, 1, 1} and
  // {1, 0, 0} lie half a period apart in y and in z.
  const SmallLatticeCase cases[] = {
      {BoundaryReflecting, {{0, 0, 0}}},
      {BoundaryReflecting, {{-1, 1, 1}, {1, -1, -1}}},
      {BoundaryReflecting, {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, 1, 1}}},
      {BoundaryReflecting,
       {{1, -1, -1},
        {-1, 1, -1},
        {-1, -1, 1},
        {1, 1, 1},
        {-1, 1, 1},
        {1, -1, 1},
        {1, 1, -1},
        {-1, -1, -1},
        {0, 0, 0}}},
      {BoundaryPeriodic, {{0, 0, 0}}},
      {BoundaryPeriodic, {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
  };
  for (const SmallLatticeCase& c : cases) {
    const int n = static_cast<int>(c.expected.size());
    SCOPED_TRACE(::testing::Message() << "boundary " << c.boundary << ", N = " << n);
    const Placed p = latticeIn(ContainerCube, n, c.boundary);
    const double s = p.model.halfSize * 0.99;
    for (int i = 1; i <= n; ++i) {
      // Exact comparison works because the factors are -1, 0 and 1, which add no rounding to S.
      EXPECT_EQ(p.molecules.x[i], c.expected[i - 1][0] * s) << "molecule " << i;
      EXPECT_EQ(p.molecules.y[i], c.expected[i - 1][1] * s) << "molecule " << i;
      EXPECT_EQ(p.molecules.z[i], c.expected[i - 1][2] * s) << "molecule " << i;
    }
  }
}

// The full 3 x 3 x 3 and 4 x 4 x 4-cell lattices fill their grid between -S and S.
TEST(CubeLattice, FullFaceCentredLatticesFillTheirGrids) {
  struct Case {
    int n;
    int steps;      // grid step S / steps
    int sumParity;  // parity of the summed grid indices
  };
  // Three steps give indices -3 to 3, four odd and three even. An odd sum needs three odd indices
  // (64 ways) or one (3 * 4 * 9 = 108), together 172. Four steps give five even and four odd
  // indices, and an even sum has 125 + 3 * 5 * 16 = 365 ways. In both cases the parity is the one
  // that includes the corners.
  for (const Case c : {Case{172, 3, 1}, Case{365, 4, 0}}) {
    SCOPED_TRACE(c.n);
    const Placed p = latticeIn(ContainerCube, c.n, BoundaryReflecting);
    const double s = p.model.halfSize * 0.99;
    std::set<std::tuple<long, long, long>> placed;
    for (int i = 1; i <= c.n; ++i) {
      std::array<long, 3> index{};
      const double coordinates[3] = {p.molecules.x[i], p.molecules.y[i], p.molecules.z[i]};
      for (int axis = 0; axis < 3; ++axis) {
        // Rounding finds the nearest grid index, and the check after it proves that the molecule
        // really lies there and not between two points.
        index[axis] = std::lround(coordinates[axis] * c.steps / s);
        EXPECT_NEAR(coordinates[axis], index[axis] * s / c.steps, 1e-14 * s);
      }
      // Two molecules on one point would merge here, leaving the set too small to equal the
      // lattice.
      placed.insert({index[0], index[1], index[2]});
    }
    // The remainder of a negative sum is negative in C++, so the parity test adds 2 and reduces
    // again: -3 gives -1, then 1.
    std::set<std::tuple<long, long, long>> lattice;
    for (long a = -c.steps; a <= c.steps; ++a)
      for (long b = -c.steps; b <= c.steps; ++b)
        for (long d = -c.steps; d <= c.steps; ++d)
          if (((a + b + d) % 2 + 2) % 2 == c.sumParity) lattice.insert({a, b, d});
    EXPECT_EQ(placed, lattice);
  }
}

TEST(CubeLattice, LargeCountsTakeTheGridScaledToTheCube) {
  struct Case {
    int n;
    std::int16_t boundary;
  };
  // 366 is one more than the full lattice of 365 can hold, and 600 lies above the 500 up to which
  // periodic lattices keep the larger bound.
  for (const Case c : {Case{366, BoundaryReflecting}, Case{600, BoundaryPeriodic}}) {
    SCOPED_TRACE(c.n);
    const Placed p = latticeIn(ContainerCube, c.n, c.boundary);
    const double h = p.model.halfSize;
    // Above 500 molecules the periodic case takes a molecule's radius off the half edge before
    // scaling.
    const double s = c.boundary == BoundaryPeriodic ? 0.99 * (h - p.model.diameter / 2) : 0.99 * h;
    const StartTable& table = startTable();
    for (int i = 1; i <= c.n; ++i) {
      // The grid runs from -0.5 to 0.5, so the factor 2 * s carries its outermost points to -s and
      // s. Molecule i takes table entry i.
      EXPECT_NEAR(p.molecules.x[i], table.gridPoints[i].x * 2 * s, 1e-15 * h) << i;
      EXPECT_NEAR(p.molecules.y[i], table.gridPoints[i].y * 2 * s, 1e-15 * h) << i;
      EXPECT_NEAR(p.molecules.z[i], table.gridPoints[i].z * 2 * s, 1e-15 * h) << i;
    }
  }
}

// Every count: distinct centres whose extreme coordinate is the scaled bound S.
TEST(CubeLattice, EveryCountGivesDistinctCentresReachingTheBound) {
  for (std::int16_t boundary : {BoundaryReflecting, BoundaryPeriodic}) {
    for (int n = 1; n <= kMoleculeCapacity; ++n) {
      SCOPED_TRACE(::testing::Message() << "boundary " << boundary << ", N = " << n);
      const Placed p = latticeIn(ContainerCube, n, boundary);
      const double h = p.model.halfSize;
      const double bound =
          boundary == BoundaryPeriodic && n > 500 ? 0.99 * (h - p.model.diameter / 2) : 0.99 * h;
      const double largest = largestCoordinate(p.molecules, n);
      if (n == 1) {
        EXPECT_EQ(largest, 0.0);
      } else {
        EXPECT_NEAR(largest, bound, 1e-15 * h);
      }
      // Centres are compared as exact doubles, so this finds coinciding centres but says nothing
      // about overlaps.
      std::set<std::tuple<double, double, double>> centres;
      for (int i = 1; i <= n; ++i)
        centres.insert({p.molecules.x[i], p.molecules.y[i], p.molecules.z[i]});
      ASSERT_EQ(centres.size(), static_cast<std::size_t>(n));
    }
  }
}

// Up to 500 molecules, a periodic lattice never puts a molecule on another's image.
TEST(CubeLattice, PeriodicLatticeHasNoTwoMoleculesOnImagesOfEachOther) {
  // The counts include the full face-centred lattices of 4 * k^3 molecules for k = 1 to 5 (4, 32,
  // 108, 256 and 500), with the next count after the first four of them, where a new arrangement
  // may be needed.
  for (int n : {2, 3, 4, 5, 8, 9, 32, 33, 108, 109, 256, 257, 500}) {
    SCOPED_TRACE(n);
    const Placed p = latticeIn(ContainerCube, n, BoundaryPeriodic);
    // The period is that of the scaled lattice, 2 * S, and not the full edge of the cube.
    const double period = 2 * p.model.halfSize * 0.99;
    // A difference of zero also counts as whole periods, so a pair is an image only if this holds
    // on three axes together. Centres at -S and S on one axis are one period apart and would
    // match.
    const auto isWholePeriods = [period](double d) {
      return std::fabs(d - std::round(d / period) * period) < 1e-9 * period;
    };
    for (int i = 1; i <= n; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        const bool image = isWholePeriods(p.molecules.x[i] - p.molecules.x[j]) &&
                           isWholePeriods(p.molecules.y[i] - p.molecules.y[j]) &&
                           isWholePeriods(p.molecules.z[i] - p.molecules.z[j]);
        ASSERT_FALSE(image) << "molecules " << i << " and " << j;
      }
    }
  }
}

TEST(CubeRandom, CentresKeepClearOfTheFacesAndOfEachOther) {
  struct Case {
    int n;
    double volume;  // nm^3
    std::int16_t seed;
  };
  for (const Case c :
       {Case{2, 1.0, 1}, Case{120, 40.0, 7}, Case{300, 200.0, 12345}, Case{666, 1.0e4, -1}}) {
    SCOPED_TRACE(c.n);
    const RunParameters parameters =
        startParameters(c.n, ContainerCube, BoundaryReflecting, c.volume);
    const PhysicalModel model = makePhysicalModel(parameters);
    MoleculeSet m;
    RandomGenerator random = seededGenerator(c.seed);
    ASSERT_TRUE(placeRandomInCube(parameters, model, m, random));
    // Centres stay 0.505 diameters from each face, slightly more than a radius.
    const double a = model.halfSize - model.diameter * 0.505;
    // 1.0201 is 1.01 squared, so centres must be more than 1.01 diameters apart.
    const double limit = model.diameterSquared * 1.0201;
    for (int i = 1; i <= c.n; ++i) {
      for (double coordinate : {m.x[i], m.y[i], m.z[i]}) {
        EXPECT_GE(coordinate, -a);
        // The upper end is excluded because a draw of 0 maps to -a, while only a draw of 1 would
        // reach a.
        EXPECT_LT(coordinate, a);
      }
      for (int j = 1; j < i; ++j) ASSERT_GT(squaredDistance(m, i, j), limit) << i << " " << j;
    }
  }
}

TEST(CubeRandom, OneMoleculeTakesTheFirstThreeDrawsInAxisOrder) {
  const RunParameters parameters = startParameters(1, ContainerCube, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  MoleculeSet m;
  RandomGenerator random = seededGenerator(99);
  // The copy is taken before placement, so it yields the same numbers again.
  RandomGenerator replay = random;
  ASSERT_TRUE(placeRandomInCube(parameters, model, m, random));
  const double a = model.halfSize - model.diameter * 0.505;
  const double w = a + a;
  // The formula is repeated with the same operations in the same order, so the doubles can be
  // compared exactly.
  EXPECT_EQ(m.x[1], double(randomUniform(replay)) * w - a);
  EXPECT_EQ(m.y[1], double(randomUniform(replay)) * w - a);
  EXPECT_EQ(m.z[1], double(randomUniform(replay)) * w - a);
  // Equal states prove that no draws were made beyond these three.
  EXPECT_EQ(random.state, replay.state);
}

// The second molecule's first draw lies exactly at the limit from the first
// molecule: the limit rejects, anything below it accepts.
TEST(CubeRandom, SquaredDistanceEqualToTheLimitIsRejected) {
  const RunParameters parameters = startParameters(2, ContainerCube, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);
  const double a = model.halfSize - model.diameter * 0.505;
  const double w = a + a;
  testing::expectTheLimitItselfIsRejected(parameters, model, placeRandomInCube,
                                          [&](RandomGenerator& replay, MoleculeSet& draws, int i) {
                                            // Separate statements fix the order x, y, z. Draws
                                            // made as arguments of one call would have no
                                            // specified order.
                                            draws.x[i] = double(randomUniform(replay)) * w - a;
                                            draws.y[i] = double(randomUniform(replay)) * w - a;
                                            draws.z[i] = double(randomUniform(replay)) * w - a;
                                          });
}

// In a cube this small every two centres overlap, so the second molecule is
// rejected 1000 times; the cube with a negative drawing range runs the same way.
TEST(CubeRandom, GivesUpAtTheThousandthRejectionAndFallsBackToTheLattice) {
  // At 0.7 the drawing range reaches 0.195 diameters from the centre, so two centres are at most
  // 0.39 * sqrt(3), or about 0.68, diameters apart, less than the 1.01 required. At 0.3 the half
  // range is -0.205, which only mirrors the interval and still leaves at most about 0.71.
  for (double halfSizeInDiameters : {0.7, 0.3}) {
    SCOPED_TRACE(halfSizeInDiameters);
    RunParameters parameters = startParameters(2, ContainerCube, BoundaryReflecting);
    parameters.placement = PlacementRandom;
    PhysicalModel model = makePhysicalModel(parameters);
    // The half size is changed after the model is built, so it no longer follows from the volume
    // in the parameters.
    model.halfSize = halfSizeInDiameters * model.diameter;

    RandomGenerator afterFailure = seededGenerator(5);
    // The first molecule takes 3 draws and the second is rejected 1000 times at 3 draws each, 3003
    // in total. The seed must match the one passed below.
    for (int draw = 0; draw < 3 + 3 * 1000; ++draw) randomUniform(afterFailure);
    testing::expectGivingUpFallsBackToTheLattice(parameters, model, 5, afterFailure,
                                                 placeRandomInCube, placeLatticeInCube);
  }
}

TEST(CubePlacement, ChoosesTheMethodByThePlacementCode) {
  RunParameters parameters = startParameters(40, ContainerCube, BoundaryReflecting);
  const PhysicalModel model = makePhysicalModel(parameters);

  MoleculeSet lattice, placedLattice;
  placeLatticeInCube(parameters, model, lattice);
  RandomGenerator random = seededGenerator(3);
  EXPECT_TRUE(placeMolecules(parameters, model, placedLattice, random));
  // An unchanged state shows that the lattice uses no random numbers.
  EXPECT_EQ(random.state, seededGenerator(3).state);
  EXPECT_EQ(placedLattice.x, lattice.x);

  parameters.placement = PlacementRandom;
  MoleculeSet direct, placedRandom;
  RandomGenerator directRandom = seededGenerator(3);
  ASSERT_TRUE(placeRandomInCube(parameters, model, direct, directRandom));
  // Reseeding puts both placements at the same starting point, so their states and coordinates can
  // be compared exactly.
  random = seededGenerator(3);
  EXPECT_TRUE(placeMolecules(parameters, model, placedRandom, random));
  EXPECT_EQ(random.state, directRandom.state);
  EXPECT_EQ(placedRandom.x, direct.x);
  EXPECT_EQ(placedRandom.y, direct.y);
  EXPECT_EQ(placedRandom.z, direct.z);
}

}  // namespace
}  // namespace quendra
