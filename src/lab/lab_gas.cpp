// The lab engine's dynamics: one predicted event per molecule (its earliest
// pair collision, cell crossing or wall hit) in the event kit's calendar; a pair event
// is stale when the partner has had an event since it was predicted. Cell
// crossings leave the trajectory alone and so keep the partners' predictions.
#include "lab/lab_gas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "eventkit/contact_time.h"
#include "lab/lab_bounds.h"
#include "model/portable_math.h"

namespace quendra::lab {
namespace {

constexpr std::int8_t kNone = 0, kPair = 1, kCross = 2, kWall = 3;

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

double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

const LabSpecies& speciesOf(const LabGas& g, int i) {
  return g.setup.species[g.species[i]];
}
double radiusOf(const LabGas& g, int i) {
  return g.molecule[i].radius;
}
double massOf(const LabGas& g, int i) {
  return speciesOf(g, i).mass;
}
bool periodic(const LabGas& g) {
  return g.setup.boundary == LabBoundary::Periodic;
}

double pistonAt(const LabGas& g, double t) {
  return g.high.x + g.pistonSpeed * (t - g.pistonTime);
}
double extent(const LabGas& g, int axis, double t) {
  return axis == 0 ? pistonAt(g, t) : g.high[axis];
}
double largestDiameter(const LabGas& g) {
  double d = g.setup.species[0].diameter;
  if (g.setup.speciesCount > 1) d = std::max(d, g.setup.species[1].diameter);
  return d;
}

Vec3 positionAt(const LabGas& g, int i, double t) {
  const double dt = t - g.molecule[i].t;
  const Vec3& r = g.molecule[i].r;
  const Vec3& v = g.molecule[i].v;
  return {r.x + v.x * dt, r.y + v.y * dt, r.z + v.z * dt};
}
void bringTo(LabGas& g, int i, double t) {
  g.molecule[i].r = positionAt(g, i, t);
  g.molecule[i].t = t;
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
    const double fit = std::clamp(std::floor(span / d), 1.0, static_cast<double>(g.maxCellsPerAxis));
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

Vec3 separation(const LabGas& g, const Vec3& from, const Vec3& to) {
  Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  if (periodic(g)) {
    for (int a = 0; a < 3; ++a) {
      const double l = g.high[a];
      if (d[a] > 0.5 * l)
        d[a] -= l;
      else if (d[a] < -0.5 * l)
        d[a] += l;
    }
  }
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
    if (wrap) {
      for (int a = 0; a < 3; ++a) {
        const double l = g.high[a];
        if (dr[a] > 0.5 * l)
          dr[a] -= l;
        else if (dr[a] < -0.5 * l)
          dr[a] += l;
      }
    }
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
void predict(LabGas& g, int i, int axis = -1, int dir = 0) {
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

// --- measurements -----------------------------------------------------------
void recordFrame(LabGas& g, double seconds, double startLength) {
  std::array<double, kQuantities> q{};
  const int bins = g.bins, slabs = g.slabs;
  std::fill(g.frameHistogram.begin(), g.frameHistogram.end(), 0.0);
  std::fill(g.frameProfile.begin(), g.frameProfile.end(), 0.0);
  std::array<double, kMaxSpecies> energy{}, speedSum{};
  std::array<int, kMaxSpecies> n{};
  const double length = extent(g, 0, g.now);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    bringTo(g, i, g.now);
    const int s = g.species[i];
    const double v2 = dot(g.molecule[i].v, g.molecule[i].v);
    const double e = 0.5 * massOf(g, i) * v2;
    const double speed = std::sqrt(v2);
    energy[s] += e;
    speedSum[s] += speed;
    ++n[s];
    // Compared as a double: a speed of 10^14 bins has no int (and its cast
    // gave a negative index).
    const double place = speed / g.binWidth;
    const int bin = place < bins - 1 ? static_cast<int>(place) : bins - 1;
    g.frameHistogram[static_cast<std::size_t>(s) * bins + bin] += 1;
    const int slab = std::clamp(static_cast<int>(g.molecule[i].r.x / length * slabs), 0, slabs - 1);
    g.frameProfile[slab] += 1;
    g.frameProfile[slabs + slab] += e;
  }
  const int total = n[0] + n[1];
  const double ke = energy[0] + energy[1];
  const double dof = periodic(g) && total > 1 ? 3.0 * total - 3.0 : 3.0 * total;
  q[QTemperature] = total > 0 ? 2.0 * ke / (dof * kBoltzmann) : 0;
  q[QTemperature1] = n[0] > 0 ? 2.0 * energy[0] / (3.0 * n[0] * kBoltzmann) : 0;
  q[QTemperature2] = n[1] > 0 ? 2.0 * energy[1] / (3.0 * n[1] * kBoltzmann) : 0;
  const double vol = volume(g);
  const double meanLength = 0.5 * (startLength + length);
  double impulse = 0, area = 0;
  for (int f = 0; f < kFaces; ++f) {
    const int a = f / 2;
    double faceArea = 1;
    for (int b = 0; b < 3; ++b) {
      if (b != a) faceArea *= b == 0 ? meanLength : g.high[b];
    }
    q[QFacePressure0 + f] = periodic(g) ? 0 : g.frameImpulse[f] / (faceArea * seconds);
    q[QHeatFlow0 + f] = g.frameHeat[f] / seconds;
    impulse += g.frameImpulse[f];
    area += faceArea;
  }
  q[QWallPressure] = periodic(g) ? 0 : impulse / (area * seconds);
  q[QVirialPressure] = (2.0 * ke / 3.0 + g.frameVirial / (3.0 * seconds)) / vol;
  q[QPressure] = periodic(g) ? q[QVirialPressure] : q[QWallPressure];
  std::uint64_t hits = 0;
  for (auto h : g.frameHits) hits += h;
  q[QCollisionRate] = static_cast<double>(g.frameCollisions) / seconds;
  q[QWallHitRate] = static_cast<double>(hits) / seconds;
  q[QMeanCollisionTime] =
      g.frameCollisions > 0 ? total * seconds / (2.0 * static_cast<double>(g.frameCollisions)) : 0;
  q[QMeanFreePath] = total > 0 ? (speedSum[0] + speedSum[1]) / total * q[QMeanCollisionTime] : 0;
  q[QMolecules] = total;
  q[QMolecules1] = n[0];
  q[QMolecules2] = n[1];
  q[QVolume] = vol;
  q[QEffusionRate1] = static_cast<double>(g.frameEffused[0]) / seconds;
  q[QEffusionRate2] = static_cast<double>(g.frameEffused[1]) / seconds;
  q[QMeanSpeed1] = n[0] > 0 ? speedSum[0] / n[0] : 0;
  q[QMeanSpeed2] = n[1] > 0 ? speedSum[1] / n[1] : 0;

  const int k = g.setup.windowFrames;
  const int at = (g.windowStart + g.windowCount) % k;
  if (g.windowCount < k)
    ++g.windowCount;
  else
    g.windowStart = (g.windowStart + 1) % k;
  g.window[at] = q;
  for (int x = 0; x < kQuantities; ++x) {
    g.sum[x] += q[x];
    g.sumSquares[x] += q[x] * q[x];
  }
  ++g.sumFrames;
  std::copy(g.frameHistogram.begin(), g.frameHistogram.end(),
            g.histogramWindow.begin() + static_cast<std::ptrdiff_t>(at) * 2 * bins);
  for (std::size_t x = 0; x < g.frameHistogram.size(); ++x)
    g.histogramSum[x] += g.frameHistogram[x];
  std::copy(g.frameProfile.begin(), g.frameProfile.end(),
            g.profileWindow.begin() + static_cast<std::ptrdiff_t>(at) * 2 * slabs);
  for (std::size_t x = 0; x < g.frameProfile.size(); ++x) g.profileSum[x] += g.frameProfile[x];

  g.frameImpulse.fill(0);
  g.frameHeat.fill(0);
  g.frameHits.fill(0);
  g.frameEffused.fill(0);
  g.frameCollisions = 0;
  g.frameVirial = 0;
}

Estimate meanOf(double sum, double squares, int n) {
  Estimate e;
  e.frames = n;
  if (n == 0) return e;
  e.value = sum / n;
  if (n > 1) {
    const double var = std::max(0.0, (squares - sum * sum / n) / (n - 1));
    e.error = std::sqrt(var / n);
  }
  return e;
}

double pistonFloor(const LabGas& g) {
  // The piston stops before the gas it holds would pass a packing fraction of 0.5.
  const double d = largestDiameter(g);
  const double held = g.setup.capacity * kPi * d * d * d / 6.0 / 0.5;
  return std::max(3.0 * d, held / (g.high.y * g.high.z));
}

}  // namespace

std::string validateLabSetup(const LabSetup& s) {
  const bool walls = s.boundary == LabBoundary::Walls;
  if (!(s.speciesCount == 1 || s.speciesCount == 2)) return "species: 1 or 2";
  for (int k = 0; k < s.speciesCount; ++k) {
    if (!(s.species[k].diameter > 0 && std::isfinite(s.species[k].diameter)))
      return "diameter: must be positive";
    if (!(s.species[k].mass > 0 && std::isfinite(s.species[k].mass)))
      return "mass: must be positive";
    if (s.molecules[k] < 0) return "molecules: must not be negative";
  }
  const long long start = s.molecules[0] + (s.speciesCount > 1 ? s.molecules[1] : 0LL);
  if (start < 1 && s.capacity < 1) return "molecules: at least one, or room for a pump";
  if (start > 1'000'000 || s.capacity > 1'000'000) return "molecules: at most 1,000,000";
  if (s.capacity != 0 && s.capacity < start)
    return "capacity: less than the molecules at the start";
  if (!(s.edge > 0 && std::isfinite(s.edge))) return "edge: must be positive";
  if (s.maxEdge != 0 && !(s.maxEdge >= s.edge && std::isfinite(s.maxEdge)))
    return "maximum edge: smaller than the edge";
  if (!walls && s.maxEdge > s.edge) return "maximum edge: a periodic box has no piston";
  double d = s.species[0].diameter;
  if (s.speciesCount > 1) d = std::max(d, s.species[1].diameter);
  if (s.edge < (walls ? 2.0 : 3.0) * d)
    return walls ? "edge: less than two diameters" : "edge: a periodic box needs three diameters";
  if (!(s.temperature > 0 && std::isfinite(s.temperature))) return "temperature: must be positive";
  if (s.windowFrames < 1 || s.windowFrames > 100000) return "window: 1 to 100,000 frames";
  if (s.histogramBins < 2 || s.histogramBins > 10000) return "histogram: 2 to 10,000 bins";
  if (s.profileBins < 1 || s.profileBins > 10000) return "profile: 1 to 10,000 slabs";
  if (s.maxTrails < 0 || s.trailPoints < 2 ||
      s.maxTrails * static_cast<long long>(s.trailPoints) > 10'000'000)
    return "trails: too many points";
  if (!(s.histogramMaxSpeed >= 0 && std::isfinite(s.histogramMaxSpeed)))
    return "histogram speed: must not be negative";
  // The start lattice: one site a molecule in a cube of sites a diameter apart.
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(start)) - 1e-9));
  if (start > 0 && s.edge / std::max(1, side) <= d * 1.0000001)
    return "molecules: too many to place in the box";
  return labRangeFault(s);
}

