#include "engine/pair_grid.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace quendra::detail {

namespace {

int cellIndex(const PairGrid& grid, int axis, double c) {
  // Monotone in c, so an interval of coordinates maps to an interval of cells.
  const double t = (c - grid.lowest[axis]) * grid.scale[axis];
  if (!(t >= 0)) return 0;
  if (t >= grid.cells[axis]) return grid.cells[axis] - 1;
  return static_cast<int>(t);
}

const MoleculeSet::Column& column(const MoleculeSet& s, int axis) {
  return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

}  // namespace

bool buildPairGrid(const MoleculeSet& s, int n, double searchRadius, double largestShift,
                   PairGrid& grid) {
  assert(n <= kMoleculeCapacity);
  if (n < 2 || !(searchRadius > 0) || !std::isfinite(searchRadius) ||
      !std::isfinite(largestShift)) {
    return false;
  }
  double largest = 0;
  int total = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const MoleculeSet::Column& c = column(s, axis);
    double lo = c[1], hi = c[1];
    for (int i = 1; i <= n; ++i) {
      if (!std::isfinite(c[i])) return false;
      lo = std::min(lo, c[i]);
      hi = std::max(hi, c[i]);
    }
    const double span = hi - lo;
    const double fit = std::floor(span / searchRadius);
    const int cells =
        fit >= kGridCellsPerAxis ? kGridCellsPerAxis : std::max(1, static_cast<int>(fit));
    grid.cells[axis] = cells;
    grid.lowest[axis] = lo;
    grid.highest[axis] = hi;
    grid.scale[axis] = span > 0 ? cells / span : 0;
    largest = std::max({largest, std::fabs(lo), std::fabs(hi)});
    total *= cells;
  }
  // With fewer cells than one would need around each molecule nothing is gained.
  if (total < 27) return false;
  grid.reach = searchRadius + (searchRadius + 8 * (largest + std::fabs(largestShift))) * 1e-9;

  // Counting sort by cell. Each start first counts its cell, then marks the end
  // of it; filling every cell from its end downwards in descending order leaves
  // the members ascending and each start at the first member of its cell.
  std::array<std::int16_t, kMoleculeCapacity + 1> cellOf;
  std::fill(grid.start.begin(), grid.start.begin() + total, 0);
  for (int i = 1; i <= n; ++i) {
    const int cell =
        (cellIndex(grid, 0, s.x[i]) * grid.cells[1] + cellIndex(grid, 1, s.y[i])) * grid.cells[2] +
        cellIndex(grid, 2, s.z[i]);
    cellOf[i] = static_cast<std::int16_t>(cell);
    ++grid.start[cell];
  }
  for (int c = 1; c < total; ++c) grid.start[c] += grid.start[c - 1];
  grid.start[total] = n;
  for (int i = n; i >= 1; --i) {
    grid.members[--grid.start[cellOf[i]]] = static_cast<std::int16_t>(i);
  }
  return true;
}

void addAxisCells(const PairGrid& grid, int axis, double centre, AxisCells& cells) {
  const double low = centre - grid.reach;
  const double high = centre + grid.reach;
  // An interval wholly beyond the occupied coordinates holds no molecule.
  if (low > grid.highest[axis] || high < grid.lowest[axis]) return;
  const int first = cellIndex(grid, axis, low);
  const int last = cellIndex(grid, axis, high);
  cells |= ((AxisCells{2} << last) - 1) & ~((AxisCells{1} << first) - 1);
}

int collectCandidates(const PairGrid& grid, const AxisCells (&chosen)[3], int limit,
                      std::int16_t* out) {
  // The cells of one row along z lie side by side, so each run of chosen z cells
  // is one stretch of the member list.
  int count = 0;
  for (AxisCells xs = chosen[0]; xs != 0; xs &= xs - 1) {
    const int cx = std::countr_zero(xs);
    for (AxisCells ys = chosen[1]; ys != 0; ys &= ys - 1) {
      const int row = (cx * grid.cells[1] + std::countr_zero(ys)) * grid.cells[2];
      for (AxisCells zs = chosen[2]; zs != 0;) {
        const int first = std::countr_zero(zs);
        const int last = first + std::countr_one(zs >> first);  // one past the run
        zs &= ~AxisCells{0} << last;                            // last is at most 16
        for (int k = grid.start[row + first]; k < grid.start[row + last]; ++k) {
          const std::int16_t j = grid.members[k];
          out[count] = j;
          count += j < limit ? 1 : 0;
        }
      }
    }
  }
  return count;
}

void insertInMoleculeOrder(PendingEvents& pending, EventList& list) {
  // Usually no event or one: a stable insertion sort is all that is needed.
  for (int k = 1; k < pending.count; ++k) {
    const CollisionEvent e = pending.events[k];
    int p = k;
    while (p > 0 && pending.events[p - 1].molecule > e.molecule) {
      pending.events[p] = pending.events[p - 1];
      --p;
    }
    pending.events[p] = e;
  }
  for (int k = 0; k < pending.count; ++k) {
    const CollisionEvent& e = pending.events[k];
    insertEvent(list, e.time, e.molecule, e.partner, e.kind);
  }
  pending.clear();
}

}  // namespace quendra::detail
