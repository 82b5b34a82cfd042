// The lab engine's dynamics: one predicted event per molecule (its earliest
// pair collision, cell crossing or wall hit) in the event kit's calendar; a
// pair event is stale when the partner has had an event since it was
// predicted. Cell crossings leave the trajectory alone and so keep the
// partners' predictions.
//
// Sections: random numbers; the event calendar; cells; prediction; trails;
// events; placing molecules and the pumps; the event loop (runLabTo).
#include "lab/lab_dynamics.h"

#include <algorithm>
#include <cmath>

#include "eventkit/contact_time.h"
#include "model/portable_math.h"

namespace quendra::lab {
namespace detail {

// --- random numbers: the model's generator, thirty bits a number ----------
// Uniform in (0, 1), never 0 or 1.
double uniform(LabGas& g) {
  return randomUniform30(g.random) + 0.5 / 1073741824.0;
}
// The logarithm and the angles are the model's portable ones, so that the
// browser's gas follows the same path as the native one.
double gaussian(LabGas& g) {
  const double u = uniform(g);
  const double v = uniform(g);
  return std::sqrt(-2.0 * portableLog(u)) * cosOfTurns(v);
}
// A whole number in [0, k).
std::size_t below(LabGas& g, std::size_t k) {
  return std::min(k - 1,
                  static_cast<std::size_t>(randomUniform30(g.random) * static_cast<double>(k)));
}
// Normal speed of a molecule leaving a wall at temperature t: the flux
// distribution v exp(-m v^2 / (2 k t)), sampled by inverting its cumulative.
double fluxSpeed(LabGas& g, double mass, double t) {
  return std::sqrt(-2.0 * kBoltzmann * t / mass * portableLog(uniform(g)));
}

// --- the event calendar: one key a slot, +inf for an empty slot ----------
void schedule(LabGas& g, int slot) {
  kit::updateKey(g.calendar, slot, g.event[slot].time);
}
void unschedule(LabGas& g, int slot) {
  kit::updateKey(g.calendar, slot, kit::kNoContact);
}

// --- cells ------------------------------------------------------------------
int cellCoordinate(const LabGas& g, int axis, double x) {
  const int n = g.cells[axis];
  int c = static_cast<int>(std::floor(x / g.cellSize[axis]));
  if (c < 0) c = periodic(g) ? n - 1 : 0;
  if (c >= n) c = periodic(g) ? 0 : n - 1;
  return c;
}
int cellIndex(const LabGas& g, int cx, int cy, int cz) {
  return (cz * g.cells[1] + cy) * g.cells[0] + cx;
}
int cellOf(const LabGas& g, const Vec3& r) {
  return cellIndex(g, cellCoordinate(g, 0, r.x), cellCoordinate(g, 1, r.y),
                   cellCoordinate(g, 2, r.z));
}
void unlinkCell(LabGas& g, int i) {
  const int c = g.cell[i];
  if (g.prev[i] >= 0)
    g.next[g.prev[i]] = g.next[i];
  else
    g.head[c] = g.next[i];
  if (g.next[i] >= 0) g.prev[g.next[i]] = g.prev[i];
  g.next[i] = g.prev[i] = -1;
}
void linkCell(LabGas& g, int i, int c) {
  g.cell[i] = c;
  g.prev[i] = -1;
  g.next[i] = g.head[c];
  if (g.head[c] >= 0) g.prev[g.head[c]] = i;
  g.head[c] = i;
}

// Cell grid fitted to the box: for walls over the reach of the piston's
// present travel (out to its limit when it moves out), for a periodic cube
// over the cube, which must hold at least three cells a side.
void fitCells(LabGas& g) {
  const double d = largestDiameter(g);
  for (int a = 0; a < 3; ++a) {
    double span = g.high[a];
    if (a == 0) {
      span = pistonAt(g, g.now);
      if (g.pistonSpeed > 0) span = std::max(span, g.pistonHigh);
    }
    // Clamped as a double: a box of 10^300 diameters has no int of cells.
    const double fit =
        std::clamp(std::floor(span / d), 1.0, static_cast<double>(g.maxCellsPerAxis));
    const int n = fit >= 1 ? static_cast<int>(fit) : 1;
    g.cells[a] = n;
    g.cellSize[a] = span / n;
  }
}
void rebuildCells(LabGas& g) {
  std::fill(g.head.begin(), g.head.end(), -1);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) linkCell(g, i, cellOf(g, g.molecule[i].r));
  }
}

