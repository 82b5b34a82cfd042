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

// Packing fractions of the fluid-solid coexistence (Hoover and Ree): below
// freezing the gas is a fluid, above melting its stable state is a crystal,
// and between the two it may be either.
inline constexpr double kFreezingPackingFraction = 0.494;
inline constexpr double kMeltingPackingFraction = 0.545;

// Z of the face-centred cubic hard-sphere crystal (Speedy):
// 3 / (1 - z) - a (z - b) / (z - c), z = eta / 0.7405 (close packing). Made
// for the stable crystal from melting to near close packing; it has a pole at
// eta = 0.445, so it is only evaluated from freezing up.
double speedyCrystalZ(double eta);

enum class Phase { Fluid, Crystal };

// The phase a gas at packing fraction eta is in, judged by its measured Z:
// below freezing the fluid; from freezing up whichever branch, the fluid's
// (hardSphereZ) or the crystal's, lies nearer the measurement.
Phase phaseFromZ(double eta, double measuredZ);

// Contact value g(d) of the pair distribution, (Z - 1) / (4 eta) from the
// Kolafa-Labik-Malijevsky Z: the factor by which the Enskog collision rate
// exceeds the dilute-gas rate. 1 at eta = 0.
double contactValue(double eta);

// Fraction of Maxwell-Boltzmann speeds in [lo, hi), speeds in units of the
// most probable speed sqrt(2 k T / m); hi may be infinite.
double maxwellSpeedFraction(double lo, double hi);

// Above this many velocity components a gas's speeds are tested against
// Maxwell-Boltzmann: the fixed-energy law differs from it by about one part
// in the count, which no run's histogram can see.
inline constexpr double kFixedEnergyLawLargestGas = 3e6;

// The velocity components free to share a fixed kinetic energy: 3 N between
// walls (momentum not kept), 3 (N - 1) when the total momentum is kept too
// (a periodic box, started at rest as a whole, of more than one molecule).
double freeVelocityComponents(double molecules, bool momentumKept);

// Fraction of one molecule's speeds in [lo, hi) in an isolated gas whose D
// free velocity components share a fixed kinetic energy, D k T / 2: the
// velocity is the projection of a point uniform on a sphere in D dimensions,
// p(v) ~ v^2 (1 - v^2 / v_max^2)^((D - 5) / 2), v_max^2 = D k T / m for D
// = 3 N, and the fraction below u is I_x(3/2, (D - 3)/2), x = 2 u^2 / D
// (docs/tables.md derives it). Speeds in units of the most probable speed
// sqrt(2 k T / m), hi may be infinite; Maxwell-Boltzmann's above
// kFixedEnergyLawLargestGas components.
double fixedEnergySpeedFraction(double lo, double hi, double components);

// The mean speed of that law over Maxwell-Boltzmann's, sqrt(8 k T / (pi m)):
// sqrt(pi D) B(2, b) / (2 sqrt(2) B(3/2, b)), b = (D - 3) / 2, about
// 1 + 1 / (4 D); 1 above kFixedEnergyLawLargestGas components.
double fixedEnergyMeanSpeedFactor(double components);

}  // namespace quendra
