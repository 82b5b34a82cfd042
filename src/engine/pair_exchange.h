// The elastic collision of two equal hard spheres, shared by the responses of
// both boundaries. Internal to the collision engine.
#pragma once

#include <cmath>

#include "engine/collision_engine.h"

namespace quendra::detail {

// Molecules a and b touch with b at (dx, dy, dz) from a, taken to be exactly
// one diameter: the velocity components along the line of centres are
// exchanged, the squared speeds rewritten and the virial and count added to.
inline void exchangeAlongLineOfCentres(CollisionEngine& engine, int a, int b, double dx, double dy,
                                       double dz) {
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
  const double nx = dx / d, ny = dy / d, nz = dz / d;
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
}

}  // namespace quendra::detail
