#include "fastengine/gas_state.h"

#include <algorithm>
#include <cmath>

namespace quendra::fast {
namespace {

inline int brickPart(int g, int axis, int brickSide) {
  // Cells are stored in 4 x 4 x 4 bricks, so that the 27 cells around a
  // molecule mostly share a few cache lines.
  const std::int64_t brick = g >> 2;
  const int local = g & 3;
  std::int64_t stride = 64;
  for (int a = 0; a < axis; ++a) stride *= brickSide;
  return static_cast<int>(brick * stride + local * (axis == 0 ? 1 : axis == 1 ? 4 : 16));
}

inline void moveTo(Molecule& m, double t) {
  const double dt = t - m.t;
  m.x = m.vx * dt + m.x;
  m.y = m.vy * dt + m.y;
  m.z = m.vz * dt + m.z;
  m.t = t;
}

inline double component(const Molecule& m, int axis) {
  return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
}
inline double& component(Molecule& m, int axis) {
  return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
}
inline double velocity(const Molecule& m, int axis) {
  return axis == 0 ? m.vx : axis == 1 ? m.vy : m.vz;
}
inline double& velocity(Molecule& m, int axis) {
  return axis == 0 ? m.vx : axis == 1 ? m.vy : m.vz;
}

// Absolute time at which the centre of m leaves its cell, and through which axis.
inline double crossingTime(const GasState& g, const Molecule& m, std::int32_t& axis) {
  double best = kNever;
  axis = 0;
  for (int a = 0; a < 3; ++a) {
    const double v = velocity(m, a);
    const int c = cellCoordinate(m.cell, a);
    double tau = kNever;
    if (v > 0) {
      tau = (g.bound[static_cast<std::size_t>(c + 1)] - component(m, a)) / v;
    } else if (v < 0) {
      tau = (g.bound[static_cast<std::size_t>(c)] - component(m, a)) / v;
    }
    if (tau < best) {
      best = tau;
      axis = a;
    }
  }
  // Rounding can leave a centre a hair beyond its face: it crosses at once.
  if (best < 0) best = 0;
  return m.t + best;
}

struct Candidate {
  double time;  // absolute
  std::int32_t partner;
};

// Up to this many neighbours are gathered before their pair tests run; a
// longer neighbourhood (possible only in a dilute gas with wide cells) is
// tested in several batches.
constexpr int kGatherCapacity = 240;

struct Neighbours {
  std::int32_t id[kGatherCapacity + 2 * kCellSlots + 2];
  std::uint8_t cell[kGatherCapacity + 2 * kCellSlots + 2];
  // Where molecule a sits as seen from each scanned cell: the cell's image
  // shift taken off a's position, so that a pair test needs no shift.
  double ox[27], oy[27], oz[27];
  int count = 0;
};

// Asks for a cache line ahead of its use. A large gas lives in main memory,
// and a neighbourhood read line by line would wait for each in turn.
inline void prefetch(const void* p) {
  __builtin_prefetch(p, 0, 3);
}

// Earliest contact of molecule i (at time now) with the gathered molecules;
// only a contact earlier than limit (from now) counts. Unless the cells seen
// reach across a face of the periodic cube, no image is shifted and every
// pair is taken from i's own position.
template <bool kShifted>
void testNeighbours(const GasState& g, std::int32_t i, const Neighbours& nb, double& limit,
                    std::int32_t& partner) {
  const Molecule& a = g.molecules[i];
  const Molecule* mols = g.molecules;
  const double now = g.now;
  // First pass, without branches: keep the closing pairs. Half the pairs are
  // moving apart, and a branch on that guesses wrong half the time.
  double rb[kGatherCapacity + 2 * kCellSlots + 2], rc[kGatherCapacity + 2 * kCellSlots + 2],
      rv[kGatherCapacity + 2 * kCellSlots + 2];
  std::int32_t rk[kGatherCapacity + 2 * kCellSlots + 2];
  for (int e = 0; e < nb.count; ++e) prefetch(&mols[nb.id[e]]);
  int closing = 0;
  for (int e = 0; e < nb.count; ++e) {
    const std::int32_t k = nb.id[e];
    const Molecule& m = mols[k];
    const int c = kShifted ? nb.cell[e] : 0;
    const double dtk = now - m.t;
    const double dx = m.vx * dtk + m.x - (kShifted ? nb.ox[c] : a.x);
    const double dy = m.vy * dtk + m.y - (kShifted ? nb.oy[c] : a.y);
    const double dz = m.vz * dtk + m.z - (kShifted ? nb.oz[c] : a.z);
    const double dvx = m.vx - a.vx;
    const double dvy = m.vy - a.vy;
    const double dvz = m.vz - a.vz;
    rb[closing] = dx * dvx + dy * dvy + dz * dvz;
    rc[closing] = dx * dx + dy * dy + dz * dz - 1.0;
    rv[closing] = dvx * dvx + dvy * dvy + dvz * dvz;
    rk[closing] = k;
    closing += (rb[closing] < 0) & (k != i);
  }
  for (int e = 0; e < closing; ++e) {
    const double b = rb[e];
    const double r2m1 = rc[e];
    double tau = 0;  // touching (to rounding) and closing: collide now
    if (r2m1 > 0) {
      // The root is at least r2m1 / (-2b): skip the square root when that
      // already loses to the best contact so far.
      if (r2m1 >= -2.0 * b * limit) continue;
      const double disc = b * b - rv[e] * r2m1;
      if (disc <= 0) continue;
      tau = r2m1 / (std::sqrt(disc) - b);
    }
    if (tau < limit) {
      limit = tau;
      partner = rk[e];
    }
  }
}

template <bool kShifted>
void scanCellsOf(const GasState& g, std::int32_t i, int x0, int x1, int y0, int y1, int z0, int z1,
                 Candidate& best) {
  const Molecule& a = g.molecules[i];
  const int cx = cellCoordinate(a.cell, 0) + 1;
  const int cy = cellCoordinate(a.cell, 1) + 1;
  const int cz = cellCoordinate(a.cell, 2) + 1;
  const Molecule* mols = g.molecules;
  const std::int32_t* slots = g.cellSlots.data();
  double limit = best.time - g.now;
  std::int32_t partner = best.partner;
  Neighbours nb;
  // First the cells and the origins, then the molecules: two flat loops keep
  // the registers for the work instead of the loop nest.
  std::int32_t where[27];
  int cells = 0;
  for (int dz = z0; dz <= z1; ++dz) {
    const std::size_t iz = static_cast<std::size_t>(cz + dz);
    const std::int32_t pz = g.partZ[iz];
    const double az = a.z - g.shift[iz];
    for (int dy = y0; dy <= y1; ++dy) {
      const std::size_t iy = static_cast<std::size_t>(cy + dy);
      const std::int32_t pyz = g.partY[iy] + pz;
      const double ay = a.y - g.shift[iy];
      for (int dx = x0; dx <= x1; ++dx, ++cells) {
        const std::size_t ix = static_cast<std::size_t>(cx + dx);
        if (kShifted) {
          nb.ox[cells] = a.x - g.shift[ix];
          nb.oy[cells] = ay;
          nb.oz[cells] = az;
        }
        where[cells] = (g.partX[ix] + pyz) * kCellSlots;
        prefetch(slots + where[cells]);
      }
    }
  }
  int n = 0;
  for (int c = 0; c < cells; ++c) {
    const std::int32_t* s = slots + where[c];
    const auto c8 = static_cast<std::uint8_t>(c);
    // The slots fill from the front, so counting the filled ones keeps only
    // real molecules; the first link of the chain comes through the
    // sentinel when there is none, so only a third chained molecule branches.
    int filled = 0;
    for (int k = 0; k < kCellSlots; ++k) {
      nb.id[n + k] = s[k];
      if (kShifted) nb.cell[n + k] = c8;
      filled += s[k] >= 0;
    }
    const std::int32_t link = mols[s[kCellSlots - 1]].next;
    nb.id[n + filled] = link;
    if (kShifted) nb.cell[n + filled] = c8;
    n += filled + (link >= 0);
    if (link >= 0) {
      for (std::int32_t k = mols[link].next; k >= 0; k = mols[k].next) {
        nb.id[n] = k;
        if (kShifted) nb.cell[n] = c8;
        if (++n >= kGatherCapacity) {
          nb.count = n;
          testNeighbours<kShifted>(g, i, nb, limit, partner);
          n = 0;
        }
      }
    }
    if (n > kGatherCapacity - kCellSlots - 1) {
      nb.count = n;
      testNeighbours<kShifted>(g, i, nb, limit, partner);
      n = 0;
    }
  }
  nb.count = n;
  testNeighbours<kShifted>(g, i, nb, limit, partner);
  if (partner != best.partner || limit < best.time - g.now) {
    best.partner = partner;
    best.time = g.now + limit;
  }
}

// Looks for the earliest contact of molecule i with the molecules of the cells
// at offsets [x0, x1] x [y0, y1] x [z0, z1] from its own cell.
void scanCells(const GasState& g, std::int32_t i, int x0, int x1, int y0, int y1, int z0, int z1,
               Candidate& best) {
  const Molecule& a = g.molecules[i];
  const int cx = cellCoordinate(a.cell, 0) + 1;
  const int cy = cellCoordinate(a.cell, 1) + 1;
  const int cz = cellCoordinate(a.cell, 2) + 1;
  // The shifts grow with the coordinate, so the box's corners tell.
  const bool shifted = g.shift[static_cast<std::size_t>(cx + x0)] != 0 ||
                       g.shift[static_cast<std::size_t>(cx + x1)] != 0 ||
                       g.shift[static_cast<std::size_t>(cy + y0)] != 0 ||
                       g.shift[static_cast<std::size_t>(cy + y1)] != 0 ||
                       g.shift[static_cast<std::size_t>(cz + z0)] != 0 ||
                       g.shift[static_cast<std::size_t>(cz + z1)] != 0;
  if (shifted) {
    scanCellsOf<true>(g, i, x0, x1, y0, y1, z0, z1, best);
  } else {
    scanCellsOf<false>(g, i, x0, x1, y0, y1, z0, z1, best);
  }
}

// The cells the coming event of molecule i will scan, as ranges of indices
// into the part arrays: the 27 around it for a collision or a reflection off a
// wall, the layer just come into reach for a crossing.
struct ScanBox {
  std::size_t lo[3], hi[3];
};

ScanBox comingScan(const GasState& g, std::int32_t i) {
  const Molecule& m = g.molecules[i];
  ScanBox box;
  for (int a = 0; a < 3; ++a) {
    const auto c = static_cast<std::size_t>(cellCoordinate(m.cell, a)) + 1;
    box.lo[a] = c - 1;
    box.hi[a] = c + 1;
  }
  const std::int32_t axis = g.events[static_cast<std::size_t>(i)].next;
  if (axis == kCandidateNext) return box;
  const int step = velocity(m, axis) > 0 ? 1 : -1;
  int nc = cellCoordinate(m.cell, axis) + step;
  if (nc < 0 || nc >= g.cellsPerSide) {
    if (!g.periodic) return box;
    nc = nc < 0 ? g.cellsPerSide - 1 : 0;
  }
  box.lo[axis] = box.hi[axis] = static_cast<std::size_t>(nc + step + 1);
  return box;
}

// Asks for the cell slots the coming event of molecule i will scan. Along x
// the cells of a row lie on at most two cache lines, which hold its ends.
void prefetchCellsOfComingScan(const GasState& g, std::int32_t i) {
  const ScanBox box = comingScan(g, i);
  const std::int32_t* slots = g.cellSlots.data();
  const std::int32_t left = g.partX[box.lo[0]];
  const std::int32_t right = g.partX[box.hi[0]];
  for (std::size_t iz = box.lo[2]; iz <= box.hi[2]; ++iz) {
    for (std::size_t iy = box.lo[1]; iy <= box.hi[1]; ++iy) {
      const std::int32_t row = g.partY[iy] + g.partZ[iz];
      prefetch(slots + (left + row) * kCellSlots);
      prefetch(slots + (right + row) * kCellSlots);
    }
  }
}

// Asks for the molecules in the cells the coming event will scan, whose cell
// slots were asked for when this event began: called once the event has done
// its first scan, it gives them the rest of the event to arrive. Molecules
// chained beyond the first two of a cell are left out.
void prefetchMoleculesAroundComing(GasState& g) {
  if (g.coming < 0) return;
  const ScanBox box = comingScan(g, g.coming);
  g.coming = -1;
  const std::int32_t* slots = g.cellSlots.data();
  for (std::size_t iz = box.lo[2]; iz <= box.hi[2]; ++iz) {
    for (std::size_t iy = box.lo[1]; iy <= box.hi[1]; ++iy) {
      const std::int32_t row = g.partY[iy] + g.partZ[iz];
      for (std::size_t ix = box.lo[0]; ix <= box.hi[0]; ++ix) {
        const std::int32_t* s = slots + (g.partX[ix] + row) * kCellSlots;
        for (int k = 0; k < kCellSlots; ++k) prefetch(&g.molecules[s[k]]);
      }
    }
  }
}

// Key of molecule i's calendar entry: the earlier of its candidate and its crossing.
inline double scheduleKey(const GasState& g, std::int32_t i, EventRecord& e) {
  std::int32_t axis = 0;
  const double cross = crossingTime(g, g.molecules[i], axis);
  if (cross < e.candidateTime) {
    e.next = axis;
    return cross;
  }
  e.next = kCandidateNext;
  return e.candidateTime;
}

// Full prediction for molecule i, already moved to now.
// The partner's counter is read by noteCounter: a collision asks for both
// partners' records first and reads them after both scans.
double predictAll(GasState& g, std::int32_t i) {
  Candidate best{kNever, -1};
  scanCells(g, i, -1, 1, -1, 1, -1, 1, best);
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  e.candidateTime = best.time;
  e.partner = best.partner;
  if (best.partner >= 0) prefetch(&g.events[static_cast<std::size_t>(best.partner)]);
  return scheduleKey(g, i, e);
}

inline void noteCounter(GasState& g, std::int32_t i) {
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  e.partnerCounter = e.partner >= 0 ? g.events[static_cast<std::size_t>(e.partner)].counter : 0;
}

void repredict(GasState& g, std::int32_t i) {
  const double key = predictAll(g, i);
  prefetchMoleculesAroundComing(g);
  noteCounter(g, i);
  updateKey(g.calendar, i, key);
}

void collide(GasState& g, std::int32_t i, std::int32_t j, double t) {
  Molecule& a = g.molecules[i];
  Molecule& b = g.molecules[j];
  moveTo(a, t);
  moveTo(b, t);
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double dz = b.z - a.z;
  if (g.periodic) {
    // The cube is at least two diameters across, so the touching image is the nearest.
    const double half = g.edge * 0.5;
    if (dx > half) {
      dx -= g.edge;
    } else if (dx < -half) {
      dx += g.edge;
    }
    if (dy > half) {
      dy -= g.edge;
    } else if (dy < -half) {
      dy += g.edge;
    }
    if (dz > half) {
      dz -= g.edge;
    } else if (dz < -half) {
      dz += g.edge;
    }
  }
  const double dvx = b.vx - a.vx;
  const double dvy = b.vy - a.vy;
  const double dvz = b.vz - a.vz;
  const double bb = dx * dvx + dy * dvy + dz * dvz;
  // A grazing contact that rounding already turned apart is no collision.
  if (bb < 0) {
    // Dividing by the actual r^2 rather than d^2 keeps the kinetic energy
    // exact whatever the rounding of the contact distance.
    const double s = bb / (dx * dx + dy * dy + dz * dz);
    a.vx += s * dx;
    a.vy += s * dy;
    a.vz += s * dz;
    b.vx -= s * dx;
    b.vy -= s * dy;
    b.vz -= s * dz;
    g.tally.virialSum -= bb;
    ++g.tally.collisions;
    ++g.events[static_cast<std::size_t>(i)].counter;
    ++g.events[static_cast<std::size_t>(j)].counter;
    g.eventsSinceCollision = 0;
  }
  const double keyI = predictAll(g, i);
  prefetchMoleculesAroundComing(g);
  const double keyJ = predictAll(g, j);
  noteCounter(g, i);
  noteCounter(g, j);
  updateKey(g.calendar, i, keyI);
  updateKey(g.calendar, j, keyJ);
}

void cross(GasState& g, std::int32_t i, int axis, double t) {
  Molecule& m = g.molecules[i];
  double& v = velocity(m, axis);
  const int step = v > 0 ? 1 : -1;
  const int c = cellCoordinate(m.cell, axis);
  int nc = c + step;
  const int cells = g.cellsPerSide;
  prefetch(&g.cellSlots[static_cast<std::size_t>(storedCell(g, m.cell)) * kCellSlots]);
  moveTo(m, t);
  if (nc < 0 || nc >= cells) {
    ++g.tally.wallHits;
    g.tally.wallImpulse += std::fabs(v);
    if (!g.periodic) {
      // Reflect off the face and re-predict: the velocity has changed.
      component(m, axis) = nc < 0 ? 0.0 : g.edge;
      v = -v;
      ++g.events[static_cast<std::size_t>(i)].counter;
      repredict(g, i);
      return;
    }
    nc = nc < 0 ? cells - 1 : 0;
    component(m, axis) = step > 0 ? 0.0 : g.edge;
  } else {
    component(m, axis) = g.bound[static_cast<std::size_t>(step > 0 ? nc : c)];
    ++g.tally.crossings;
  }
  removeFromCell(g, storedCell(g, m.cell), i);
  const std::uint32_t shiftBits = 10u * static_cast<std::uint32_t>(axis);
  m.cell = (m.cell & ~(1023u << shiftBits)) | (static_cast<std::uint32_t>(nc) << shiftBits);
  addToCell(g, storedCell(g, m.cell), i);

  // Only the layer of cells just come into reach can hold a new partner.
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  Candidate best{e.candidateTime, e.partner};
  int lo[3] = {-1, -1, -1};
  int hi[3] = {1, 1, 1};
  lo[axis] = hi[axis] = step;
  scanCells(g, i, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], best);
  prefetchMoleculesAroundComing(g);
  if (best.partner != e.partner) {
    e.partner = best.partner;
    e.partnerCounter = g.events[static_cast<std::size_t>(best.partner)].counter;
  }
  e.candidateTime = best.time;
  updateKey(g.calendar, i, scheduleKey(g, i, e));
}

void fileAllInCells(GasState& g) {
  std::fill(g.cellSlots.begin(), g.cellSlots.end(), -1);
  for (std::int32_t i = 0; i < g.n; ++i) {
    g.molecules[i].next = -1;
    addToCell(g, storedCell(g, g.molecules[i].cell), i);
  }
}

}  // namespace