// Calls f(j) for every molecule in the cells around cell c (each cell once).
template <class F>
void forNeighbours(const LabGas& g, int c, F&& f) {
  const int nx = g.cells[0], ny = g.cells[1], nz = g.cells[2];
  const int cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
  const bool wrap = periodic(g);
  for (int dz = -1; dz <= 1; ++dz) {
    int z = cz + dz;
    if (z < 0 || z >= nz) {
      if (!wrap) continue;
      z = (z + nz) % nz;
    }
    for (int dy = -1; dy <= 1; ++dy) {
      int y = cy + dy;
      if (y < 0 || y >= ny) {
        if (!wrap) continue;
        y = (y + ny) % ny;
      }
      for (int dx = -1; dx <= 1; ++dx) {
        int x = cx + dx;
        if (x < 0 || x >= nx) {
          if (!wrap) continue;
          x = (x + nx) % nx;
        }
        for (int j = g.head[cellIndex(g, x, y, z)]; j >= 0; j = g.next[j]) f(j);
      }
    }
  }
}

// The periodic cube's nearest image of a separation, axis by axis.
inline void toNearestImage(const LabGas& g, Vec3& d) {
  for (int a = 0; a < 3; ++a) {
    const double l = g.high[a];
    if (d[a] > 0.5 * l)
      d[a] -= l;
    else if (d[a] < -0.5 * l)
      d[a] += l;
  }
}

Vec3 separation(const LabGas& g, const Vec3& from, const Vec3& to) {
  Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  if (periodic(g)) toNearestImage(g, d);
  return d;
}

// --- prediction -------------------------------------------------------------
// The earliest pair event of i with the molecules of cell `cell` into `best`.
inline void scanCell(const LabGas& g, int i, int cell, const Vec3& r, LabEvent& best) {
  const Vec3 vi = g.molecule[i].v;
  const double ri = radiusOf(g, i);
  const bool wrap = periodic(g);
  for (int j = g.head[cell]; j >= 0; j = g.next[j]) {
    if (j == i) continue;
    const LabMolecule& mj = g.molecule[j];
    const double dt = g.now - mj.t;
    const Vec3& pj = mj.r;
    const Vec3& vj = mj.v;
    Vec3 dr{pj.x + vj.x * dt - r.x, pj.y + vj.y * dt - r.y, pj.z + vj.z * dt - r.z};
    if (wrap) toNearestImage(g, dr);
    const Vec3 dv{vj.x - vi.x, vj.y - vi.y, vj.z - vi.z};
    const double bb = dot(dr, dv);
    if (bb >= 0) continue;
    const double sigma = ri + mj.radius;
    const double tau = kit::contactTime(bb, dot(dr, dr) - sigma * sigma, dot(dv, dv));
    if (tau == kit::kNoContact) continue;
    const double t = tau + g.now;
    if (t < best.time) best = {t, j, g.count[j], kPair, 0};
  }
}

