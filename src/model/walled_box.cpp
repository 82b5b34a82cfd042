#include "model/walled_box.h"

#include <cmath>

#include "model/theory.h"

namespace quendra {

namespace {

constexpr double kPi = 3.141592653589793;

// Beyond White Bear II. A right-angled edge's free energy per unit length,
// beta tau d, starts as 12 e^2 / (5 pi^2): the second virial term that gives
// the exact collision shell's 4 e (2 / pi) (d / L)^2 in a cube's Z. The rest is
// what the walled cubes of this program measure (docs/walled-box.md: fitted to
// the fast engine's cubes of 1,000, 2,000 and 50,000 molecules): beta gamma d^2
// gains kTensionPerE4 e^4, and beta tau d gains kEdgePerE3 e^3 + kEdgePerE4 e^4.
constexpr double kEdgePerE2 = 12.0 / (5.0 * kPi * kPi);
constexpr double kTensionPerE4 = -0.621;
constexpr double kEdgePerE3 = 2.42;
constexpr double kEdgePerE4 = -8.75;

// beta P d^3 of the bulk fluid at packing fraction e.
double reducedPressure(double e) {
  return 6.0 / kPi * e * hardSphereZ(e);
}

// The container's measures in units of d: volume, surface, integrated mean
// curvature of the region the centres reach as the fluid sees it (concave,
// hence negative), and their changes with the volume when the container is
// scaled as a whole.
struct Measures {
  double volume = 0;
  double surface = 0;
  double curvature = 0;
  double edges = 0;               // the length of the cube's right-angled edges
  double surfacePerVolume = 0;    // dA / dV
  double curvaturePerVolume = 0;  // dC / dV
  double edgesPerVolume = 0;      // dE / dV
};

Measures measuresOf(const WalledBox& box) {
  const double l = box.reach;
  if (box.shape == WalledShape::Cube) {
    // Twelve edges of length L, each bent through pi / 2: C = 12 L (pi / 2) / 2.
    return {l * l * l, 6.0 * l * l,    -3.0 * kPi * l, 12.0 * l,
            4.0 / l,   -kPi / (l * l), 4.0 / (l * l)};
  }
  return {4.0 / 3.0 * kPi * l * l * l,
          4.0 * kPi * l * l,
          -4.0 * kPi * l,
          0.0,
          2.0 / l,
          -1.0 / (l * l),
          0.0};
}

}  // namespace

double wallSurfaceRatio(const WalledBox& box) {
  const double x = 1.0 / box.reach;
  return box.shape == WalledShape::Cube ? 6.0 * x : 3.0 * x;
}

double collisionShellInside(const WalledBox& box) {
  const double x = 1.0 / box.reach;
  if (box.shape == WalledShape::Cube) {
    // The shell's directions u: the centres r with r + d u inside form a box
    // of edges L - d |u_i|; E|u_i| = 1/2, E|u_i u_j| = 2 / (3 pi), E|u_x u_y u_z| = 1 / (4 pi).
    return 1.0 - 1.5 * x + 2.0 / kPi * x * x - x * x * x / (4.0 * kPi);
  }
  // The lens of two balls of radius R whose centres are d apart, over one ball.
  return 1.0 - 0.75 * x + x * x * x / 16.0;
}

double thinGasCollisionFactor(const WalledBox& box, double packingFraction) {
  return collisionShellInside(box) - 99.0 / 80.0 * packingFraction * wallSurfaceRatio(box);
}

// The morphometric coefficients of White Bear II fundamental-measure theory
// (Hansen-Goos and Roth, J. Phys.: Condens. Matter 18, 8413 (2006), eq. 24)
// for spheres of radius R = d / 2, at the surface the centres reach:
//   beta gamma = -(3 e / (4 pi R^2))
//                [(1 + 2e + 8e^2 - 5e^3) / (3 (1 - e)^3) + ln(1 - e) / (3 e)]
//   beta kappa = (3 e / (4 pi R))
//                [(4 - 10e + 20e^2 - 8e^3) / (3 (1 - e)^3) + 4 ln(1 - e) / (3 e)]
// with the measured terms beyond them.
WallFreeEnergy hardWallFreeEnergy(double packingFraction) {
  const double e = packingFraction;
  if (e <= 0) return {};
  const double gap = 1.0 - e;
  const double gap3 = 3.0 * gap * gap * gap;
  const double logOverE = std::log1p(-e) / e;
  WallFreeEnergy w;
  const double e3 = e * e * e;
  const double e4 = e3 * e;
  w.tension =
      -(3.0 * e / kPi) * ((1.0 + 2.0 * e + 8.0 * e * e - 5.0 * e * e * e) / gap3 + logOverE / 3.0) +
      kTensionPerE4 * e4;
  w.bending = (3.0 * e / (2.0 * kPi)) *
              ((4.0 - 10.0 * e + 20.0 * e * e - 8.0 * e * e * e) / gap3 + 4.0 * logOverE / 3.0);
  w.edge = kEdgePerE2 * e * e + kEdgePerE3 * e3 + kEdgePerE4 * e4;
  return w;
}

WallFreeEnergy hardWallAdsorption(double packingFraction) {
  const double e = packingFraction;
  if (e <= 0) return {};
  // Central differences; every term is smooth below close packing.
  const double h = 1e-5 * (e < 0.01 ? e * 100.0 : 1.0);
  const WallFreeEnergy above = hardWallFreeEnergy(e + h);
  const WallFreeEnergy below = hardWallFreeEnergy(e - h);
  const double pressureSlope = (reducedPressure(e + h) - reducedPressure(e - h)) / (2.0 * h);
  const double n = 6.0 / kPi * e;
  const double perPressure = -n / (2.0 * h) / pressureSlope;
  return {perPressure * (above.tension - below.tension),
          perPressure * (above.bending - below.bending), perPressure * (above.edge - below.edge)};
}

WalledBulk walledBulk(const WalledBox& box, double packingFraction) {
  const double e = packingFraction;
  WalledBulk result;
  result.bulkPackingFraction = e;
  if (e <= 0) return result;
  const Measures m = measuresOf(box);
  // N = n_b V + Gamma A + Gamma_C C + Gamma_E E over (6 / pi) V:
  // e_b + (pi / 6) (Gamma A + Gamma_C C + Gamma_E E) / V = e.
  auto excess = [&](double eb) {
    const WallFreeEnergy held = hardWallAdsorption(eb);
    return eb +
           kPi / 6.0 *
               (held.tension * m.surface + held.bending * m.curvature + held.edge * m.edges) /
               m.volume -
           e;
  };
  if (excess(e) > 0) {
    double lo = 0.0;
    double hi = e;
    for (int step = 0; step < 80; ++step) {
      const double mid = 0.5 * (lo + hi);
      if (excess(mid) > 0) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    result.bulkPackingFraction = 0.5 * (lo + hi);
  }
  const double eb = result.bulkPackingFraction;
  const WallFreeEnergy wall = hardWallFreeEnergy(eb);
  const double pressure = reducedPressure(eb) - wall.tension * m.surfacePerVolume -
                          wall.bending * m.curvaturePerVolume - wall.edge * m.edgesPerVolume;
  result.z = pressure / (6.0 / kPi * e);
  if (box.molecules > 0) {
    // (e Z)' and (e Z)'' of the bulk fluid, by central differences.
    const double h = 1e-3 * e;
    const double above = (e + h) * hardSphereZ(e + h);
    const double here = e * hardSphereZ(e);
    const double below = (e - h) * hardSphereZ(e - h);
    const double slope = (above - below) / (2.0 * h);
    const double bend = (above - 2.0 * here + below) / (h * h);
    result.z -= e / (2.0 * box.molecules) * bend / slope;
  }
  return result;
}

double walledCollisionFactor(const WalledBox& box, double packingFraction) {
  const double bulkExcess = hardSphereZ(packingFraction) - 1.0;
  if (packingFraction <= 0 || bulkExcess <= 0 || wallSurfaceRatio(box) > 1.0) {
    return thinGasCollisionFactor(box, packingFraction);
  }
  return (walledBulk(box, packingFraction).z - 1.0) / bulkExcess;
}

double walledZ(double bulkZ, double collisionFactor) {
  return 1.0 + (bulkZ - 1.0) * collisionFactor;
}

double walledZFromMiddle(double bulkZAtMiddle, double middlePackingFraction,
                         double packingFraction) {
  return bulkZAtMiddle * middlePackingFraction / packingFraction;
}

}  // namespace quendra