std::string setUpLab(LabGas& g, const LabSetup& setupIn) {
  if (std::string fault = validateLabSetup(setupIn); !fault.empty()) return fault;
  g = LabGas{};
  LabSetup& s = g.setup;
  s = setupIn;
  if (s.speciesCount == 1) s.molecules[1] = 0;
  const int start = s.molecules[0] + s.molecules[1];
  if (s.capacity == 0) s.capacity = start;
  if (s.maxEdge == 0) s.maxEdge = s.edge;
  const int cap = s.capacity;
  // The generator's 32 bits of state from the seed's 64.
  g.random.state = static_cast<std::uint32_t>(s.seed ^ (s.seed >> 32));
  g.high = {s.edge, s.edge, s.edge};
  g.pistonLow = 0;
  g.pistonHigh = s.maxEdge;
  g.molecule.assign(cap, {});
  g.position.assign(cap, {});
  g.velocity.assign(cap, {});
  g.species.assign(cap, 0);
  g.active.assign(cap, 0);
  g.tagged.assign(cap, 0);
  g.count.assign(cap, 0);
  g.event.assign(cap, {});
  g.pending.assign(cap, {});
  g.cell.assign(cap, 0);
  g.next.assign(cap, -1);
  g.prev.assign(cap, -1);
  kit::allocateCalendar(g.calendar, cap);
  kit::buildCalendar(g.calendar);
  g.freeSlots.assign(cap, 0);
  g.scratch.assign(cap, {});
  // Cells as small as a diameter allows, down to one molecule in eight: a
  // prediction then looks at few partners, and a crossing at a layer of nine
  // cells only. Against one molecule a cell this halves the cost of a
  // collision at packing fraction 0.1 and takes a third off at 0.3.
  g.maxCellsPerAxis = std::max(3, static_cast<int>(std::cbrt(8.0 * cap)));
  fitCells(g);
  // Room for the largest grid: a periodic grid is fitted again on a resize.
  g.head.assign(static_cast<std::size_t>(g.maxCellsPerAxis) * g.maxCellsPerAxis * g.maxCellsPerAxis,
                -1);
  g.trails.assign(s.maxTrails, {});
  g.trailPoints.assign(static_cast<std::size_t>(s.maxTrails) * s.trailPoints, {});
  g.bins = s.histogramBins;
  g.slabs = s.profileBins;
  const double vp = std::sqrt(2.0 * kBoltzmann * s.temperature / s.species[0].mass);
  g.binWidth = (s.histogramMaxSpeed > 0 ? s.histogramMaxSpeed : 4.0 * vp) / g.bins;
  g.window.assign(s.windowFrames, {});
  g.frameHistogram.assign(static_cast<std::size_t>(2) * g.bins, 0);
  g.histogramWindow.assign(static_cast<std::size_t>(2) * g.bins * s.windowFrames, 0);
  g.histogramSum.assign(static_cast<std::size_t>(2) * g.bins, 0);
  g.frameProfile.assign(static_cast<std::size_t>(2) * g.slabs, 0);
  g.profileWindow.assign(static_cast<std::size_t>(2) * g.slabs * s.windowFrames, 0);
  g.profileSum.assign(static_cast<std::size_t>(2) * g.slabs, 0);

  // Start: random sites of a cubic lattice, each molecule jittered inside its
  // site, species shuffled among the sites.
  const int side =
      std::max(1, static_cast<int>(std::ceil(std::cbrt(static_cast<double>(start)) - 1e-9)));
  const double a = s.edge / side;
  const double jitter = 0.49 * (a - largestDiameter(g));
  std::vector<int> sites(static_cast<std::size_t>(side) * side * side);
  std::iota(sites.begin(), sites.end(), 0);
  for (std::size_t k = sites.size(); k > 1; --k) {
    std::swap(sites[k - 1], sites[below(g, k)]);
  }
  // The chosen sites in lattice order, so that molecules close in space are
  // close in memory.
  std::sort(sites.begin(), sites.begin() + start);
  std::vector<int> kinds(start);
  for (int i = 0; i < start; ++i) kinds[i] = i < s.molecules[0] ? 0 : 1;
  for (std::size_t k = kinds.size(); k > 1; --k) std::swap(kinds[k - 1], kinds[below(g, k)]);
  for (int i = 0; i < start; ++i) {
    const int site = sites[i];
    const int ix = site % side, iy = (site / side) % side, iz = site / (side * side);
    Vec3 r{(ix + 0.5) * a, (iy + 0.5) * a, (iz + 0.5) * a};
    for (int b = 0; b < 3; ++b) r[b] += jitter * (uniform(g) - 0.5);
    const double m = s.species[kinds[i]].mass;
    Vec3 v;
    if (s.velocities == LabVelocities::Maxwell) {
      const double spread = std::sqrt(kBoltzmann * s.temperature / m);
      v = {spread * gaussian(g), spread * gaussian(g), spread * gaussian(g)};
    } else {
      const double speed =
          s.velocities == LabVelocities::EqualSpeed
              ? std::sqrt(3.0 * kBoltzmann * s.temperature / m)
              : (i == 0 ? std::sqrt(3.0 * start * kBoltzmann * s.temperature / m) : 0.0);
      const double cz = 2.0 * uniform(g) - 1.0, turns = uniform(g);
      const double sz = std::sqrt(1.0 - cz * cz);
      v = {speed * sz * cosOfTurns(turns), speed * sz * sinOfTurns(turns), speed * cz};
    }
    activate(g, i, kinds[i], r, v);
  }
  if (s.velocities == LabVelocities::Maxwell && start > 0) {
    if (periodic(g) && start > 1) {
      const Vec3 p = momentum(g);
      double mass = 0;
      for (int i = 0; i < start; ++i) mass += massOf(g, i);
      for (int i = 0; i < start; ++i) {
        g.molecule[i].v = {g.molecule[i].v.x - p.x / mass, g.molecule[i].v.y - p.y / mass,
                           g.molecule[i].v.z - p.z / mass};
      }
    }
    const double t = temperatureOf(g);
    if (t > 0) {
      const double f = std::sqrt(s.temperature / t);
      for (int i = 0; i < start; ++i) {
        g.molecule[i].v = {g.molecule[i].v.x * f, g.molecule[i].v.y * f, g.molecule[i].v.z * f};
      }
    }
  }
  for (int i = cap - 1; i >= start; --i) g.freeSlots[g.freeCount++] = i;
  predictAll(g);
  g.startEnergy = kineticEnergy(g);
  g.startMomentum = momentum(g);
  publish(g);
  return "";
}