// Predicts i's next event. After a crossing along `axis` in direction `dir`
// only the layer of cells that came into reach is searched, when the best
// pair of the last search still holds.
void predict(LabGas& g, int i, int axis, int dir) {
  bringTo(g, i, g.now);
  const Vec3& r = g.molecule[i].r;
  const Vec3& v = g.molecule[i].v;
  const double radius = radiusOf(g, i);
  const int c = g.cell[i];
  const int coord[3] = {c % g.cells[0], (c / g.cells[0]) % g.cells[1],
                        c / (g.cells[0] * g.cells[1])};
  // Pairs.
  LabEvent& pair = g.pending[i];
  const bool keep =
      axis >= 0 && (pair.kind == kNone ||
                    (g.active[pair.partner] && g.count[pair.partner] == pair.partnerCount));
  if (keep) {
    int layer = coord[axis] + dir;
    const bool wrap = periodic(g);
    if (layer < 0 || layer >= g.cells[axis])
      layer = wrap ? (layer + g.cells[axis]) % g.cells[axis] : -1;
    if (layer >= 0) {
      const int b1 = (axis + 1) % 3, b2 = (axis + 2) % 3;
      for (int d1 = -1; d1 <= 1; ++d1) {
        int x1 = coord[b1] + d1;
        if (x1 < 0 || x1 >= g.cells[b1]) {
          if (!wrap) continue;
          x1 = (x1 + g.cells[b1]) % g.cells[b1];
        }
        for (int d2 = -1; d2 <= 1; ++d2) {
          int x2 = coord[b2] + d2;
          if (x2 < 0 || x2 >= g.cells[b2]) {
            if (!wrap) continue;
            x2 = (x2 + g.cells[b2]) % g.cells[b2];
          }
          int k[3];
          k[axis] = layer;
          k[b1] = x1;
          k[b2] = x2;
          scanCell(g, i, cellIndex(g, k[0], k[1], k[2]), r, pair);
        }
      }
    }
  } else {
    pair = LabEvent{};
    const int nx = g.cells[0], ny = g.cells[1], nz = g.cells[2];
    const bool wrap = periodic(g);
    for (int dz = -1; dz <= 1; ++dz) {
      int z = coord[2] + dz;
      if (z < 0 || z >= nz) {
        if (!wrap) continue;
        z = (z + nz) % nz;
      }
      for (int dy = -1; dy <= 1; ++dy) {
        int y = coord[1] + dy;
        if (y < 0 || y >= ny) {
          if (!wrap) continue;
          y = (y + ny) % ny;
        }
        for (int dx = -1; dx <= 1; ++dx) {
          int x = coord[0] + dx;
          if (x < 0 || x >= nx) {
            if (!wrap) continue;
            x = (x + nx) % nx;
          }
          scanCell(g, i, cellIndex(g, x, y, z), r, pair);
        }
      }
    }
  }
  LabEvent best = pair;
  // Cell crossings.
  for (int a = 0; a < 3; ++a) {
    const int n = g.cells[a];
    if (v[a] > 0 && (periodic(g) || coord[a] < n - 1)) {
      const double t = g.now + std::max(0.0, ((coord[a] + 1) * g.cellSize[a] - r[a]) / v[a]);
      if (t < best.time) best = {t, -1, 0, kCross, static_cast<std::int8_t>(2 * a + 1)};
    } else if (v[a] < 0 && (periodic(g) || coord[a] > 0)) {
      const double t = g.now + std::max(0.0, (coord[a] * g.cellSize[a] - r[a]) / v[a]);
      if (t < best.time) best = {t, -1, 0, kCross, static_cast<std::int8_t>(2 * a)};
    }
  }
  // Walls.
  if (!periodic(g)) {
    for (int a = 0; a < 3; ++a) {
      if (v[a] < 0) {
        const double t = g.now + std::max(0.0, (radius - r[a]) / v[a]);
        if (t < best.time) best = {t, -1, 0, kWall, static_cast<std::int8_t>(2 * a)};
      }
      const double w = a == 0 ? g.pistonSpeed : 0.0;
      if (v[a] - w > 0) {
        const double t = g.now + std::max(0.0, (extent(g, a, g.now) - radius - r[a]) / (v[a] - w));
        if (t < best.time) best = {t, -1, 0, kWall, static_cast<std::int8_t>(2 * a + 1)};
      }
    }
  }
  g.event[i] = best;
  schedule(g, i);
}

void predictAll(LabGas& g) {
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) predict(g, i);
  }
}

