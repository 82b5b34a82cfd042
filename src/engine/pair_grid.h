// A coarse grid over the molecule positions that hands the cycle-start pair
// searches, for each molecule, the lower-numbered molecules that may lie within
// the search radius on every axis. It only narrows the candidates: every
// candidate still goes through the full contact test, and the events a molecule
// accepts wait in a small buffer and enter the list in ascending order of the
// other molecule, so the events, their times and their order of insertion are
// those of the search over all pairs. Internal to the collision engine.
#pragma once

#include <array>
#include <cstdint>

#include "engine/event_list.h"
#include "model/molecule_set.h"

namespace quendra::detail {

inline constexpr int kGridCellsPerAxis = 16;
inline constexpr int kGridCells = kGridCellsPerAxis * kGridCellsPerAxis * kGridCellsPerAxis;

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
};

// Cells of one axis that the candidates may occupy, one bit per cell.
using AxisCells = std::uint32_t;

// Sorts molecules 1..n into the grid; `largestShift` bounds what the search adds
// to a coordinate before it looks up cells (0 without images). Returns false
// when the grid would not narrow anything (or a coordinate or the radius is not
// finite); the caller then examines every pair.
bool buildPairGrid(const MoleculeSet& s, int n, double searchRadius, double largestShift,
                   PairGrid& grid);

// Adds the cells whose coordinates lie within the reach of `centre` on `axis`.
void addAxisCells(const PairGrid& grid, int axis, double centre, AxisCells& cells);

// Writes the molecules below `limit` in the chosen cells to `out`, each once and
// in no particular order, and returns their number.
int collectCandidates(const PairGrid& grid, const AxisCells (&chosen)[3], int limit,
                      std::int16_t* out);

// Events accepted for one partner, held back until they can be inserted in the
// order of the search over all pairs.
struct PendingEvents {
  std::array<CollisionEvent, kMoleculeCapacity> events;
  int count = 0;
  bool overflowed = false;  // more than fit: the caller redoes this partner in full

  void add(double time, std::int16_t molecule, std::int16_t partner, std::int16_t kind) {
    if (count == static_cast<int>(events.size())) {
      overflowed = true;
      return;
    }
    events[static_cast<std::size_t>(count++)] = CollisionEvent{time, molecule, partner, kind};
  }
  void clear() {
    count = 0;
    overflowed = false;
  }
};

// Inserts the pending events in ascending order of their `molecule`, keeping the
// order of acceptance among events of the same molecule, and clears the buffer.
void insertInMoleculeOrder(PendingEvents& pending, EventList& list);

}  // namespace quendra::detail
