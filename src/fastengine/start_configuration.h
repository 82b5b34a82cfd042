// Start positions and velocities of the fast engine.
#pragma once

#include <cstdint>
#include <string>

#include "fastengine/gas_state.h"
#include "model/random_generator.h"

namespace quendra::fast {

enum class LatticeKind { FaceCentred, BodyCentred, SimpleCubic };

struct LatticeChoice {
  LatticeKind kind = LatticeKind::FaceCentred;
  int cellsPerSide = 0;        // unit cells along an edge
  std::int64_t sites = 0;      // sites of the whole lattice, at least the molecule count
  double nearestDistance = 0;  // diameters
  bool fits = false;           // nearest neighbours do not overlap
};

// The lattice for n molecules in a cube of the given edge (diameters): the
// face-centred lattice when n = 4 k^3, otherwise of the three cubic lattices
// that hold n the one with the fewest empty sites, among those whose
// neighbours do not overlap. fits is false when none of them can.
LatticeChoice chooseLattice(std::int64_t n, double edge);

// Places the molecules of gas on the chosen lattice, spreading any empty
// sites evenly. Returns an empty string, or why no lattice holds them.
std::string placeOnLattice(GasState& gas);

// Places the molecules one by one at uniformly drawn points, discarding
// points that overlap a molecule already placed. Gives up, with a message,
// when a molecule finds no room within a fixed number of tries.
std::string placeAtRandom(GasState& gas, RandomGenerator& random);

// Maxwell-Boltzmann velocities: each component a sum of twelve uniform numbers
// less six, then shifted to zero total momentum and scaled so that the mean
// of v^2 is exactly 3 (kT/m = 1).
void drawVelocities(GasState& gas, RandomGenerator& random);

}  // namespace quendra::fast
