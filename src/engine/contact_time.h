// The contact time of two equal hard spheres, shared by the pair searches of
// both boundaries. Internal to the collision engine.
#pragma once

#include <cmath>

#include "engine/collision_engine.h"

namespace quendra::detail {

struct PairLimits {
  double searchRadius;
  double squaredSpeedTolerance;
  double timeTolerance;
  double diameterSquared;
  double cycleInterval;
};

inline PairLimits pairLimits(const CollisionEngine& engine) {
  const PhysicalModel& model = engine.model;
  return PairLimits{(model.stepDistance + model.stepDistance) + model.diameter,
                    model.squaredSpeedTolerance, model.timeTolerance, model.diameterSquared,
                    engine.cycleInterval};
}

// Finishes the contact test once the relative speed has passed (vv not below the
// tolerance, q = -(1 / vv)): approach, discriminant and acceptance window.
inline bool approachTime(double dx, double dy, double dz, double dvx, double dvy, double dvz,
                         double vv, double q, const PairLimits& limits, double& t) {
  const double b = dx * dvx + dy * dvy + dz * dvz;
  if (b * q < limits.timeTolerance) return false;
  const double rr = dx * dx + dy * dy + dz * dz;
  const double disc = b * b - (rr - limits.diameterSquared) * vv;
  if (disc < 0) return false;
  t = (std::sqrt(disc) + b) * q;
  return !(t < limits.timeTolerance || t > limits.cycleInterval);
}

// Contact time of the pair with reflecting walls; Q's coordinates minus P's.
inline bool contactTime(const MoleculeSet& s, int p, int q, const PairLimits& limits, double& t) {
  if (std::fabs(s.x[q] - s.x[p]) > limits.searchRadius) return false;
  if (std::fabs(s.y[q] - s.y[p]) > limits.searchRadius) return false;
  if (std::fabs(s.z[q] - s.z[p]) > limits.searchRadius) return false;
  const double dvx = s.vx[q] - s.vx[p];
  const double dvy = s.vy[q] - s.vy[p];
  const double dvz = s.vz[q] - s.vz[p];
  const double vv = dvx * dvx + dvy * dvy + dvz * dvz;
  if (vv < limits.squaredSpeedTolerance) return false;
  const double invNeg = -(1 / vv);
  return approachTime(s.x[q] - s.x[p], s.y[q] - s.y[p], s.z[q] - s.z[p], dvx, dvy, dvz, vv, invNeg,
                      limits, t);
}

}  // namespace quendra::detail