LabFrame beginLabFrame(LabGas& g, double seconds) {
  LabFrame frame;
  frame.start = g.now;
  frame.end = g.now + seconds;
  frame.seconds = seconds;
  frame.startLength = extent(g, 0, g.now);
  runPumps(g, seconds);
  return frame;
}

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

void endLabFrame(LabGas& g, const LabFrame& frame) {
  recordFrame(g, frame.seconds, frame.startLength);
  publish(g);
}

void advanceLab(LabGas& g, double seconds) {
  if (!(seconds > 0)) return;
  const LabFrame frame = beginLabFrame(g, seconds);
  runLabTo(g, frame.end);
  endLabFrame(g, frame);
}

void markChange(LabGas& g) {
  g.sum.fill(0);
  g.sumSquares.fill(0);
  g.sumFrames = 0;
  std::fill(g.histogramSum.begin(), g.histogramSum.end(), 0.0);
  std::fill(g.profileSum.begin(), g.profileSum.end(), 0.0);
  g.changeTime = g.now;
}

// After an action that changed velocities or molecules: books the energy and
// momentum it gave the gas, predicts every molecule anew and starts the
// averages since the change.
namespace {
void finishAction(LabGas& g, double energyBefore, const Vec3& momentumBefore) {
  g.actionEnergy += kineticEnergy(g) - energyBefore;
  const Vec3 p1 = momentum(g);
  g.actionMomentum = {g.actionMomentum.x + p1.x - momentumBefore.x,
                      g.actionMomentum.y + p1.y - momentumBefore.y,
                      g.actionMomentum.z + p1.z - momentumBefore.z};
  predictAll(g);
  publish(g);
  markChange(g);
}
}  // namespace

