#include "model/walled_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace quendra {
namespace {

// The share of the collision shell inside the region, counted directly: a
// centre drawn uniformly in the region, a direction drawn uniformly on the
// sphere, and whether the point one diameter along it is inside too.
double shellInsideBySampling(const WalledBox& box, int samples) {
  std::mt19937_64 generator(12345);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double half = box.shape == WalledShape::Cube ? box.reach / 2 : box.reach;
  auto inside = [&](double x, double y, double z) {
    if (box.shape == WalledShape::Cube) {
      return std::fabs(x) <= half && std::fabs(y) <= half && std::fabs(z) <= half;
    }
    return x * x + y * y + z * z <= half * half;
  };
  int hits = 0;
  for (int s = 0; s < samples; ++s) {
    double x, y, z;
    do {
      x = half * unit(generator);
      y = half * unit(generator);
      z = half * unit(generator);
    } while (!inside(x, y, z));
    double ux, uy, uz, r2;
    do {
      ux = unit(generator);
      uy = unit(generator);
      uz = unit(generator);
      r2 = ux * ux + uy * uy + uz * uz;
    } while (r2 > 1 || r2 < 1e-6);
    const double r = std::sqrt(r2);
    if (inside(x + ux / r, y + uy / r, z + uz / r)) ++hits;
  }
  return static_cast<double>(hits) / samples;
}

TEST(WalledBox, CollisionShellInsideMatchesDirectCount) {
  constexpr int kSamples = 400000;
  const WalledBox boxes[] = {
      {WalledShape::Cube, 1.0},   {WalledShape::Cube, 2.5},   {WalledShape::Cube, 12.8},
      {WalledShape::Sphere, 0.6}, {WalledShape::Sphere, 2.0}, {WalledShape::Sphere, 8.0},
  };
  for (const WalledBox& box : boxes) {
    SCOPED_TRACE((box.shape == WalledShape::Cube ? "cube of edge " : "sphere of radius ") +
                 std::to_string(box.reach));
    const double counted = shellInsideBySampling(box, kSamples);
    const double error = std::sqrt(counted * (1 - counted) / kSamples);
    EXPECT_NEAR(collisionShellInside(box), counted, 4 * error);
  }
}

}  // namespace
}  // namespace quendra
