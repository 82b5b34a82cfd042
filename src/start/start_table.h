// The built-in point tables from which lattice placements take their points.
#pragma once

#include <array>

namespace quendra {

struct StartPoint {
  double x, y, z;
};

inline constexpr int kGridPointCount = 666;
inline constexpr int kLatticePointCount = 651;

// Entries numbered from 1; index 0 is unused.
struct StartTable {
  std::array<StartPoint, kGridPointCount + 1> gridPoints;
  std::array<StartPoint, kLatticePointCount + 1> latticePoints;
};

// The constant table, fixed at build time.
const StartTable& startTable();

}  // namespace quendra