std::string setWall(LabGas& g, int face, bool thermal, double temperature) {
  if (periodic(g)) return "walls: a periodic box has none";
  if (face < 0 || face >= kFaces) return "wall: no such face";
  if (thermal && !(temperature > 0 && std::isfinite(temperature)))
    return "wall temperature: must be positive";
  g.walls[face].thermal = thermal;
  g.walls[face].temperature = thermal ? temperature : 0;
  markChange(g);
  return "";
}

std::string rescaleTemperature(LabGas& g, double temperature, int species) {
  if (!(temperature > 0 && std::isfinite(temperature))) return "temperature: must be positive";
  if (species < -1 || species >= g.setup.speciesCount) return "temperature: no such species";
  const double t = temperatureOf(g, species);
  if (!(t > 0)) return "temperature: the gas is at rest and has none to rescale";
  const double before = kineticEnergy(g);
  const Vec3 p0 = momentum(g);
  const double f = std::sqrt(temperature / t);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i] || (species >= 0 && g.species[i] != species)) continue;
    bringTo(g, i, g.now);
    g.molecule[i].v = {g.molecule[i].v.x * f, g.molecule[i].v.y * f, g.molecule[i].v.z * f};
    ++g.count[i];
  }
  finishAction(g, before, p0);
  return "";
}

