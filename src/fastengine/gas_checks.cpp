// Checks on the state of the fast engine, for tests and benchmarks.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"
#include "model/bond_order.h"

namespace quendra::fast {

// Velocities change only at events, so the sum needs no molecule moved to now. Every molecule has
// unit mass, as in the collision rule.
double kineticEnergy(const GasState& g) {
  long double sum = 0;
  for (const Molecule& m : liveMolecules(g)) {
    // Each square is worked out in double; only the running sum is long double, so that many small
    // terms lose less to rounding.
    sum += static_cast<long double>(m.vx * m.vx + m.vy * m.vy + m.vz * m.vz);
  }
  return static_cast<double>(sum * 0.5L);
}

// Collisions leave this unchanged up to rounding, but a reflecting wall turns one component round,
// so it is conserved only in the periodic cube.
std::array<double, 3> totalMomentum(const GasState& g) {
  long double p[3] = {0, 0, 0};
  for (const Molecule& m : liveMolecules(g)) {
    p[0] += m.vx;
    p[1] += m.vy;
    p[2] += m.vz;
  }
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

// Each molecule's stored position belongs to its own time m.t; this carries it on to now in a copy
// and leaves the state as it was.
std::array<double, 3> currentPosition(const GasState& g, std::int32_t i) {
  const Molecule& m = g.molecules[i];
  const double dt = g.now - m.t;
  std::array<double, 3> p{m.vx * dt + m.x, m.vy * dt + m.y, m.vz * dt + m.z};
  if (g.periodic) {
    // Folds into the cube from either side: with an edge of 10, -0.5 gives 9.5 and 10.2 gives 0.2.
    for (double& c : p) c -= g.edge * std::floor(c / g.edge);
  }
  return p;
}

// Looks only in the 27 cells around each molecule, and meets a pair from both sides. If no cell
// holds another molecule, the result is the root of kNever.
double closestApproach(const GasState& g) {
  double best = kNever;
  for (std::int32_t i = 0; i < g.n; ++i) {
    const Molecule& a = g.molecules[i];
    const double ta = g.now - a.t;
    const double ax = a.vx * ta + a.x, ay = a.vy * ta + a.y, az = a.vz * ta + a.z;
    // The tables start one cell before the cube, so coordinate 0 with dx = -1 reads entry 0.
    const int cx = cellCoordinate(a.cell, 0) + 1;
    const int cy = cellCoordinate(a.cell, 1) + 1;
    const int cz = cellCoordinate(a.cell, 2) + 1;
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const std::size_t ix = static_cast<std::size_t>(cx + dx);
          const std::size_t iy = static_cast<std::size_t>(cy + dy);
          const std::size_t iz = static_cast<std::size_t>(cz + dz);
          const std::int32_t cell = g.partX[ix] + g.partY[iy] + g.partZ[iz];
          forEachInCell(g, cell, [&](std::int32_t k) {
            if (k == i) return;
            const Molecule& b = g.molecules[k];
            const double tb = g.now - b.t;
            // The shift of that layer places the partner's image beside a, so no nearest-image
            // step is needed.
            const double rx = b.vx * tb + b.x + g.shift[ix] - ax;
            const double ry = b.vy * tb + b.y + g.shift[iy] - ay;
            const double rz = b.vz * tb + b.z + g.shift[iz] - az;
            best = std::min(best, rx * rx + ry * ry + rz * rz);
          });
        }
      }
    }
  }
  return std::sqrt(best);
}

double globalBondOrder(const GasState& g) {
  std::vector<std::array<double, 3>> positions(static_cast<std::size_t>(g.n));
  for (std::int32_t i = 0; i < g.n; ++i)
    positions[static_cast<std::size_t>(i)] = currentPosition(g, i);
  const double density = static_cast<double>(g.n) / (g.edge * g.edge * g.edge);
  // The qualifier is needed: inside this namespace the plain name finds this function first.
  return quendra::globalBondOrder(positions, g.edge, g.periodic, bondCutoff(density));
}

bool allInsideCube(const GasState& g) {
  // With lists in the periodic cube a centre may rightly lie a little outside, so the skins are
  // tested instead.
  if (g.periodic && neighbourListsOn(g)) return listsHoldTheirSkins(g);
  const double slack = 1e-9 * std::max(1.0, g.edge);
  for (const Molecule& m : liveMolecules(g)) {
    const double dt = g.now - m.t;
    // Not folded as in currentPosition, which would hide a periodic molecule that had strayed.
    const double p[3] = {m.vx * dt + m.x, m.vy * dt + m.y, m.vz * dt + m.z};
    for (double c : p) {
      // Written as a negation so that a NaN coordinate fails too.
      if (!(c >= -slack && c <= g.edge + slack)) return false;
    }
  }
  return true;
}

}  // namespace quendra::fast