void addToCell(GasState& g, std::int32_t cell, std::int32_t i) {
  std::int32_t* slot = &g.cellSlots[static_cast<std::size_t>(cell) * kCellSlots];
  for (int k = 0; k < kCellSlots - 1; ++k) {
    if (slot[k] < 0) {
      slot[k] = i;
      g.molecules[i].next = -1;
      return;
    }
  }
  g.molecules[i].next = slot[kCellSlots - 1];
  slot[kCellSlots - 1] = i;
}

void removeFromCell(GasState& g, std::int32_t cell, std::int32_t i) {
  std::int32_t* slot = &g.cellSlots[static_cast<std::size_t>(cell) * kCellSlots];
  for (int k = 0; k < kCellSlots - 1; ++k) {
    if (slot[k] != i) continue;
    // Fill the hole with the cell's last molecule, keeping the slots packed.
    const std::int32_t chained = slot[kCellSlots - 1];
    if (chained >= 0) {
      slot[k] = chained;
      slot[kCellSlots - 1] = g.molecules[chained].next;
      g.molecules[chained].next = -1;
    } else {
      int last = k;
      while (last + 1 < kCellSlots - 1 && slot[last + 1] >= 0) ++last;
      slot[k] = slot[last];
      slot[last] = -1;
    }
    return;
  }
  std::int32_t* link = &slot[kCellSlots - 1];
  while (*link != i) link = &g.molecules[*link].next;
  *link = g.molecules[i].next;
  g.molecules[i].next = -1;
}