std::string setPiston(LabGas& g, double speed, double limit, bool markAsChange) {
  if (periodic(g)) return "piston: a periodic box has none";
  if (!std::isfinite(speed)) return "piston speed: not a number";
  g.high.x = pistonAt(g, g.now);
  g.pistonTime = g.now;
  g.pistonLow = pistonFloor(g);
  g.pistonHigh = g.setup.maxEdge;
  if (speed < 0 && limit > g.pistonLow) g.pistonLow = std::min(limit, g.high.x);
  if (speed > 0 && limit > g.setup.maxEdge * (1 + 1e-12))
    return "piston limit: beyond the largest edge the box was set up for";
  if (speed > 0 && limit > 0) g.pistonHigh = std::max(g.high.x, std::min(limit, g.setup.maxEdge));
  if (speed < 0 && g.high.x <= g.pistonLow) return "piston: already as far in as it may go";
  if (speed > 0 && g.high.x >= g.pistonHigh) return "piston: already as far out as the box allows";
  g.pistonSpeed = speed;
  refit(g);
  publish(g);
  if (markAsChange) markChange(g);
  return "";
}

std::string resizeBox(LabGas& g, double newVolume) {
  if (!(newVolume > 0 && std::isfinite(newVolume))) return "volume: must be positive";
  const double old = volume(g);
  const double f = std::cbrt(newVolume / old);
  Vec3 high{pistonAt(g, g.now) * f, g.high.y * f, g.high.z * f};
  const double d = largestDiameter(g);
  for (int a = 0; a < 3; ++a) {
    if (high[a] > g.setup.maxEdge * (1 + 1e-12))
      return "volume: larger than the box was set up for";
    if (high[a] < (periodic(g) ? 3.0 : 2.0) * d) return "volume: smaller than the molecules allow";
  }
  const Vec3 oldHigh{pistonAt(g, g.now), g.high.y, g.high.z};
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    bringTo(g, i, g.now);
    g.scratch[i] = g.molecule[i].r;
    const double radius = radiusOf(g, i);
    for (int a = 0; a < 3; ++a) {
      double x = g.molecule[i].r[a] * f;
      if (!periodic(g)) x = std::clamp(x, radius, high[a] - radius);
      g.molecule[i].r[a] = x;
    }
  }
  g.high = high;
  g.pistonTime = g.now;
  g.pistonSpeed = 0;
  fitCells(g);
  rebuildCells(g);
  bool overlap = false;
  for (int i = 0; i < g.setup.capacity && !overlap; ++i) {
    if (g.active[i]) overlap = overlapsAny(g, i, g.molecule[i].r, radiusOf(g, i));
  }
  if (overlap) {
    for (int i = 0; i < g.setup.capacity; ++i) {
      if (g.active[i]) g.molecule[i].r = g.scratch[i];
    }
    g.high = oldHigh;
    refit(g);
    publish(g);
    return "volume: molecules would overlap; the gas is too dense to resize at once (use the "
           "piston)";
  }
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) ++g.count[i];
  }
  predictAll(g);
  publish(g);
  markChange(g);
  return "";
}

