/*
 * Carries out the event at the front of the list when walls reflect. Each handler changes
 * velocities but leaves positions alone, then repredicts every molecule it touched, since the old
 * predictions assumed the old velocities. Wall hits also add the speed along the wall's normal to
 * the running impulse sum, once per hit and not doubled for the reversal.
 */
#include <cmath>

#include "engine/collision_engine.h"
#include "engine/pair_exchange.h"

namespace quendra {

namespace {

// Returns a reference so that the caller can flip the component in place. Any kind other than
// WallX or WallY selects vz, so only face kinds may be passed.
MoleculeSet::Column& velocityColumn(MoleculeSet& s, std::int16_t kind) {
  if (kind == WallX) return s.vx;
  if (kind == WallY) return s.vy;
  return s.vz;
}

void reflectOffFace(CollisionEngine& engine, int a, std::int16_t kind) {
  double& v = velocityColumn(engine.molecules, kind)[a];
  engine.measurements.wallImpulseSum += std::fabs(v);
  // A sign change keeps the speed, so speedSquared stays valid without an update.
  v = -v;
  engine.measurements.wallHitCount += 1.0;
  repredictMolecule(engine, a);
}

void reflectOffSphere(CollisionEngine& engine, int a) {
  MoleculeSet& s = engine.molecules;
  // The actual distance from the centre, so the normal is a unit vector even
  // when rounding has left the molecule a little off the wall.
  const double g = 1 / std::sqrt(s.x[a] * s.x[a] + s.y[a] * s.y[a] + s.z[a] * s.z[a]);
  const double nx = g * s.x[a], ny = g * s.y[a], nz = g * s.z[a];
  const double speed = std::sqrt(s.speedSquared[a]);
  const double ux = s.vx[a] / speed, uy = s.vy[a] / speed, uz = s.vz[a] / speed;
  const double c = nx * ux + ny * uy + nz * uz;
  // Takes away twice the normal component: with normal (1, 0, 0) and velocity (3, 4, 0), speed is
  // 5 and c is 0.6, giving (-3, 4, 0).
  s.vx[a] = s.vx[a] - speed * nx * c * 2.0;
  s.vy[a] = s.vy[a] - speed * ny * c * 2.0;
  s.vz[a] = s.vz[a] - speed * nz * c * 2.0;
  engine.measurements.wallImpulseSum += std::fabs(speed * c);
  engine.measurements.wallHitCount += 1.0;
  repredictMolecule(engine, a);
}

void collidePair(CollisionEngine& engine, int a, int b) {
  const MoleculeSet& s = engine.molecules;
  // The separation runs from a to b, with no image shift.
  detail::exchangeAlongLineOfCentres(engine, a, b, s.x[b] - s.x[a], s.y[b] - s.y[a],
                                     s.z[b] - s.z[a]);
  repredictMolecule(engine, a);
  repredictMolecule(engine, b);
}

}  // namespace

void respondToEvent(CollisionEngine& engine) {
  const CollisionEvent event = firstEvent(engine.events);
  switch (event.kind) {
    case PairCollision:
      collidePair(engine, event.molecule, event.partner);
      break;
    case WallX:
    case WallY:
    case WallZ:
      reflectOffFace(engine, event.molecule, event.kind);
      break;
    case SphereWall:
      reflectOffSphere(engine, event.molecule);
      break;
    default:
      break;  // image pairs exist only with periodic boundaries
  }
}

void repredictMolecule(CollisionEngine& engine, int m) {
  repredictWallEvents(engine, m);
  if (engine.parameters.pairCollisions != PairCollisionsOff) repredictPairEvents(engine, m);
}

}  // namespace quendra
