#include <cmath>

#include "engine/collision_engine.h"

namespace quendra {

namespace {

// Acceptance window of one variant. The cycle start keeps zero and negative
// times, so a molecule that rounding left just outside the wall is sent back
// first; after a response nothing earlier than the tolerance is accepted.
struct WallWindow {
  bool hasLowerBound;
  double lowest;
  double highest;
  bool accepts(double t) const {
    if (hasLowerBound && t < lowest) return false;
    return !(t > highest);
  }
};

void predictFace(CollisionEngine& engine, int m, double position, double velocity,
                 std::int16_t kind, const WallWindow& window) {
  const PhysicalModel& model = engine.model;
  if (std::fabs(velocity) < model.speedTolerance) return;
  const double w = std::copysign(model.halfSize, velocity);
  const double t = (w - position) / velocity;
  if (window.accepts(t)) insertEvent(engine.events, t, static_cast<std::int16_t>(m), 0, kind);
}

void predictSphere(CollisionEngine& engine, int m, double a, const WallWindow& window) {
  const PhysicalModel& model = engine.model;
  const MoleculeSet& s = engine.molecules;
  const double x = s.x[m], y = s.y[m], z = s.z[m];
  const double b = x * s.vx[m] + y * s.vy[m] + z * s.vz[m];
  const double c = model.halfSize * model.halfSize - x * x - y * y - z * z;
  const double radicand = b * b + a * c;
  // Only a molecule left outside by rounding whose path misses the sphere gets
  // here; it has no wall to reach.
  if (radicand < 0) return;
  const double t = (std::sqrt(radicand) - b) / a;
  if (window.accepts(t)) {
    insertEvent(engine.events, t, static_cast<std::int16_t>(m), 0, SphereWall);
  }
}

bool atRest(const CollisionEngine& engine, int m) {
  const MoleculeSet& s = engine.molecules;
  const double tolerance = engine.model.speedTolerance;
  return std::fabs(s.vx[m]) < tolerance && std::fabs(s.vy[m]) < tolerance &&
         std::fabs(s.vz[m]) < tolerance;
}

void predictMolecule(CollisionEngine& engine, int m, bool fromCurrentVelocity,
                     const WallWindow& window) {
  const MoleculeSet& s = engine.molecules;
  if (engine.parameters.container == ContainerSphere) {
    if (atRest(engine, m)) return;
    const double a = fromCurrentVelocity ? s.vx[m] * s.vx[m] + s.vy[m] * s.vy[m] + s.vz[m] * s.vz[m]
                                         : s.speedSquared[m];
    predictSphere(engine, m, a, window);
  } else {
    predictFace(engine, m, s.x[m], s.vx[m], WallX, window);
    predictFace(engine, m, s.y[m], s.vy[m], WallY, window);
    predictFace(engine, m, s.z[m], s.vz[m], WallZ, window);
  }
}

}  // namespace

void predictWallEvents(CollisionEngine& engine) {
  const WallWindow window{false, 0, engine.cycleInterval};
  for (int i = 1; i <= engine.parameters.moleculeCount; ++i) {
    predictMolecule(engine, i, false, window);
  }
}

void repredictWallEvents(CollisionEngine& engine, int m) {
  const WallWindow window{true, engine.model.timeTolerance, engine.cycleInterval};
  predictMolecule(engine, m, true, window);
}

}  // namespace quendra