std::string setHole(LabGas& g, int face, double area) {
  if (periodic(g)) return "hole: a periodic box has no walls";
  if (face < 0 || face >= kFaces) return "hole: no such face";
  if (!(area >= 0 && std::isfinite(area))) return "hole area: must not be negative";
  const int a = face / 2;
  double smallest = kInfinity;
  for (int b = 0; b < 3; ++b) {
    if (b != a) smallest = std::min(smallest, extent(g, b, g.now));
  }
  if (std::sqrt(area) > smallest) return "hole area: larger than the face";
  g.walls[face].holeArea = area;
  markChange(g);
  return "";
}

std::string setPump(LabGas& g, int face, double rate, int species, double temperature) {
  if (periodic(g)) return "pump: a periodic box has no walls";
  if (face < 0 || face >= kFaces) return "pump: no such face";
  if (!(rate >= 0 && std::isfinite(rate))) return "pump rate: must not be negative";
  if (species < 0 || species >= g.setup.speciesCount) return "pump: no such species";
  if (rate > 0 && !(temperature > 0 && std::isfinite(temperature)))
    return "pump temperature: must be positive";
  WallSetting& w = g.walls[face];
  w.pumpRate = rate;
  w.pumpSpecies = species;
  w.pumpTemperature = temperature;
  w.pumpOwed = 0;
  markChange(g);
  return "";
}

