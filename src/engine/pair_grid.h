// A coarse grid over the molecule positions that hands the cycle-start pair
// searches, for each molecule, the lower-numbered molecules that may lie within
// the search radius on every axis, in ascending order. It only narrows the
// candidates: every candidate still goes through the full contact test, so the
// events, their times and their order of insertion are those of the search over
// all pairs. Internal to the collision engine.
#pragma once

#include <array>
#include <cstdint>

#include "run/molecule_set.h"

namespace quendra::detail {

inline constexpr int kGridCellsPerAxis = 16;
inline constexpr int kGridCells = kGridCellsPerAxis * kGridCellsPerAxis * kGridCellsPerAxis;
inline constexpr int kMarkWords = (kMoleculeCapacity + 1 + 63) / 64;

struct PairGrid {
  int cells[3] = {1, 1, 1};
  double lowest[3] = {0, 0, 0};
  double highest[3] = {0, 0, 0};
  double scale[3] = {0, 0, 0};  // cells per metre
  // The search radius widened by far more than the rounding of any coordinate
  // difference, so that no pair the exact filter passes can fall outside.
  double reach = 0;
  // Filled by buildPairGrid as far as the grid reaches; left unset before, since
  // clearing all of them on every search would cost more than the search saves.
  std::array<int, kGridCells + 1> start;                // members of cell c: [start[c], start[c+1])
  std::array<std::int16_t, kMoleculeCapacity> members;  // ascending within each cell
  std::array<std::uint64_t, kMarkWords> marks;          // all clear between uses
};

// Cells of one axis that the candidates may occupy, one bit per cell.
using AxisCells = std::uint32_t;

// Sorts molecules 1..n into the grid; `largestShift` bounds what the search adds
// to a coordinate before it looks up cells (0 without images). Returns false when the grid would
// not narrow anything (or a coordinate or the radius is not finite); the caller then examines every
// pair.
bool buildPairGrid(const MoleculeSet& s, int n, double searchRadius, double largestShift,
                   PairGrid& grid);

// Adds the cells whose coordinates lie within the reach of `centre` on `axis`.
void addAxisCells(const PairGrid& grid, int axis, double centre, AxisCells& cells);

// Writes the molecules below `limit` in the chosen cells to `out` in ascending
// order and returns their number.
int collectCandidates(PairGrid& grid, const AxisCells (&chosen)[3], int limit, std::int16_t* out);

}  // namespace quendra::detail
