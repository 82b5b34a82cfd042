// A plain event-driven simulation to check the fast engine against: every
// molecule moves at every event, and every pair (through all 27 nearest
// images in the periodic cube) and every face is examined to find the next
// event. Slow and simple; the same units as the engine (diameter, mass and
// kT are one; the cube spans [0, edge]).
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace quendra::fast::testing {

struct ReferenceGas {
  double edge = 0;
  bool periodic = true;
  std::vector<std::array<double, 3>> r, v;
  double time = 0;
  std::size_t collisions = 0;
  double virialSum = 0;
};

inline double referenceContact(const std::array<double, 3>& dr, const std::array<double, 3>& dv) {
  const double b = dr[0] * dv[0] + dr[1] * dv[1] + dr[2] * dv[2];
  if (b >= 0) return std::numeric_limits<double>::infinity();
  const double c = dr[0] * dr[0] + dr[1] * dr[1] + dr[2] * dr[2] - 1.0;
  const double v2 = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
  const double disc = b * b - v2 * c;
  if (disc <= 0) return std::numeric_limits<double>::infinity();
  return std::max(0.0, (-b - std::sqrt(disc)) / v2);
}

// Runs until the gas has made the given number of pair collisions.
inline void runReference(ReferenceGas& gas, std::size_t collisions) {
  const std::size_t n = gas.r.size();
  const double inf = std::numeric_limits<double>::infinity();
  while (gas.collisions < collisions) {
    double best = inf;
    std::size_t bi = 0, bj = 0, axis = 0;
    std::array<double, 3> shift{};
    bool wall = false;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const int images = gas.periodic ? 1 : 0;
        for (int sx = -images; sx <= images; ++sx) {
          for (int sy = -images; sy <= images; ++sy) {
            for (int sz = -images; sz <= images; ++sz) {
              const std::array<double, 3> s{sx * gas.edge, sy * gas.edge, sz * gas.edge};
              std::array<double, 3> dr, dv;
              for (int a = 0; a < 3; ++a) {
                dr[a] = gas.r[j][a] + s[a] - gas.r[i][a];
                dv[a] = gas.v[j][a] - gas.v[i][a];
              }
              const double t = referenceContact(dr, dv);
              if (t < best) {
                best = t;
                bi = i;
                bj = j;
                shift = s;
                wall = false;
              }
            }
          }
        }
      }
      if (!gas.periodic) {
        for (std::size_t a = 0; a < 3; ++a) {
          const double u = gas.v[i][a];
          double t = inf;
          if (u > 0) t = (gas.edge - gas.r[i][a]) / u;
          if (u < 0) t = -gas.r[i][a] / u;
          if (t < best) {
            best = std::max(t, 0.0);
            bi = i;
            axis = a;
            wall = true;
          }
        }
      }
    }
    if (best == inf) return;
    for (std::size_t k = 0; k < n; ++k) {
      for (int a = 0; a < 3; ++a) {
        gas.r[k][a] += gas.v[k][a] * best;
        if (gas.periodic) gas.r[k][a] -= gas.edge * std::floor(gas.r[k][a] / gas.edge);
      }
    }
    gas.time += best;
    if (wall) {
      gas.v[bi][axis] = -gas.v[bi][axis];
      continue;
    }
    std::array<double, 3> dr, dv;
    for (int a = 0; a < 3; ++a) {
      dr[a] = gas.r[bj][a] + shift[a] - gas.r[bi][a];
      // The wrap above may have moved one of the two across the cube.
      if (gas.periodic) dr[a] -= gas.edge * std::round(dr[a] / gas.edge);
      dv[a] = gas.v[bj][a] - gas.v[bi][a];
    }
    const double b = dr[0] * dv[0] + dr[1] * dv[1] + dr[2] * dv[2];
    const double s = b / (dr[0] * dr[0] + dr[1] * dr[1] + dr[2] * dr[2]);
    for (int a = 0; a < 3; ++a) {
      gas.v[bi][a] += s * dr[a];
      gas.v[bj][a] -= s * dr[a];
    }
    gas.virialSum -= b;
    ++gas.collisions;
  }
}

}  // namespace quendra::fast::testing