std::string prepareGas(const GasLayout& layout, GasState& g) {
  if (layout.molecules < 1) return "a gas needs at least one molecule";
  if (!(layout.edge >= 1.0) || !std::isfinite(layout.edge)) {
    return "the cube must be at least one diameter across";
  }
  if (layout.periodic && layout.edge < 2.0) {
    return "the periodic cube is only " + std::to_string(layout.edge) +
           " diameters across; the nearest-image rule needs at least 2";
  }
  g = GasState{};
  g.n = layout.molecules;
  g.periodic = layout.periodic;
  g.edge = layout.edge;
  const double minWidth = std::max(1.0, layout.minimumCellWidth);
  int cells =
      static_cast<int>(std::min<double>(kMaxCellsPerSide, std::floor(layout.edge / minWidth)));
  if (cells < 1) cells = 1;
  while (cells > 1 && layout.edge / cells < minWidth) --cells;
  g.cellsPerSide = cells;
  g.cellWidth = layout.edge / cells;
  g.bound.resize(static_cast<std::size_t>(cells) + 1);
  for (int k = 0; k < cells; ++k) g.bound[static_cast<std::size_t>(k)] = k * g.cellWidth;
  g.bound[static_cast<std::size_t>(cells)] = layout.edge;

  g.gridSide = layout.periodic ? cells : cells + 2;
  g.brickSide = (g.gridSide + 3) / 4;
  const std::size_t storedCells =
      static_cast<std::size_t>(64) * g.brickSide * g.brickSide * g.brickSide;
  g.partX.resize(static_cast<std::size_t>(cells) + 2);
  g.partY.resize(g.partX.size());
  g.partZ.resize(g.partX.size());
  g.shift.resize(g.partX.size());
  for (int c = -1; c <= cells; ++c) {
    // The reflecting cube is wrapped in a layer of cells that stay empty.
    int stored = c + 1;
    double s = 0;
    if (layout.periodic) {
      stored = c < 0 ? c + cells : c >= cells ? c - cells : c;
      s = c < 0 ? -layout.edge : c >= cells ? layout.edge : 0.0;
    }
    const std::size_t k = static_cast<std::size_t>(c + 1);
    g.partX[k] = brickPart(stored, 0, g.brickSide);
    g.partY[k] = brickPart(stored, 1, g.brickSide);
    g.partZ[k] = brickPart(stored, 2, g.brickSide);
    g.shift[k] = s;
  }
  g.cellSlots.assign(storedCells * kCellSlots, -1);
  g.moleculeStore.assign(static_cast<std::size_t>(layout.molecules) + 1, Molecule{});
  g.molecules = g.moleculeStore.data() + 1;
  g.events.assign(static_cast<std::size_t>(layout.molecules), EventRecord{});
  allocateCalendar(g.calendar, layout.molecules);
  g.stuckLimit =
      std::max<std::uint64_t>(10'000'000u, 1000u * static_cast<std::uint64_t>(layout.molecules));
  return {};
}

