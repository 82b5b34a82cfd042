#include "model/walled_box.h"

namespace quendra {

namespace {
constexpr double kPi = 3.141592653589793;
}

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

double walledCollisionFactor(const WalledBox& box, double packingFraction) {
  return collisionShellInside(box) - 99.0 / 80.0 * packingFraction * wallSurfaceRatio(box);
}

double walledZ(double bulkZ, double collisionFactor) {
  return 1.0 + (bulkZ - 1.0) * collisionFactor;
}

double walledZFromMiddle(double bulkZAtMiddle, double middlePackingFraction,
                         double packingFraction) {
  return bulkZAtMiddle * middlePackingFraction / packingFraction;
}

}  // namespace quendra
