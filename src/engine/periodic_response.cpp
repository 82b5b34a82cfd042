#include <cmath>

#include "engine/collision_engine.h"
#include "engine/periodic_image.h"

namespace quendra {

namespace {

void crossFace(CollisionEngine& engine, int m, std::int16_t kind) {
  MoleculeSet& s = engine.molecules;
  // Re-enter at the opposite face; the velocity is kept.
  if (kind == WallX) {
    engine.measurements.wallImpulseSum = std::fabs(s.vx[m]) + engine.measurements.wallImpulseSum;
    s.x[m] = -s.x[m];
  } else if (kind == WallY) {
    engine.measurements.wallImpulseSum = std::fabs(s.vy[m]) + engine.measurements.wallImpulseSum;
    s.y[m] = -s.y[m];
  } else {
    engine.measurements.wallImpulseSum = std::fabs(s.vz[m]) + engine.measurements.wallImpulseSum;
    s.z[m] = -s.z[m];
  }
}

void crossSphere(CollisionEngine& engine, int m) {
  MoleculeSet& s = engine.molecules;
  const double x = s.x[m], y = s.y[m], z = s.z[m];
  const double g = 1 / std::sqrt(x * x + y * y + z * z);
  const double w = std::sqrt(s.speedSquared[m]);
  const double cosine = (g * x) * (s.vx[m] / w) + (g * y) * (s.vy[m] / w) + (g * z) * (s.vz[m] / w);
  engine.measurements.wallImpulseSum = std::fabs(cosine * w) + engine.measurements.wallImpulseSum;
  // Re-enter at the diametrically opposite point of the wall.
  s.x[m] = -x;
  s.y[m] = -y;
  s.z[m] = -z;
}

double shiftedIf(bool flagged, double c, double cellEdge) {
  return flagged ? detail::imageOf(c, cellEdge) : c;
}

void collidePeriodicPair(CollisionEngine& engine, int m, int p, std::int16_t kind) {
  MoleculeSet& s = engine.molecules;
  const double d = engine.model.diameter;
  const double cx = (s.vx[m] + s.vx[p]) * 0.5;
  const double cy = (s.vy[m] + s.vy[p]) * 0.5;
  const double cz = (s.vz[m] + s.vz[p]) * 0.5;
  double ux = s.vx[m] - cx, uy = s.vy[m] - cy, uz = s.vz[m] - cz;
  const double u = std::sqrt(ux * ux + uy * uy + uz * uz);
  ux = ux / u;
  uy = uy / u;
  uz = uz / u;

  double dx = 0, dy = 0, dz = 0;
  if (kind == PairCollision) {
    dx = s.x[p] - s.x[m];
    dy = s.y[p] - s.y[m];
    dz = s.z[p] - s.z[m];
  } else {
    // The flags alone say which coordinates meet through their images, so the
    // separation the search found is rebuilt whatever the coordinates are now.
    const double edge = engine.model.halfSize + engine.model.halfSize;
    dx = shiftedIf(kind & partnerImageX, s.x[p], edge) -
         shiftedIf(kind & moleculeImageX, s.x[m], edge);
    dy = shiftedIf(kind & partnerImageY, s.y[p], edge) -
         shiftedIf(kind & moleculeImageY, s.y[m], edge);
    dz = shiftedIf(kind & partnerImageZ, s.z[p], edge) -
         shiftedIf(kind & moleculeImageZ, s.z[m], edge);
  }
  // The separation at contact is taken to be exactly one diameter.
  const double nx = dx / d, ny = dy / d, nz = dz / d;
  const double c = ux * nx + uy * ny + uz * nz;
  engine.measurements.collisionVirialSum = d * u * c * 2 + engine.measurements.collisionVirialSum;
  ux = ux - c * nx * 2;
  uy = uy - c * ny * 2;
  uz = uz - c * nz * 2;
  s.vx[m] = ux * u + cx;
  s.vx[p] = cx - ux * u;
  s.vy[m] = cy + uy * u;
  s.vy[p] = cy - uy * u;
  s.vz[m] = cz + uz * u;
  s.vz[p] = cz - uz * u;
  s.speedSquared[m] = s.vx[m] * s.vx[m] + s.vy[m] * s.vy[m] + s.vz[m] * s.vz[m];
  s.speedSquared[p] = s.vx[p] * s.vx[p] + s.vy[p] * s.vy[p] + s.vz[p] * s.vz[p];
  engine.measurements.pairCollisionCount = 1 + engine.measurements.pairCollisionCount;
  repredictMoleculePeriodic(engine, m);
  repredictMoleculePeriodic(engine, p);
}

}  // namespace

void respondPeriodic(CollisionEngine& engine) {
  const CollisionEvent event = firstEvent(engine.events);
  const int m = event.molecule;
  if (event.kind == PairCollision || event.kind > 5) {
    collidePeriodicPair(engine, m, event.partner, event.kind);
    return;
  }
  if (event.kind == WallX || event.kind == WallY || event.kind == WallZ) {
    crossFace(engine, m, event.kind);
  } else if (event.kind == SphereWall) {
    crossSphere(engine, m);
  } else {
    return;  // no other kind reaches the front of the list
  }
  engine.measurements.wallHitCount = 1 + engine.measurements.wallHitCount;
  repredictMoleculePeriodic(engine, m);
}

void repredictMoleculePeriodic(CollisionEngine& engine, int m) {
  repredictWallEvents(engine, m);
  if (engine.parameters.pairCollisions != PairCollisionsOff) {
    repredictPeriodicPairEvents(engine, m);
  }
}

}  // namespace quendra
