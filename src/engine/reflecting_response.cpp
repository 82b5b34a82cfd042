#include <cmath>

#include "engine/collision_engine.h"

namespace quendra {

namespace {

MoleculeSet::Column& velocityColumn(MoleculeSet& s, std::int16_t kind) {
  if (kind == WallX) return s.vx;
  if (kind == WallY) return s.vy;
  return s.vz;
}

void reflectOffFace(CollisionEngine& engine, int a, std::int16_t kind) {
  double& v = velocityColumn(engine.molecules, kind)[a];
  engine.measurements.wallImpulseSum += std::fabs(v);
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
  s.vx[a] = s.vx[a] - speed * nx * c * 2.0;
  s.vy[a] = s.vy[a] - speed * ny * c * 2.0;
  s.vz[a] = s.vz[a] - speed * nz * c * 2.0;
  engine.measurements.wallImpulseSum += std::fabs(speed * c);
  engine.measurements.wallHitCount += 1.0;
  repredictMolecule(engine, a);
}

void collidePair(CollisionEngine& engine, int a, int b) {
  MoleculeSet& s = engine.molecules;
  const double d = engine.model.diameter;
  const double wx = (s.vx[a] + s.vx[b]) * 0.5;
  const double wy = (s.vy[a] + s.vy[b]) * 0.5;
  const double wz = (s.vz[a] + s.vz[b]) * 0.5;
  double ux = s.vx[a] - wx, uy = s.vy[a] - wy, uz = s.vz[a] - wz;
  const double u = std::sqrt(ux * ux + uy * uy + uz * uz);
  ux = ux / u;
  uy = uy / u;
  uz = uz / u;
  // The centres are taken to be exactly one diameter apart at contact.
  const double nx = (s.x[b] - s.x[a]) / d;
  const double ny = (s.y[b] - s.y[a]) / d;
  const double nz = (s.z[b] - s.z[a]) / d;
  const double c = ux * nx + uy * ny + uz * nz;
  engine.measurements.collisionVirialSum += d * u * c * 2.0;
  ux = ux - c * nx * 2.0;
  uy = uy - c * ny * 2.0;
  uz = uz - c * nz * 2.0;
  s.vx[a] = wx + ux * u;
  s.vx[b] = wx - ux * u;
  s.vy[a] = wy + uy * u;
  s.vy[b] = wy - uy * u;
  s.vz[a] = wz + uz * u;
  s.vz[b] = wz - uz * u;
  s.speedSquared[a] = s.vx[a] * s.vx[a] + s.vy[a] * s.vy[a] + s.vz[a] * s.vz[a];
  s.speedSquared[b] = s.vx[b] * s.vx[b] + s.vy[b] * s.vy[b] + s.vz[b] * s.vz[b];
  engine.measurements.pairCollisionCount += 1.0;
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
