#include "model/theory.h"

#include <cmath>

#include "model/constants.h"
#include "model/statistics.h"

namespace quendra {

namespace {

constexpr double kSqrtPi = 1.7724538509055160;

double cumulativeSpeed(double x) {
  // At infinity the second term would be infinity times zero, which is NaN, so the limit is
  // returned directly.
  if (std::isinf(x)) return 1.0;
  return std::erf(x) - 2.0 / kSqrtPi * x * std::exp(-x * x);
}

// Fraction of fixed-energy speeds below u (most probable speeds).
double cumulativeFixedEnergySpeed(double u, double components) {
  if (std::isinf(u)) return 1.0;
  // Three components: every speed is the largest.
  if (components <= 3) return u * u >= components / 2 ? 1.0 : 0.0;
  return regularizedIncompleteBeta(1.5, (components - 3) / 2, 2 * u * u / components);
}

}  // namespace

double packingFraction(double molecules, double diameter, double volume) {
  return kPi / 6 * diameter * diameter * diameter * molecules / volume;
}

double packingFractionOf(const PhysicalModel& model) {
  return model.reducedDensity / 4;
}

double carnahanStarlingZ(double eta) {
  const double gap = 1 - eta;
  return (1 + eta + eta * eta - eta * eta * eta) / (gap * gap * gap);
}

double kolafaLabikMalijevskyZ(double eta) {
  const double gap = 1 - eta;
  return (1 + eta + eta * eta - 2.0 / 3.0 * eta * eta * eta * (1 + eta)) / (gap * gap * gap);
}

// (Z - 1) / (4 eta) with the eta taken out of the numerator, so that it holds
// at eta = 0 too: (1 - eta/2 + eta^2/12 - eta^3/6) / (1 - eta)^3.
double contactValue(double eta) {
  const double gap = 1 - eta;
  return (1 - eta / 2 + eta * eta / 12 - eta * eta * eta / 6) / (gap * gap * gap);
}

double speedyCrystalZ(double eta) {
  constexpr double kA = 0.5921;
  constexpr double kB = 0.7072;
  constexpr double kC = 0.601;
  const double z = eta / 0.7405;
  return 3 / (1 - z) - kA * (z - kB) / (z - kC);
}

Phase phaseFromZ(double eta, double measuredZ) {
  // The crystal formula has its pole below freezing, so it is not consulted there. At eta = 0.5
  // the fluid gives Z = 13.0 and the crystal about 9.49, so a measured 11 is Crystal and 12 is
  // Fluid; a tie goes to Fluid.
  if (eta < kFreezingPackingFraction) return Phase::Fluid;
  const double fromFluid = std::abs(measuredZ - hardSphereZ(eta));
  const double fromCrystal = std::abs(measuredZ - speedyCrystalZ(eta));
  return fromCrystal < fromFluid ? Phase::Crystal : Phase::Fluid;
}

double maxwellSpeedFraction(double lo, double hi) {
  return cumulativeSpeed(hi) - cumulativeSpeed(lo);
}

double freeVelocityComponents(double molecules, bool momentumKept) {
  // A single molecule's momentum is its own: nothing keeps it at zero.
  return 3 * (momentumKept && molecules > 1 ? molecules - 1 : molecules);
}

double fixedEnergyMeanSpeedFactor(double components) {
  if (components > kFixedEnergyLawLargestGas) return 1.0;
  const double b = (components - 3) / 2;
  // B(2, b) / B(3/2, b) = Gamma(2) Gamma(3/2 + b) / (Gamma(3/2) Gamma(2 + b)).
  const double ratio = std::exp(std::lgamma(1.5 + b) - std::lgamma(2 + b) - std::lgamma(1.5));
  return std::sqrt(kPi * components) * ratio / (2 * std::sqrt(2.0));
}

double fixedEnergySpeedFraction(double lo, double hi, double components) {
  if (components > kFixedEnergyLawLargestGas) return maxwellSpeedFraction(lo, hi);
  return cumulativeFixedEnergySpeed(hi, components) - cumulativeFixedEnergySpeed(lo, components);
}

}  // namespace quendra
