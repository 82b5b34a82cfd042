/*
 * Checks the constant start coordinates in two ways: chosen entries against literal values, and
 * ranges of entries against the geometry of their lattices. The geometric tests pass points
 * through inUnits, which turns coordinates into whole numbers, so that parity, distinctness and
 * periodic images are tested without rounding error. Entries count from 1 in both arrays. Range,
 * parity and distinctness support each other: once as many distinct points are found as the range
 * can hold, none can be missing.
 */
#include "start/start_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <tuple>

namespace quendra {
namespace {

using Key = std::tuple<long, long, long>;

// Coordinates counted in 1/units, checked to be whole in those units.
Key inUnits(const StartPoint& p, double units) {
  // Rounding alone would hide a value that is slightly off, so the whole number is divided back
  // and compared exactly: 0.3 in tenths gives 3, and 3 / 10.0 is the same double as 0.3, while 0.1
  // + 0.2 would fail. A failed check does not stop the test, so a key is returned either way.
  const auto whole = [units](double c) {
    const long n = std::lround(c * units);
    EXPECT_EQ(c, n / units) << "coordinate " << c << " is not the nearest double to a table value";
    return n;
  };
  return {whole(p.x), whole(p.y), whole(p.z)};
}

struct TellingRow {
  bool grid;
  int entry;
  StartPoint point;
};

// Many of these entries sit at the ends of the segments and blocks used further down, such as 222
// and 223 or 286 and 287, so a table shifted by one entry fails here.
TEST(StartTable, TellingRows) {
  const TellingRow rows[] = {
      {true, 1, {0.5, 0.5, 0.5}},     {true, 2, {0.3, 0.5, 0.5}},
      {true, 6, {0.4, 0.4, 0.5}},     {true, 500, {-0.3, -0.4, -0.4}},
      {true, 501, {-0.5, 0.5, 0.5}},  {true, 506, {0.5, -0.5, 0.5}},
      {true, 511, {-0.5, -0.5, 0.5}}, {true, 666, {-0.5, -0.5, -0.5}},
      {false, 25, {1, 1, 1}},         {false, 32, {0, 0, 0}},
      {false, 33, {-1, 1, 1}},        {false, 83, {0, -0.5, -0.5}},
      {false, 84, {-1, 1, 1}},        {false, 115, {6, 6, 6}},
      {false, 222, {2, 1, 1}},        {false, 223, {0, 6, 6}},
      {false, 226, {0, 0, 6}},        {false, 227, {2, 0, 6}},
      {false, 286, {6, 0, 0}},        {false, 287, {8, 8, 8}},
      {false, 543, {0, 8, 8}},        {false, 609, {3, 0, 1}},
      {false, 610, {1, 0, 1}},        {false, 611, {8, 8, 0}},
      {false, 651, {0, 0, 0}},
  };
  const StartTable& table = startTable();
  for (const TellingRow& row : rows) {
    const StartPoint& p = row.grid ? table.gridPoints[row.entry] : table.latticePoints[row.entry];
    SCOPED_TRACE(::testing::Message()
                 << (row.grid ? "gridPoints " : "latticePoints ") << row.entry);
    EXPECT_EQ(p.x, row.point.x);
    EXPECT_EQ(p.y, row.point.y);
    EXPECT_EQ(p.z, row.point.z);
  }
}

TEST(StartTable, GridPointsAreTheOddFaceCentredLatticeWithTheMinimumFacesLast) {
  const StartTable& table = startTable();
  std::set<Key> seen;
  for (int entry = 1; entry <= kGridPointCount; ++entry) {
    SCOPED_TRACE(entry);
    const StartPoint& p = table.gridPoints[entry];
    const auto [a, b, c] = inUnits(p, 10.0);
    EXPECT_LE(std::max({std::labs(a), std::labs(b), std::labs(c)}), 5);
    // A negative odd sum leaves remainder -1 in C++, so the test is for nonzero and not for 1.
    EXPECT_NE((a + b + c) % 2, 0);
    const bool onMinimumFace = a == -5 || b == -5 || c == -5;
    EXPECT_EQ(onMinimumFace, entry > 500);
    seen.insert({a, b, c});
  }
  // From -5 to 5 there are six odd and five even numbers, so 6^3 + 3 * 6 * 5^2 = 666 points have
  // an odd sum. Without the faces at -5 there are 10^3 / 2 = 500, hence the split after entry 500.
  EXPECT_EQ(seen.size(), 666u);
}

// Each lattice segment: distinct points of the stated coordinate set and sum rule.
struct LatticeSegment {
  // Both ends are included, so a segment holds last - first + 1 points.
  int first, last;
  double units;    // table coordinates times units are whole
  long low, high;  // coordinate range in those units
  bool evenSum;    // sum of the whole coordinates must be even
};

TEST(StartTable, LatticeSegmentsHoldDistinctPointsOfTheirLattices) {
  const LatticeSegment segments[] = {
      {11, 24, 1.0, -1, 1, false}, {25, 51, 1.0, -1, 1, false}, {52, 114, 2.0, -2, 2, true},
      {115, 286, 1.0, 0, 6, true}, {287, 651, 1.0, 0, 8, true},
  };
  const StartTable& table = startTable();
  for (const LatticeSegment& s : segments) {
    std::set<Key> seen;
    for (int entry = s.first; entry <= s.last; ++entry) {
      SCOPED_TRACE(entry);
      const auto [a, b, c] = inUnits(table.latticePoints[entry], s.units);
      for (long v : {a, b, c}) {
        EXPECT_GE(v, s.low);
        EXPECT_LE(v, s.high);
      }
      if (s.evenSum) {
        EXPECT_EQ((a + b + c) % 2, 0);
      }
      seen.insert({a, b, c});
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(s.last - s.first + 1))
        << "segment from " << s.first;
  }
}

// Corners of the cube from -1 to 1 that differ in two coordinates are 4 + 4 = 8 apart when
// squared, and opposite ones 12. Entry 2 serves twice, as the partner of entry 1 and as the first
// corner of a tetrahedron.
TEST(StartTable, SmallLatticesAreCornersTetrahedraAndCentre) {
  const StartTable& table = startTable();
  const auto distanceSquared = [&](int i, int j) {
    const StartPoint& p = table.latticePoints[i];
    const StartPoint& q = table.latticePoints[j];
    return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
  };
  // Two opposite corners.
  EXPECT_EQ(distanceSquared(1, 2), 12.0);
  // Two regular tetrahedra of edge 2 * sqrt(2).
  for (int first : {2, 6}) {
    for (int i = first; i < first + 4; ++i)
      for (int j = i + 1; j < first + 4; ++j)
        EXPECT_EQ(distanceSquared(i, j), 8.0) << i << " " << j;
  }
  std::set<Key> corners;
  for (int entry = 2; entry <= 9; ++entry) {
    const auto key = inUnits(table.latticePoints[entry], 1.0);
    const auto [a, b, c] = key;
    EXPECT_EQ(std::labs(a) + std::labs(b) + std::labs(c), 3) << entry;
    corners.insert(key);
  }
  EXPECT_EQ(corners.size(), 8u);
  EXPECT_EQ(inUnits(table.latticePoints[10], 1.0), Key(0, 0, 0));
}

// The interior block of each segment is one period of its lattice: its points
// are distinct modulo the period, and there are as many as one period holds.
struct InteriorBlock {
  bool grid;
  int first, last;
  double units;           // table coordinates in whole units
  long period;            // edge of the table's cube in those units
  std::size_t perPeriod;  // lattice points in one period
};

TEST(StartTable, InteriorBlocksHoldOnePointPerPeriodicImage) {
  const InteriorBlock blocks[] = {
      {false, 11, 14, 1.0, 2, 4},     {false, 25, 32, 1.0, 2, 8},     {false, 52, 83, 2.0, 4, 32},
      {false, 115, 222, 1.0, 6, 108}, {false, 287, 542, 1.0, 8, 256}, {true, 1, 500, 10.0, 10, 500},
  };
  const StartTable& table = startTable();
  // The remainder takes the sign of the dividend, so the period is added before the second one:
  // with period 10, -5 and 5 both become 5, which makes opposite faces the same image.
  const auto wrap = [](long v, long period) { return ((v % period) + period) % period; };
  for (const InteriorBlock& b : blocks) {
    std::set<Key> images;
    for (int entry = b.first; entry <= b.last; ++entry) {
      const StartPoint& p = b.grid ? table.gridPoints[entry] : table.latticePoints[entry];
      const auto [x, y, z] = inUnits(p, b.units);
      images.insert({wrap(x, b.period), wrap(y, b.period), wrap(z, b.period)});
    }
    // Each block has exactly perPeriod entries, for example 542 - 287 + 1 = 256, so equality means
    // that no two entries share an image.
    EXPECT_EQ(images.size(), b.perPeriod) << "block from " << b.first;
  }
}

}  // namespace
}  // namespace quendra