double bytesPerMolecule(const GasState& g) {
  const double bytes = static_cast<double>(
      g.moleculeStore.capacity() * sizeof(Molecule) + g.events.capacity() * sizeof(EventRecord) +
      g.calendar.keyCapacity * sizeof(double) + g.calendar.first.capacity() * sizeof(std::int32_t) +
      g.calendar.blocks.keyCapacity * sizeof(double) +
      g.calendar.blocks.ids.capacity() * sizeof(std::int32_t) +
      g.calendar.blocks.slotOf.capacity() * sizeof(std::int32_t) +
      g.cellSlots.capacity() * sizeof(std::int32_t));
  return bytes / g.n;
}

void startEvents(GasState& g) {
  g.now = 0;
  for (Molecule& m : liveMolecules(g)) {
    m.t = 0;
    int c[3];
    for (int a = 0; a < 3; ++a) {
      const double p = component(m, a);
      c[a] = std::clamp(static_cast<int>(std::floor(p / g.cellWidth)), 0, g.cellsPerSide - 1);
    }
    m.cell = packCell(c[0], c[1], c[2]);
  }
  fileAllInCells(g);
  for (EventRecord& e : g.events) e = EventRecord{};
  for (std::int32_t i = 0; i < g.n; ++i) {
    calendarKey(g.calendar, i) = predictAll(g, i);
    noteCounter(g, i);
  }
  buildCalendar(g.calendar);
}