std::string placeMolecule(LabGas& g, int slot, int species, const Vec3& r, const Vec3& v) {
  if (slot < 0 || slot >= g.setup.capacity) return "molecule: no such slot";
  if (species < 0 || species >= g.setup.speciesCount) return "molecule: no such species";
  const double radius = 0.5 * g.setup.species[species].diameter;
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(r[a]) || !std::isfinite(v[a])) return "molecule: not a number";
    const double lo = periodic(g) ? 0.0 : radius;
    const double hi = periodic(g) ? extent(g, a, g.now) : extent(g, a, g.now) - radius;
    if (r[a] < lo || r[a] > hi) return "molecule: outside the box";
  }
  if (overlapsAny(g, slot, r, radius)) return "molecule: overlaps another";
  const double before = kineticEnergy(g);
  const Vec3 p0 = momentum(g);
  if (g.active[slot]) {
    unlinkCell(g, slot);
    unschedule(g, slot);
  } else {
    // Take the slot off the free list.
    for (int k = 0; k < g.freeCount; ++k) {
      if (g.freeSlots[k] == slot) {
        g.freeSlots[k] = g.freeSlots[--g.freeCount];
        break;
      }
    }
  }
  activate(g, slot, species, r, v);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) ++g.count[i];
  }
  finishAction(g, before, p0);
  return "";
}

bool tagMolecule(LabGas& g, int slot) {
  if (slot < 0 || slot >= g.setup.capacity || !g.active[slot]) return false;
  if (g.tagged[slot]) return true;
  g.tagged[slot] = 1;
  for (Trail& t : g.trails) {
    if (t.slot < 0) {
      t = {slot, 0, 0};
      bringTo(g, slot, g.now);
      recordTrail(g, slot, false);
      break;
    }
  }
  return true;
}

double volume(const LabGas& g) {
  return pistonAt(g, g.now) * g.high.y * g.high.z;
}

int moleculeCount(const LabGas& g, int species) {
  int n = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i] && (species < 0 || g.species[i] == species)) ++n;
  }
  return n;
}

double kineticEnergy(const LabGas& g) {
  double e = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) e += 0.5 * massOf(g, i) * dot(g.molecule[i].v, g.molecule[i].v);
  }
  return e;
}

Vec3 momentum(const LabGas& g) {
  Vec3 p;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    const double m = massOf(g, i);
    p = {p.x + m * g.molecule[i].v.x, p.y + m * g.molecule[i].v.y, p.z + m * g.molecule[i].v.z};
  }
  return p;
}

double expectedEnergy(const LabGas& g) {
  double e = g.startEnergy + g.actionEnergy + g.pumpEnergy - g.holeEnergy;
  for (double f : g.faceEnergy) e += f;
  return e;
}

Vec3 expectedMomentum(const LabGas& g) {
  Vec3 p{g.startMomentum.x + g.actionMomentum.x + g.pumpMomentum.x - g.holeMomentum.x,
         g.startMomentum.y + g.actionMomentum.y + g.pumpMomentum.y - g.holeMomentum.y,
         g.startMomentum.z + g.actionMomentum.z + g.pumpMomentum.z - g.holeMomentum.z};
  for (const Vec3& f : g.faceMomentum) p = {p.x + f.x, p.y + f.y, p.z + f.z};
  return p;
}

