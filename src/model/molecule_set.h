// Positions, velocities and squared speeds of the molecules, numbered 1..N.
#pragma once

#include <array>

namespace quendra {

inline constexpr int kMoleculeCapacity = 666;

// Columns indexed by molecule number 1..N; index 0 is never used, so every
// loop reads as the rules are written.
struct MoleculeSet {
  using Column = std::array<double, kMoleculeCapacity + 1>;
  Column x{}, y{}, z{};     // m, origin at the container's centre
  Column vx{}, vy{}, vz{};  // m/s
  Column speedSquared{};    // m^2/s^2; rewritten wherever a speed changes
};

// Free flight of molecules 1..n over dt.
inline void moveAllMolecules(MoleculeSet& m, int n, double dt) {
  for (int i = 1; i <= n; ++i) {
    m.x[i] = m.vx[i] * dt + m.x[i];
    m.y[i] = m.vy[i] * dt + m.y[i];
    m.z[i] = m.vz[i] * dt + m.z[i];
  }
}

}  // namespace quendra
