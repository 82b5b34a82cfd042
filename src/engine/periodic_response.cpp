/*
 * Carries out the event at the front of the list when molecules pass through the boundary instead
 * of bouncing. A wall event moves its molecule to the opposite side, while a pair event rebuilds
 * the separation and hands it to the exchange. Positions are used as they stand, so the molecules
 * must already have been advanced to the moment of the event. Either path ends by repredicting the
 * molecules involved, which has to come after their state has changed.
 */
#include <cmath>

#include "engine/collision_engine.h"
#include "engine/pair_exchange.h"
#include "engine/periodic_image.h"

namespace quendra {

namespace {

void crossFace(CollisionEngine& engine, int m, std::int16_t kind) {
  MoleculeSet& s = engine.molecules;
  // Re-enter at the opposite face; the velocity is kept.
  if (kind == WallX) {
    engine.measurements.wallImpulseSum = std::fabs(s.vx[m]) + engine.measurements.wallImpulseSum;
    // This lands on the opposite face only because the molecule is at the wall: with a half size
    // of 5, x = 5 becomes -5, and at vx = 2 the next face is 10 / 2 = 5 time units away.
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
  // The speed divides out again below, so cosine * w is the velocity along the radius. A molecule
  // at rest gets no sphere event, which keeps w from being zero.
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
  const MoleculeSet& s = engine.molecules;
  double dx = s.x[p] - s.x[m];
  double dy = s.y[p] - s.y[m];
  double dz = s.z[p] - s.z[m];
  if (kind != PairCollision) {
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
  detail::exchangeAlongLineOfCentres(engine, m, p, dx, dy, dz);
  repredictMoleculePeriodic(engine, m);
  repredictMoleculePeriodic(engine, p);
}

}  // namespace

void respondPeriodic(CollisionEngine& engine) {
  // Held as a local copy because repredicting inserts into the same event list.
  const CollisionEvent event = firstEvent(engine.events);
  const int m = event.molecule;
  // Kinds above 5 carry image flags in their bits.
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
