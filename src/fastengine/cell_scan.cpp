// The neighbour scan: the earliest contact of a molecule with the molecules
// of the cells around it, and asking ahead for the cells the coming event
// will scan.
#include <cmath>

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"

namespace quendra::fast {
// Absolute time at which the centre of m leaves its cell, and through which axis.
double crossingTime(const GasState& g, const Molecule& m, std::int32_t& axis) {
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

namespace {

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
    const int c = kShifted ? nb.cell[e] : 0;
    keepIfClosing(a, mols[k], k, now, kShifted ? nb.ox[c] : a.x, kShifted ? nb.oy[c] : a.y,
                  kShifted ? nb.oz[c] : a.z, k != i, rb, rc, rv, rk, closing);
  }
  earliestContact(rb, rc, rv, rk, closing, limit, partner);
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

}  // namespace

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

namespace {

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

}  // namespace

// Asks for the cell slots the coming event of molecule i will scan. Along x
// the cells of a row lie on at most two cache lines, which hold its ends. A
// crossing also takes the molecule out of its cell and files it in the next.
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
  const Molecule& m = g.molecules[i];
  const std::int32_t axis = g.events[static_cast<std::size_t>(i)].next;
  if (axis == kCandidateNext) return;
  std::size_t at[3];
  for (int a = 0; a < 3; ++a) at[a] = static_cast<std::size_t>(cellCoordinate(m.cell, a)) + 1;
  prefetch(slots + (g.partX[at[0]] + g.partY[at[1]] + g.partZ[at[2]]) * kCellSlots);
  at[axis] = velocity(m, axis) > 0 ? at[axis] + 1 : at[axis] - 1;
  prefetch(slots + (g.partX[at[0]] + g.partY[at[1]] + g.partZ[at[2]]) * kCellSlots);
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

}  // namespace quendra::fast