// Copies every molecule, where it is now, where a reader looks. The dynamics'
// own records stay as they are, so that a gas shown between the pieces of a
// frame runs as one that is not.
void publish(LabGas& g) {
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    g.position[i] = positionAt(g, i, g.now);
    g.velocity[i] = g.molecule[i].v;
  }
}

// After the box or the piston's travel changed: the grid fitted again, every
// molecule brought to now and filed in its cell, every event predicted again.
void refit(LabGas& g) {
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) bringTo(g, i, g.now);
  }
  fitCells(g);
  rebuildCells(g);
  predictAll(g);
}

// --- trails -----------------------------------------------------------------
void recordTrail(LabGas& g, int i, bool jump) {
  if (!g.tagged[i]) return;
  const int per = g.setup.trailPoints;
  for (int k = 0; k < static_cast<int>(g.trails.size()); ++k) {
    Trail& t = g.trails[k];
    if (t.slot != i) continue;
    int at;
    if (t.count < per) {
      at = (t.start + t.count) % per;
      ++t.count;
    } else {
      at = t.start;
      t.start = (t.start + 1) % per;
    }
    g.trailPoints[static_cast<std::size_t>(k) * per + at] = {g.molecule[i].r, g.now, jump};
    return;
  }
}

// --- events -----------------------------------------------------------------
void removeMolecule(LabGas& g, int i) {
  const double m = massOf(g, i);
  const Vec3& v = g.molecule[i].v;
  g.holeEnergy += 0.5 * m * dot(v, v);
  g.holeMomentum = {g.holeMomentum.x + m * v.x, g.holeMomentum.y + m * v.y,
                    g.holeMomentum.z + m * v.z};
  ++g.effused[g.species[i]];
  ++g.frameEffused[g.species[i]];
  unlinkCell(g, i);
  g.event[i] = LabEvent{};
  unschedule(g, i);
  g.active[i] = 0;
  ++g.count[i];
  if (g.tagged[i]) {
    for (Trail& t : g.trails) {
      if (t.slot == i) t.slot = -1;
    }
    g.tagged[i] = 0;
  }
  g.freeSlots[g.freeCount++] = i;
}

bool inHole(const LabGas& g, int face, const Vec3& r) {
  const double area = g.walls[face].holeArea;
  if (area <= 0) return false;
  const double half = 0.5 * std::sqrt(area);
  const int a = face / 2;
  for (int b = 0; b < 3; ++b) {
    if (b == a) continue;
    if (std::fabs(r[b] - 0.5 * extent(g, b, g.now)) >= half) return false;
  }
  return true;
}

void wallHit(LabGas& g, int i, int face) {
  bringTo(g, i, g.now);
  const int a = face / 2;
  const bool highFace = face % 2 == 1;
  const double radius = radiusOf(g, i);
  ++g.wallHits;
  ++g.frameHits[face];
  if (inHole(g, face, g.molecule[i].r)) {
    const double m = massOf(g, i);
    // What leaves through the hole carries its energy out with it.
    g.frameHeat[face] -= 0.5 * m * dot(g.molecule[i].v, g.molecule[i].v);
    removeMolecule(g, i);
    return;
  }
  const double w = (face == XHigh) ? g.pistonSpeed : 0.0;
  g.molecule[i].r[a] = highFace ? extent(g, a, g.now) - radius : radius;
  const Vec3 before = g.molecule[i].v;
  Vec3& v = g.molecule[i].v;
  const double m = massOf(g, i);
  const WallSetting& wall = g.walls[face];
  if (wall.thermal) {
    const double spread = std::sqrt(kBoltzmann * wall.temperature / m);
    const double normal = fluxSpeed(g, m, wall.temperature);
    for (int b = 0; b < 3; ++b) {
      if (b != a) v[b] = spread * gaussian(g);
    }
    v[a] = highFace ? w - normal : w + normal;
  } else {
    // The moving-wall rule: the normal velocity reverses in the wall's frame.
    v[a] = 2.0 * w - v[a];
  }
  const double impulse = m * (v[a] - before[a]);
  g.frameImpulse[face] += highFace ? -impulse : impulse;
  const double de = 0.5 * m * (dot(v, v) - dot(before, before));
  g.faceEnergy[face] += de;
  g.frameHeat[face] += de;
  Vec3& p = g.faceMomentum[face];
  p = {p.x + m * (v.x - before.x), p.y + m * (v.y - before.y), p.z + m * (v.z - before.z)};
  ++g.count[i];
  recordTrail(g, i, false);
  predict(g, i);
}

