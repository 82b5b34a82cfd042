// A small gas for the collision-engine tests: the records a run owns, a model
// with exact binary sizes, and molecules set by hand.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/collision_engine.h"
#include "engine/event_list.h"

namespace quendra::testing {

struct TestGas {
  RunParameters parameters;
  PhysicalModel model;
  MoleculeSet molecules;
  EventList events;
  Measurements measurements;
  double cycleInterval = 1e-9;

  // Argon at 300 K. The sizes are then replaced by powers of two so that the
  // expected times and positions of the tests come out exactly.
  explicit TestGas(int n, std::int16_t container = ContainerCube,
                   std::int16_t boundary = BoundaryReflecting,
                   std::int16_t pairCollisions = PairCollisionsOn) {
    parameters = defaultRunParameters();
    parameters.moleculeCount = static_cast<std::int16_t>(n);
    parameters.diameter = 0.34;
    parameters.molarMass = 399.5;
    parameters.volume = 100;
    parameters.velocityDistribution = VelocitiesEqualSpeeds;
    parameters.container = container;
    parameters.pairCollisions = pairCollisions;
    parameters.boundary = boundary;
    model = makePhysicalModel(parameters);
    setSizes(std::ldexp(1.0, -28), std::ldexp(1.0, -31), std::ldexp(1.0, -30));
    reserveEvents(events);
  }

  // halfSize h, diameter d and stepDistance, with the quantities derived from them.
  void setSizes(double h, double d, double step) {
    model.halfSize = h;
    model.diameter = d;
    model.diameterSquared = d * d;
    model.stepDistance = step;
    model.lengthTolerance = model.epsilon * h;
    model.timeTolerance = model.lengthTolerance / model.rmsSpeed;
  }

  double h() const { return model.halfSize; }
  double d() const { return model.diameter; }
  double searchRadius() const { return (model.stepDistance + model.stepDistance) + model.diameter; }
  double imageThreshold() const { return model.halfSize - 0.5 * model.diameter; }

  void set(int i, double x, double y, double z, double vx, double vy, double vz) {
    molecules.x[i] = x;
    molecules.y[i] = y;
    molecules.z[i] = z;
    molecules.vx[i] = vx;
    molecules.vy[i] = vy;
    molecules.vz[i] = vz;
    molecules.speedSquared[i] = vx * vx + vy * vy + vz * vz;
  }

  CollisionEngine engine() {
    return CollisionEngine{parameters, model, molecules, events, measurements, cycleInterval};
  }

  // Puts the event due now at the front of an otherwise empty list and
  // responds to it as a run with this gas's boundary does.
  void respond(int molecule, int partner, std::int16_t kind) {
    clearEvents(events);
    insertEvent(events, 0, static_cast<std::int16_t>(molecule), static_cast<std::int16_t>(partner),
                kind);
    CollisionEngine e = engine();
    if (parameters.boundary == BoundaryPeriodic) {
      respondPeriodic(e);
    } else {
      respondToEvent(e);
    }
  }

  std::vector<CollisionEvent> eventVector() const {
    std::vector<CollisionEvent> all;
    for (int p = 1; p <= events.count; ++p) all.push_back(eventAt(events, p));
    return all;
  }

  // Random positions inside the container (overlaps allowed; the rules must cope)
  // with Gaussian velocities at about the thermal speed. A share of the molecules
  // sits close to the faces so that images and crossings are exercised.
  // The step distance is `stepInDiameters` diameters, at most a fifth of halfSize.
  void randomise(std::uint32_t seed, double packingFraction, double stepInDiameters = 3) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> normal(0.0, model.rmsSpeed / std::sqrt(3.0));
    const int n = parameters.moleculeCount;
    // Size the molecules for the wanted packing fraction of the container.
    const double pi = model.pi;
    const double containerVolume = parameters.container == ContainerSphere
                                       ? 4.0 / 3.0 * pi * h() * h() * h()
                                       : 8 * h() * h() * h();
    const double d = std::cbrt(packingFraction * containerVolume * 6 / (pi * n));
    setSizes(h(), d, std::min(h() * 0.2, stepInDiameters * d));
    const bool sphere = parameters.container == ContainerSphere;
    for (int i = 1; i <= n; ++i) {
      double r[3] = {0, 0, 0};
      do {
        for (double& c : r) c = unit(generator) * h();
      } while (sphere && r[0] * r[0] + r[1] * r[1] + r[2] * r[2] > h() * h());
      // Every fifth molecule close to an x face, every seventh close to a y face.
      const int axis = i % 5 == 0 ? 0 : i % 7 == 0 ? 1 : -1;
      if (axis >= 0) {
        r[axis] = std::copysign(h() - 0.6 * d * std::fabs(unit(generator)), r[axis]);
        if (sphere) {
          // Keep the point inside the sphere: squeeze the other coordinates.
          const double room = std::sqrt(h() * h() - r[axis] * r[axis]) * 0.5;
          for (int k = 0; k < 3; ++k) {
            if (k != axis) r[k] = unit(generator) * room;
          }
        }
      }
      set(i, r[0], r[1], r[2], normal(generator), normal(generator), normal(generator));
    }
    double fastest = 0;
    for (int i = 1; i <= n; ++i) {
      fastest = std::max({fastest, std::fabs(molecules.vx[i]), std::fabs(molecules.vy[i]),
                          std::fabs(molecules.vz[i])});
    }
    model.maxComponentSpeed = fastest;
    cycleInterval = model.stepDistance / fastest;
  }
};

inline bool sameEvent(const CollisionEvent& a, const CollisionEvent& b) {
  return a.time == b.time && a.molecule == b.molecule && a.partner == b.partner && a.kind == b.kind;
}

}  // namespace quendra::testing
