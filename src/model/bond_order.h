// The bond-orientational order of a gas of hard spheres: whether its
// neighbours sit in the directions of a lattice (a crystal) or in none
// (a fluid), the phase told by the positions beside the one told by the
// pressure (docs/theory.md, "The crystal").
#pragma once

#include <array>
#include <span>

namespace quendra {

// The global bond order Q6 of Steinhardt, Nelson and Ronchetti:
// sqrt(4 pi / 13 sum_m |<Y_6m(r_ij)>|^2), the spherical harmonics of order 6
// averaged over every bond, a pair of centres closer than `cutoff`. 0.575 in
// the perfect face-centred cubic lattice, 0.354 in the simple cubic one,
// near 0 (about 1 / sqrt(bonds)) in a fluid. Positions in diameters in the
// cube [0, edge]^3, the nearest image taken when it is periodic; 0 when
// there is no bond.
double globalBondOrder(std::span<const std::array<double, 3>> positions, double edge, bool periodic,
                       double cutoff);

// The bond length that parts the nearest neighbours of a face-centred cubic
// crystal at this number density (per d^3) from the next: midway between
// the two shells, (1 + 1 / sqrt 2) / 2 times the cube of the cell, (4 / n)^(1/3).
double bondCutoff(double numberDensity);

// Above this a gas's global Q6 says crystal, below it fluid.
inline constexpr double kCrystalBondOrder = 0.25;

}  // namespace quendra