void pairCollision(LabGas& g, int i, int j) {
  bringTo(g, i, g.now);
  bringTo(g, j, g.now);
  const Vec3 dr = separation(g, g.molecule[i].r, g.molecule[j].r);
  const double dist = std::sqrt(dot(dr, dr));
  const Vec3 n{dr.x / dist, dr.y / dist, dr.z / dist};  // from i to j
  Vec3& vi = g.molecule[i].v;
  Vec3& vj = g.molecule[j].v;
  const double mi = massOf(g, i), mj = massOf(g, j);
  const double approach = (vi.x - vj.x) * n.x + (vi.y - vj.y) * n.y + (vi.z - vj.z) * n.z;
  // Impulse 2 mi mj / (mi + mj) (v_ij . n) n, taken from i and given to j.
  const double impulse = 2.0 * mi * mj / (mi + mj) * approach;
  const double ki = impulse / mi, kj = impulse / mj;
  vi = {vi.x - ki * n.x, vi.y - ki * n.y, vi.z - ki * n.z};
  vj = {vj.x + kj * n.x, vj.y + kj * n.y, vj.z + kj * n.z};
  g.frameVirial += dist * impulse;
  ++g.collisions;
  ++g.frameCollisions;
  ++g.count[i];
  ++g.count[j];
  recordTrail(g, i, false);
  recordTrail(g, j, false);
  predict(g, i);
  predict(g, j);
}

void crossCell(LabGas& g, int i, int detail) {
  bringTo(g, i, g.now);
  const int a = detail / 2;
  const bool up = detail % 2 == 1;
  const int c = g.cell[i];
  int coord[3] = {c % g.cells[0], (c / g.cells[0]) % g.cells[1], c / (g.cells[0] * g.cells[1])};
  coord[a] += up ? 1 : -1;
  bool wrapped = false;
  if (coord[a] >= g.cells[a]) {
    coord[a] = 0;
    g.molecule[i].r[a] -= g.high[a];
    wrapped = true;
  } else if (coord[a] < 0) {
    coord[a] = g.cells[a] - 1;
    g.molecule[i].r[a] += g.high[a];
    wrapped = true;
  }
  unlinkCell(g, i);
  linkCell(g, i, cellIndex(g, coord[0], coord[1], coord[2]));
  if (wrapped) recordTrail(g, i, true);
  predict(g, i, a, up ? 1 : -1);
}

void processEvent(LabGas& g, int i) {
  const LabEvent e = g.event[i];
  g.now = e.time;
  ++g.events;
  switch (e.kind) {
    case kPair:
      if (g.active[e.partner] && g.count[e.partner] == e.partnerCount) {
        pairCollision(g, i, e.partner);
      } else {
        predict(g, i);
      }
      break;
    case kCross:
      crossCell(g, i, e.detail);
      break;
    case kWall:
      wallHit(g, i, e.detail);
      break;
    default:
      predict(g, i);
      break;
  }
}

// --- placing molecules ------------------------------------------------------
bool overlapsAny(const LabGas& g, int i, const Vec3& r, double radius) {
  bool hit = false;
  forNeighbours(g, cellOf(g, r), [&](int j) {
    if (j == i || hit) return;
    const Vec3 d = separation(g, r, positionAt(g, j, g.now));
    const double s = radius + radiusOf(g, j);
    if (dot(d, d) < s * s) hit = true;
  });
  return hit;
}

