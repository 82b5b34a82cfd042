// Hard-sphere theory: what every table, screen label and sweep sets the
// measurements against. One theory of the fluid is used throughout, the
// Kolafa-Labik-Malijevsky equation of state and the contact value it gives
// (docs/theory.md has the formulas and their sources).
#pragma once

#include "model/physical_model.h"

namespace quendra {

// Share of the volume the molecules fill, N pi d^3 / (6 V), in any one unit
// of length.
double packingFraction(double molecules, double diameter, double volume);
// The same from the model the run derived: a quarter of its reduced density.
double packingFractionOf(const PhysicalModel& model);

// Compressibility factors Z = P V / (N k T) of the hard-sphere fluid at
// packing fraction eta.
double carnahanStarlingZ(double eta);
double kolafaLabikMalijevskyZ(double eta);
// The one the tables use.
inline double hardSphereZ(double eta) {
  return kolafaLabikMalijevskyZ(eta);
}

// Contact value g(d) of the pair distribution, (Z - 1) / (4 eta) from the
// Kolafa-Labik-Malijevsky Z: the factor by which the Enskog collision rate
// exceeds the dilute-gas rate. 1 at eta = 0.
double contactValue(double eta);

// Fraction of Maxwell-Boltzmann speeds in [lo, hi), speeds in units of the
// most probable speed sqrt(2 k T / m); hi may be infinite.
double maxwellSpeedFraction(double lo, double hi);

}  // namespace quendra
