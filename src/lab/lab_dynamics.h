// Inside the lab engine: the state's small steps and the parts' entry points
// into each other, for lab_dynamics.cpp (the events), lab_gas.cpp (set-up,
// frames and actions) and lab_readouts.cpp (measurements). Not for users of
// the engine: they see lab/lab_gas.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "lab/lab_gas.h"

namespace quendra::lab::detail {

inline constexpr std::int8_t kNone = 0, kPair = 1, kCross = 2, kWall = 3;

inline double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline const LabSpecies& speciesOf(const LabGas& g, int i) {
  return g.setup.species[g.species[i]];
}
inline double radiusOf(const LabGas& g, int i) {
  return g.molecule[i].radius;
}
inline double massOf(const LabGas& g, int i) {
  return speciesOf(g, i).mass;
}
inline bool periodic(const LabGas& g) {
  return g.setup.boundary == LabBoundary::Periodic;
}

inline double pistonAt(const LabGas& g, double t) {
  return g.high.x + g.pistonSpeed * (t - g.pistonTime);
}
inline double extent(const LabGas& g, int axis, double t) {
  return axis == 0 ? pistonAt(g, t) : g.high[axis];
}
inline double largestDiameter(const LabGas& g) {
  double d = g.setup.species[0].diameter;
  if (g.setup.speciesCount > 1) d = std::max(d, g.setup.species[1].diameter);
  return d;
}

inline Vec3 positionAt(const LabGas& g, int i, double t) {
  const double dt = t - g.molecule[i].t;
  const Vec3& r = g.molecule[i].r;
  const Vec3& v = g.molecule[i].v;
  return {r.x + v.x * dt, r.y + v.y * dt, r.z + v.z * dt};
}
inline void bringTo(LabGas& g, int i, double t) {
  g.molecule[i].r = positionAt(g, i, t);
  g.molecule[i].t = t;
}

// Random numbers (lab_dynamics.cpp): the model's generator, thirty bits a number.
double uniform(LabGas& g);  // in (0, 1), never 0 or 1
double gaussian(LabGas& g);
std::size_t below(LabGas& g, std::size_t k);  // a whole number in [0, k)
// Normal speed of a molecule leaving a wall at temperature t.
double fluxSpeed(LabGas& g, double mass, double t);

// The calendar and the cells (lab_dynamics.cpp).
void schedule(LabGas& g, int slot);
void unschedule(LabGas& g, int slot);
int cellOf(const LabGas& g, const Vec3& r);
void unlinkCell(LabGas& g, int i);
void linkCell(LabGas& g, int i, int c);
void fitCells(LabGas& g);
void rebuildCells(LabGas& g);
Vec3 separation(const LabGas& g, const Vec3& from, const Vec3& to);

// Predictions and events (lab_dynamics.cpp).
void predict(LabGas& g, int i, int axis = -1, int dir = 0);
void predictAll(LabGas& g);
void publish(LabGas& g);
void refit(LabGas& g);
void recordTrail(LabGas& g, int i, bool jump);
void processEvent(LabGas& g, int i);

// Placing molecules (lab_dynamics.cpp).
bool overlapsAny(const LabGas& g, int i, const Vec3& r, double radius);
void activate(LabGas& g, int i, int species, const Vec3& r, const Vec3& v);
void runPumps(LabGas& g, double seconds);

// Measurements (lab_readouts.cpp).
void recordFrame(LabGas& g, double seconds, double startLength);
Estimate meanOf(double sum, double squares, int n);

// Actions (lab_gas.cpp).
double pistonFloor(const LabGas& g);
void finishAction(LabGas& g, double energyBefore, const Vec3& momentumBefore);

}  // namespace quendra::lab::detail