void activate(LabGas& g, int i, int species, const Vec3& r, const Vec3& v) {
  g.species[i] = static_cast<std::uint8_t>(species);
  g.molecule[i].radius = 0.5 * g.setup.species[species].diameter;
  g.molecule[i].r = r;
  g.molecule[i].v = v;
  g.molecule[i].t = g.now;
  g.active[i] = 1;
  if (g.tagged[i]) {
    for (Trail& t : g.trails) {
      if (t.slot == i) t.slot = -1;  // a new molecule in the slot: its old path is let go
    }
  }
  g.tagged[i] = 0;
  g.event[i] = LabEvent{};
  linkCell(g, i, cellOf(g, r));
  schedule(g, i);
}

// Feeds the molecules the pumps owe through their faces, at the face with
// the wall's flux distribution; a place taken by another molecule is tried
// again a few times, then left for the next frame.
void runPumps(LabGas& g, double seconds) {
  for (int f = 0; f < kFaces; ++f) {
    WallSetting& w = g.walls[f];
    if (w.pumpRate <= 0) continue;
    w.pumpOwed += w.pumpRate * seconds;
    const int s = w.pumpSpecies;
    const double m = g.setup.species[s].mass;
    const double radius = 0.5 * g.setup.species[s].diameter;
    const int a = f / 2;
    while (w.pumpOwed >= 1.0) {
      if (g.freeCount == 0) {
        w.pumpOwed = 0;  // full: what the pump could not place is not owed
        break;
      }
      bool placed = false;
      for (int attempt = 0; attempt < 20 && !placed; ++attempt) {
        Vec3 r;
        for (int b = 0; b < 3; ++b) {
          const double l = extent(g, b, g.now);
          r[b] = radius + uniform(g) * (l - 2 * radius);
        }
        r[a] = (f % 2 == 1) ? extent(g, a, g.now) - radius : radius;
        if (overlapsAny(g, -1, r, radius)) continue;
        Vec3 v;
        const double spread = std::sqrt(kBoltzmann * w.pumpTemperature / m);
        for (int b = 0; b < 3; ++b) v[b] = spread * gaussian(g);
        const double normal = fluxSpeed(g, m, w.pumpTemperature);
        const double wallSpeed = f == XHigh ? g.pistonSpeed : 0.0;
        v[a] = (f % 2 == 1) ? wallSpeed - normal : wallSpeed + normal;
        const int i = g.freeSlots[--g.freeCount];
        activate(g, i, s, r, v);
        ++g.count[i];
        predict(g, i);
        const double e = 0.5 * m * dot(v, v);
        g.pumpEnergy += e;
        g.frameHeat[f] += e;
        g.pumpMomentum = {g.pumpMomentum.x + m * v.x, g.pumpMomentum.y + m * v.y,
                          g.pumpMomentum.z + m * v.z};
        ++g.pumped[s];
        placed = true;
      }
      if (!placed) break;
      w.pumpOwed -= 1.0;
    }
  }
}

}  // namespace detail

using namespace detail;

// --- the event loop ---------------------------------------------------------
bool runLabTo(LabGas& g, double time, const std::function<bool()>& stopAsked) {
  for (;;) {
    const double next = kit::topTime(g.calendar);
    double stop = kInfinity;
    if (g.pistonSpeed < 0) stop = g.pistonTime + (g.pistonLow - g.high.x) / g.pistonSpeed;
    if (g.pistonSpeed > 0) stop = g.pistonTime + (g.pistonHigh - g.high.x) / g.pistonSpeed;
    if (stop <= next && stop <= time) {
      // The piston has reached the end of its travel: it stops there.
      g.now = std::max(g.now, stop);
      g.high.x = g.pistonSpeed < 0 ? g.pistonLow : g.pistonHigh;
      g.pistonSpeed = 0;
      g.pistonTime = g.now;
      refit(g);
      continue;
    }
    if (next > time) break;
    processEvent(g, kit::topMolecule(g.calendar));
    if (g.events % kEventsBetweenStopChecks == 0 && stopAsked && stopAsked()) {
      publish(g);
      return false;
    }
  }
  g.now = time;
  publish(g);
  return true;
}
}  // namespace quendra::lab