StopReason advance(GasState& g, std::uint64_t collisionLimit, double timeLimit) {
  while (g.tally.collisions < collisionLimit) {
    const std::int32_t i = topMolecule(g.calendar);
    const double t = topTime(g.calendar);
    if (t == kNever) return StopReason::NoEvents;
    if (!(t <= timeLimit)) return StopReason::TimeLimit;
    if (++g.eventsSinceCollision > g.stuckLimit) return StopReason::Stuck;
    g.now = t;
    ++g.tally.events;
    // Ask for what the next events will most likely need while this one is
    // handled: the next molecule, and in a gas too large for the caches also
    // the cells around it and the molecule after it.
    std::int32_t next = -1, after = -1;
    likelyNextMolecules(g.calendar, next, after);
    if (next >= 0) {
      prefetch(&g.molecules[next]);
      prefetch(&g.events[static_cast<std::size_t>(next)]);
      if (g.lookAhead) {
        // Both lines were asked for one event ago, as the molecule after.
        prefetchCellsOfComingScan(g, next);
        g.coming = next;
        const EventRecord& coming = g.events[static_cast<std::size_t>(next)];
        if (coming.next == kCandidateNext && coming.partner >= 0) {
          prefetch(&g.molecules[coming.partner]);
          prefetch(&g.events[static_cast<std::size_t>(coming.partner)]);
        }
        if (after >= 0) {
          prefetch(&g.molecules[after]);
          prefetch(&g.events[static_cast<std::size_t>(after)]);
        }
      }
    }
    EventRecord& e = g.events[static_cast<std::size_t>(i)];
    if (e.next == kCandidateNext) {
      const std::int32_t j = e.partner;
      prefetch(&g.molecules[j]);
      // The partner's calendar key is written after both predictions.
      prefetch(&calendarKey(g.calendar, j));
      if (g.events[static_cast<std::size_t>(j)].counter != e.partnerCounter) {
        ++g.tally.staleEvents;
        moveTo(g.molecules[i], t);
        repredict(g, i);
      } else {
        collide(g, i, j, t);
      }
    } else {
      cross(g, i, e.next, t);
    }
  }
  return StopReason::CollisionLimit;
}

