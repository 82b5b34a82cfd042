#include "model/walled_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/theory.h"

namespace quendra {
namespace {

constexpr double kPi = 3.141592653589793;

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

// The walls' free energy at low density, where the virial expansion of a
// gas at a plane wall gives it exactly: gamma d^2 / kT = -9 e^2 / (2 pi),
// Gamma d^2 = 9 e^2 / pi, the bending term starts at e^3, and a right-angled
// edge holds tau d / kT = 12 e^2 / (5 pi^2).
TEST(WalledBox, WallFreeEnergyHasTheLowDensityLimits) {
  for (const double e : {1e-3, 1e-4}) {
    SCOPED_TRACE("packing fraction " + std::to_string(e));
    const WallFreeEnergy free = hardWallFreeEnergy(e);
    const WallFreeEnergy held = hardWallAdsorption(e);
    EXPECT_NEAR(free.tension / (-9 * e * e / (2 * kPi)), 1, 10 * e);
    EXPECT_NEAR(free.bending / (19 * e * e * e / (3 * kPi)), 1, 10 * e);
    EXPECT_NEAR(held.tension / (9 * e * e / kPi), 1, 10 * e);
    EXPECT_NEAR(free.edge / (12 * e * e / (5 * kPi * kPi)), 1, 20 * e);
  }
}

// To first order in the density the collision rate of a walled gas over the
// bulk fluid's is the share of the collision shell inside, exactly.
// In a cube that share carries the edges' (2 / pi) (d / L)^2, which the
// morphometric form's surface and bending terms have not; the edges' own
// free energy gives it.
TEST(WalledBox, ThinCubeCarriesTheExactShellsEdgeTerm) {
  constexpr double e = 1e-5;
  for (const double edge : {12.0, 20.0, 40.0}) {
    SCOPED_TRACE("edge " + std::to_string(edge));
    const WalledBox box{WalledShape::Cube, edge};
    const double edgeTerm = 2 / kPi / (edge * edge);
    EXPECT_NEAR(walledCollisionFactor(box, e), collisionShellInside(box), 0.02 * edgeTerm);
  }
}

// A closed box of N molecules: at low density its N (N - 1) / 2 pairs lower
// Z - 1 by 1 / N against the thermodynamic limit at the same density.
TEST(WalledBox, ClosedBoxOfNMoleculesHasItsPairsNotNSquaredOverTwo) {
  constexpr double e = 1e-4;
  for (const WalledShape shape : {WalledShape::Cube, WalledShape::Sphere}) {
    for (const double n : {200.0, 5000.0}) {
      const double limit = walledBulk({shape, 1e3}, e).z - 1;
      const double closed = walledBulk({shape, 1e3, n}, e).z - 1;
      EXPECT_NEAR(closed / limit, 1 - 1 / n, 0.01 / n);
    }
  }
}

// Two derivations of the same terms: the walls' free energy with the Gibbs
// adsorption, and the thin gas's collision shell with the pair density
// expanded to first order. In a large box they share Z to second order in the
// density and first order in A d / V: Z = 1 + 4 e + 10 e^2 - e s - 7.45 e^2 s.
TEST(WalledBox, WallFreeEnergyAgreesWithTheThinGasExpansion) {
  for (const WalledBox box :
       {WalledBox{WalledShape::Cube, 1e5}, WalledBox{WalledShape::Sphere, 5e4}}) {
    for (const double e : {5e-4, 1e-3}) {
      SCOPED_TRACE("packing fraction " + std::to_string(e));
      const double s = wallSurfaceRatio(box);
      const double bulkZ = hardSphereZ(e);
      const double thinZ = walledZ(bulkZ, thinGasCollisionFactor(box, e));
      const double boxZ = walledBulk(box, e).z;
      // The walls' whole effect, and the part of it at second order.
      EXPECT_NEAR(boxZ - bulkZ, thinZ - bulkZ, 0.03 * 7.45 * e * e * s);
      EXPECT_GT(bulkZ - boxZ, 0.9 * e * s);
    }
  }
}

// The Gibbs adsorption equation, d(gamma) = -Gamma d(mu) with d(mu) = dP / n
// at fixed temperature, in its integral form: the molecules each wall term
// holds, integrated over the chemical potential between two densities, give
// back that term's change. A term added to the free energy and not to the
// adsorption, or the other way round, breaks it.
TEST(WalledBox, AdsorptionIntegratesBackToTheWallsFreeEnergy) {
  const auto reducedPressure = [](double e) { return 6.0 / kPi * e * hardSphereZ(e); };
  struct Span {
    double from, to;
  };
  for (const Span span : {Span{0.02, 0.2}, Span{0.2, 0.35}, Span{0.35, 0.48}}) {
    SCOPED_TRACE("packing fraction " + std::to_string(span.from) + " to " +
                 std::to_string(span.to));
    // Simpson's rule over e of Gamma / n dP/de.
    constexpr int kSteps = 400;
    const double h = (span.to - span.from) / kSteps;
    WallFreeEnergy integral;
    for (int i = 0; i <= kSteps; ++i) {
      const double e = span.from + i * h;
      const double weight = (i == 0 || i == kSteps) ? 1 : (i % 2 ? 4 : 2);
      const double slope = (reducedPressure(e + 1e-6) - reducedPressure(e - 1e-6)) / 2e-6;
      const double perMu = weight * h / 3 * slope / (6.0 / kPi * e);
      const WallFreeEnergy held = hardWallAdsorption(e);
      integral.tension += held.tension * perMu;
      integral.bending += held.bending * perMu;
      integral.edge += held.edge * perMu;
    }
    const WallFreeEnergy a = hardWallFreeEnergy(span.from);
    const WallFreeEnergy b = hardWallFreeEnergy(span.to);
    EXPECT_NEAR(integral.tension, a.tension - b.tension, 1e-6 * std::fabs(b.tension) + 1e-9);
    EXPECT_NEAR(integral.bending, a.bending - b.bending, 1e-6 * std::fabs(b.bending) + 1e-9);
    EXPECT_NEAR(integral.edge, a.edge - b.edge, 1e-6 * std::fabs(b.edge) + 1e-9);
  }
}

// In a large box the walls move Z by a surface term the shape does not enter:
// with s = A d / V, Z - Z_bulk = -s (dP/dn Gamma + (2/3) gamma) / (n kT), the
// adsorption thinning the middle and the tension pulling on the walls, alike
// in a cube and a sphere of the same s.
TEST(WalledBox, CubeAndSphereShareTheSurfaceTermOfALargeBox) {
  for (const double e : {0.1, 0.3, 0.45}) {
    SCOPED_TRACE("packing fraction " + std::to_string(e));
    const double n = 6.0 / kPi * e;
    const double slope = 6.0 / kPi *
                         ((e + 1e-6) * hardSphereZ(e + 1e-6) - (e - 1e-6) * hardSphereZ(e - 1e-6)) /
                         2e-6;
    const WallFreeEnergy free = hardWallFreeEnergy(e);
    const WallFreeEnergy held = hardWallAdsorption(e);
    // The middle loses Gamma s of number density, which lowers its pressure by dP/dn of it.
    const double surfaceTerm = -(slope * kPi / 6.0 * held.tension + 2.0 / 3.0 * free.tension) / n;
    for (const WalledBox box :
         {WalledBox{WalledShape::Cube, 6e4}, WalledBox{WalledShape::Sphere, 3e4}}) {
      const double s = wallSurfaceRatio(box);
      EXPECT_NEAR((walledBulk(box, e).z - hardSphereZ(e)) / s, surfaceTerm,
                  2e-3 * std::fabs(surfaceTerm));
    }
  }
}

// Dense gases: the wall layers hold molecules out of the middle, and in a
// large box the middle is the bulk fluid at the mean density again.
TEST(WalledBox, MiddleHoldsTheBulkFluidOfTheMeanDensityOnlyInLargeBoxes) {
  for (const WalledShape shape : {WalledShape::Cube, WalledShape::Sphere}) {
    // A d / V = 0.4: a cube 15 diameters across, a sphere of radius 7.5.
    const WalledBulk small = walledBulk({shape, shape == WalledShape::Cube ? 15.0 : 7.5}, 0.45);
    EXPECT_LT(small.bulkPackingFraction, 0.42);
    EXPECT_LT(small.z, 0.8 * hardSphereZ(0.45));
    const WalledBulk large = walledBulk({shape, 1e5}, 0.45);
    EXPECT_NEAR(large.bulkPackingFraction, 0.45, 1e-4);
    EXPECT_NEAR(large.z / hardSphereZ(0.45), 1, 1e-3);
    EXPECT_NEAR(walledCollisionFactor({shape, 1e5}, 0.45), 1, 1e-3);
  }
}

// Where the walls' layers fill the box the thin gas's factor stands.
TEST(WalledBox, TinyBoxesKeepTheThinGasFactor) {
  for (const WalledBox box : {WalledBox{WalledShape::Cube, 4}, WalledBox{WalledShape::Sphere, 2}}) {
    EXPECT_EQ(walledCollisionFactor(box, 0.2), thinGasCollisionFactor(box, 0.2));
  }
  EXPECT_EQ(walledCollisionFactor({WalledShape::Cube, 12}, 0),
            collisionShellInside({WalledShape::Cube, 12}));
}

}  // namespace
}  // namespace quendra