double temperatureOf(const LabGas& g, int species) {
  double e = 0;
  int n = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i] || (species >= 0 && g.species[i] != species)) continue;
    e += 0.5 * massOf(g, i) * dot(g.molecule[i].v, g.molecule[i].v);
    ++n;
  }
  if (n == 0) return 0;
  const double dof = species < 0 && periodic(g) && n > 1 ? 3.0 * n - 3.0 : 3.0 * n;
  return 2.0 * e / (dof * kBoltzmann);
}

Estimate windowed(const LabGas& g, Quantity q) {
  double sum = 0, squares = 0;
  const int k = g.setup.windowFrames;
  for (int f = 0; f < g.windowCount; ++f) {
    const double x = g.window[(g.windowStart + f) % k][q];
    sum += x;
    squares += x * x;
  }
  return meanOf(sum, squares, g.windowCount);
}

Estimate sinceChange(const LabGas& g, Quantity q) {
  return meanOf(g.sum[q], g.sumSquares[q], g.sumFrames);
}

double lastFrame(const LabGas& g, Quantity q) {
  if (g.windowCount == 0) return 0;
  return g.window[(g.windowStart + g.windowCount - 1) % g.setup.windowFrames][q];
}

void speedHistogram(const LabGas& g, int species, bool sinceLastChange, std::vector<double>& out) {
  out.assign(g.bins, 0.0);
  const std::size_t offset = static_cast<std::size_t>(species) * g.bins;
  if (sinceLastChange) {
    for (int b = 0; b < g.bins; ++b) out[b] = g.histogramSum[offset + b];
    return;
  }
  for (int f = 0; f < g.windowCount; ++f) {
    const int at = (g.windowStart + f) % g.setup.windowFrames;
    const std::size_t base = static_cast<std::size_t>(at) * 2 * g.bins + offset;
    for (int b = 0; b < g.bins; ++b) out[b] += g.histogramWindow[base + b];
  }
}

void profiles(const LabGas& g, bool sinceLastChange, std::vector<double>& density,
              std::vector<double>& temperature) {
  std::vector<double> sums(static_cast<std::size_t>(2) * g.slabs, 0.0);
  int frames = 0;
  if (sinceLastChange) {
    sums.assign(g.profileSum.begin(), g.profileSum.end());
    frames = g.sumFrames;
  } else {
    for (int f = 0; f < g.windowCount; ++f) {
      const int at = (g.windowStart + f) % g.setup.windowFrames;
      for (int x = 0; x < 2 * g.slabs; ++x)
        sums[x] += g.profileWindow[static_cast<std::size_t>(at) * 2 * g.slabs + x];
    }
    frames = g.windowCount;
  }
  density.assign(g.slabs, 0.0);
  temperature.assign(g.slabs, 0.0);
  const double slabVolume = volume(g) / g.slabs;
  for (int s = 0; s < g.slabs; ++s) {
    if (frames > 0) density[s] = sums[s] / frames / slabVolume;
    if (sums[s] > 0) temperature[s] = 2.0 * sums[g.slabs + s] / (3.0 * sums[s] * kBoltzmann);
  }
}

TrailPoint trailPoint(const LabGas& g, int trail, int i) {
  const Trail& t = g.trails[trail];
  const int per = g.setup.trailPoints;
  return g.trailPoints[static_cast<std::size_t>(trail) * per + (t.start + i) % per];
}

double smallestGap(const LabGas& g) {
  double best = kInfinity;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    const Vec3 ri = positionAt(g, i, g.now);
    const double radius = radiusOf(g, i);
    if (!periodic(g)) {
      for (int a = 0; a < 3; ++a) {
        best = std::min(best, ri[a] - radius);
        best = std::min(best, extent(g, a, g.now) - radius - ri[a]);
      }
    }
    for (int j = i + 1; j < g.setup.capacity; ++j) {
      if (!g.active[j]) continue;
      const Vec3 d = separation(g, ri, positionAt(g, j, g.now));
      best = std::min(best, std::sqrt(dot(d, d)) - radius - radiusOf(g, j));
    }
  }
  return best;
}

}  // namespace quendra::lab
