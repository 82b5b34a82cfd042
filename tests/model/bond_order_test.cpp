#include "model/bond_order.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace quendra {
namespace {

// Cells of a lattice repeated k times along each axis of a periodic cube.
std::vector<std::array<double, 3>> lattice(const std::vector<std::array<double, 3>>& basis, int k,
                                           double cell) {
  std::vector<std::array<double, 3>> points;
  for (int x = 0; x < k; ++x)
    for (int y = 0; y < k; ++y)
      for (int z = 0; z < k; ++z)
        for (const auto& b : basis) {
          points.push_back({(x + b[0]) * cell, (y + b[1]) * cell, (z + b[2]) * cell});
        }
  return points;
}

// The published values of the perfect lattices (Steinhardt, Nelson and
// Ronchetti 1983), in cubes small enough for the pair loop and large enough
// for the cells, and a fluid's near nothing.
TEST(BondOrder, LatticesHaveTheirPublishedQ6AndAFluidNone) {
  const std::vector<std::array<double, 3>> fcc = {
      {0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
  for (int k : {2, 8}) {
    const double cell = 1.6;
    const auto points = lattice(fcc, k, cell);
    const double n = points.size() / (k * cell * k * cell * k * cell);
    EXPECT_NEAR(globalBondOrder(points, k * cell, true, bondCutoff(n)), 0.57452, 1e-4) << k;
  }
  const auto cubic = lattice({{0, 0, 0}}, 6, 1.1);
  EXPECT_NEAR(globalBondOrder(cubic, 6 * 1.1, true, 1.3), 0.35355, 1e-4);
  // A lattice turned as a whole keeps its Q6.
  std::vector<std::array<double, 3>> turned;
  const double c = 0.6, s = 0.8;
  for (const auto& p : lattice(fcc, 3, 1.6))
    turned.push_back({c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]});
  EXPECT_NEAR(globalBondOrder(turned, 100, false, bondCutoff(1.0 / (1.6 * 1.6 * 1.6 / 4))), 0.5745,
              0.03);

  std::mt19937 random(5);
  std::uniform_real_distribution<double> place(0, 20);
  std::vector<std::array<double, 3>> fluid(8000);
  for (auto& p : fluid) p = {place(random), place(random), place(random)};
  for (bool periodic : {true, false}) {
    EXPECT_LT(globalBondOrder(fluid, 20, periodic, bondCutoff(1.0)), 0.05) << periodic;
  }
  EXPECT_EQ(globalBondOrder(std::vector<std::array<double, 3>>{{1, 1, 1}}, 10, true, 1.4), 0);
}

}  // namespace
}  // namespace quendra
