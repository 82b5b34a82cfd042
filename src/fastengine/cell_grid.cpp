// The cell grid: cells of at least one diameter, stored in bricks, each
// keeping its first molecules in slots and chaining the rest.
#include <algorithm>
#include <cmath>

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"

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

}  // namespace

void layOutCells(GasState& g, double minimumWidth) {
  const double minWidth = std::max(1.0, minimumWidth);
  int cells = static_cast<int>(std::min<double>(kMaxCellsPerSide, std::floor(g.edge / minWidth)));
  if (cells < 1) cells = 1;
  while (cells > 1 && g.edge / cells < minWidth) --cells;
  g.cellsPerSide = cells;
  g.cellWidth = g.edge / cells;
  g.bound.resize(static_cast<std::size_t>(cells) + 1);
  for (int k = 0; k < cells; ++k) g.bound[static_cast<std::size_t>(k)] = k * g.cellWidth;
  g.bound[static_cast<std::size_t>(cells)] = g.edge;

  g.gridSide = g.periodic ? cells : cells + 2;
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
    if (g.periodic) {
      stored = c < 0 ? c + cells : c >= cells ? c - cells : c;
      s = c < 0 ? -g.edge : c >= cells ? g.edge : 0.0;
    }
    const std::size_t k = static_cast<std::size_t>(c + 1);
    g.partX[k] = brickPart(stored, 0, g.brickSide);
    g.partY[k] = brickPart(stored, 1, g.brickSide);
    g.partZ[k] = brickPart(stored, 2, g.brickSide);
    g.shift[k] = s;
  }
  g.cellSlots.assign(storedCells * kCellSlots, -1);
}

std::uint32_t cellOfPoint(const GasState& g, double x, double y, double z) {
  const double p[3] = {x, y, z};
  int c[3];
  for (int a = 0; a < 3; ++a) {
    c[a] = std::clamp(static_cast<int>(std::floor(p[a] / g.cellWidth)), 0, g.cellsPerSide - 1);
  }
  return packCell(c[0], c[1], c[2]);
}

void fileAllInCells(GasState& g) {
  std::fill(g.cellSlots.begin(), g.cellSlots.end(), -1);
  for (std::int32_t i = 0; i < g.n; ++i) {
    cellLink(g, i) = -1;
    addToCell(g, storedCell(g, g.molecules[i].cell), i);
  }
}

void addToCell(GasState& g, std::int32_t cell, std::int32_t i) {
  std::int32_t* slot = &g.cellSlots[static_cast<std::size_t>(cell) * kCellSlots];
  for (int k = 0; k < kCellSlots - 1; ++k) {
    if (slot[k] < 0) {
      slot[k] = i;
      cellLink(g, i) = -1;
      return;
    }
  }
  cellLink(g, i) = slot[kCellSlots - 1];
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
      slot[kCellSlots - 1] = cellLink(g, chained);
      cellLink(g, chained) = -1;
    } else {
      int last = k;
      while (last + 1 < kCellSlots - 1 && slot[last + 1] >= 0) ++last;
      slot[k] = slot[last];
      slot[last] = -1;
    }
    return;
  }
  std::int32_t* link = &slot[kCellSlots - 1];
  while (*link != i) link = &cellLink(g, *link);
  *link = cellLink(g, i);
  cellLink(g, i) = -1;
}

}  // namespace quendra::fast