void synchronise(GasState& g) {
  for (Molecule& m : liveMolecules(g)) moveTo(m, g.now);
}

void rebuildCalendar(GasState& g) {
  for (std::int32_t i = 0; i < g.n; ++i) {
    calendarKey(g.calendar, i) = scheduleKey(g, i, g.events[static_cast<std::size_t>(i)]);
  }
  buildCalendar(g.calendar);
}

void rebase(GasState& g) {
  synchronise(g);
  const double t0 = g.now;
  for (Molecule& m : liveMolecules(g)) m.t = 0;
  for (EventRecord& e : g.events) {
    if (e.partner >= 0) e.candidateTime -= t0;
  }
  g.timeOrigin += t0;
  g.now = 0;
  rebuildCalendar(g);
}

void sortByCell(GasState& g) {
  // The calendar's keys hold the new numbers, exactly as doubles, until the
  // calendar is rebuilt; a negative value marks a molecule already in its new
  // place.
  double* newId = g.calendar.keys.get();
  std::int32_t count = 0;
  const std::int32_t storedCells = static_cast<std::int32_t>(g.cellSlots.size() / kCellSlots);
  for (std::int32_t cell = 0; cell < storedCells; ++cell) {
    forEachInCell(g, cell, [&](std::int32_t k) { newId[k] = count++; });
  }
  for (EventRecord& e : g.events) {
    if (e.partner >= 0) e.partner = static_cast<std::int32_t>(newId[e.partner]);
  }
  // Apply the renumbering in place, cycle by cycle.
  for (std::int32_t s = 0; s < g.n; ++s) {
    if (newId[s] < 0) continue;
    Molecule carry = g.molecules[s];
    EventRecord carryEvent = g.events[static_cast<std::size_t>(s)];
    std::int32_t cur = s;
    for (;;) {
      const auto dst = static_cast<std::int32_t>(newId[cur]);
      newId[cur] = -1;
      if (dst == s) break;
      std::swap(carry, g.molecules[dst]);
      std::swap(carryEvent, g.events[static_cast<std::size_t>(dst)]);
      cur = dst;
    }
    g.molecules[s] = carry;
    g.events[static_cast<std::size_t>(s)] = carryEvent;
  }
  fileAllInCells(g);
  rebuildCalendar(g);
}

