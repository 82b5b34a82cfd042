// Hard-sphere theory the fast engine's measurements are set against, and the
// statistics used to compare them.
#pragma once

namespace quendra::fast {

// Compressibility factor P V / (N k T) of the hard-sphere fluid at packing fraction e.
double carnahanStarlingZ(double e);
double kolafaLabikMalijevskyZ(double e);

// Contact value of the pair distribution, (1 - e/2) / (1 - e)^3: the factor by
// which the Enskog collision rate exceeds the ideal-gas rate.
double enskogFactor(double e);

// Fraction of Maxwell-Boltzmann speeds in [lo, hi), speeds in units of the
// most probable speed sqrt(2 k T / m); hi may be infinite.
double maxwellSpeedFraction(double lo, double hi);

// Probability that a chi-square variable with dof degrees of freedom exceeds chi2.
double chiSquareTail(double chi2, int dof);

}  // namespace quendra::fast