double kineticEnergy(const GasState& g) {
  long double sum = 0;
  for (const Molecule& m : liveMolecules(g)) {
    sum += static_cast<long double>(m.vx * m.vx + m.vy * m.vy + m.vz * m.vz);
  }
  return static_cast<double>(sum * 0.5L);
}

std::array<double, 3> totalMomentum(const GasState& g) {
  long double p[3] = {0, 0, 0};
  for (const Molecule& m : liveMolecules(g)) {
    p[0] += m.vx;
    p[1] += m.vy;
    p[2] += m.vz;
  }
  return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

std::array<double, 3> currentPosition(const GasState& g, std::int32_t i) {
  const Molecule& m = g.molecules[i];
  const double dt = g.now - m.t;
  std::array<double, 3> p{m.vx * dt + m.x, m.vy * dt + m.y, m.vz * dt + m.z};
  if (g.periodic) {
    for (double& c : p) c -= g.edge * std::floor(c / g.edge);
  }
  return p;
}

double closestApproach(const GasState& g) {
  double best = kNever;
  for (std::int32_t i = 0; i < g.n; ++i) {
    const Molecule& a = g.molecules[i];
    const double ta = g.now - a.t;
    const double ax = a.vx * ta + a.x, ay = a.vy * ta + a.y, az = a.vz * ta + a.z;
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

bool allInsideCube(const GasState& g) {
  const double slack = 1e-9 * std::max(1.0, g.edge);
  for (const Molecule& m : liveMolecules(g)) {
    const double dt = g.now - m.t;
    const double p[3] = {m.vx * dt + m.x, m.vy * dt + m.y, m.vz * dt + m.z};
    for (double c : p) {
      if (!(c >= -slack && c <= g.edge + slack)) return false;
    }
  }
  return true;
}

}  // namespace quendra::fast
