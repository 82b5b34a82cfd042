#include "model/theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "model/constants.h"
#include "model/statistics.h"

namespace quendra {
namespace {

TEST(HardSphereTheory, PublishedValues) {
  // Carnahan-Starling and Kolafa-Labik-Malijevsky at the densities the
  // engine is checked at; all give 1 in the dilute limit.
  EXPECT_NEAR(carnahanStarlingZ(0.45), 9.38467, 1e-5);
  EXPECT_NEAR(kolafaLabikMalijevskyZ(0.45), 9.40293, 1e-5);
  EXPECT_NEAR(kolafaLabikMalijevskyZ(0.30), 3.98426, 1e-5);
  EXPECT_NEAR(kolafaLabikMalijevskyZ(0.10), 1.52163, 1e-5);
  EXPECT_DOUBLE_EQ(carnahanStarlingZ(0.0), 1.0);
  EXPECT_DOUBLE_EQ(kolafaLabikMalijevskyZ(0.0), 1.0);
  // The contact value ties the pressure to the collision rate, Z = 1 + 4 e
  // g(contact), and goes to 1 in the dilute limit.
  for (double e : {1e-9, 0.1, 0.3, 0.45}) {
    EXPECT_NEAR(hardSphereZ(e), 1 + 4 * e * contactValue(e), 1e-12) << e;
  }
  EXPECT_DOUBLE_EQ(contactValue(0.0), 1.0);
  // Kolafa-Labik-Malijevsky lies above Carnahan-Starling, by 0.3 % at 0.3.
  EXPECT_NEAR(hardSphereZ(0.30) / carnahanStarlingZ(0.30), 1.00264, 1e-5);
}

TEST(HardSphereCrystal, SpeedyBranchAndThePhaseItImplies) {
  // Speedy's crystal Z, hand-evaluated from 3/(1-z) - a(z-b)/(z-c) at
  // freezing, melting and in the solid.
  EXPECT_NEAR(speedyCrystalZ(0.494), 9.37113, 1e-5);
  EXPECT_NEAR(speedyCrystalZ(0.545), 11.23689, 1e-5);
  EXPECT_NEAR(speedyCrystalZ(0.60), 15.51978, 1e-5);
  EXPECT_NEAR(speedyCrystalZ(0.70), 54.44238, 1e-5);
  // At coexistence the crystal at melting and the fluid at freezing share one
  // pressure, P d^3 / (kT) = 6 Z eta / pi, about 11.7.
  EXPECT_NEAR(speedyCrystalZ(0.545) * 0.545 / (hardSphereZ(0.494) * 0.494), 1.0, 0.02);
  // Near close packing the free-volume term 3 / (1 - z) dominates.
  const double nearClose = 0.7405 * (1 - 1e-4);
  EXPECT_NEAR(speedyCrystalZ(nearClose) * 1e-4 / 3, 1.0, 1e-4);

  struct Case {
    double eta;
    double measuredZ;
    Phase phase;
  };
  const Case cases[] = {
      {0.30, 40.0, Phase::Fluid},    // below freezing always the fluid
      {0.60, 15.4, Phase::Crystal},  // a lattice start that stayed a crystal
      {0.60, 26.0, Phase::Fluid},    // a compressed, glassy or melted fluid
      {0.50, 9.6, Phase::Crystal},   // between freezing and melting: either
      {0.50, 12.9, Phase::Fluid},
      {0.494, 12.0, Phase::Fluid},  // freezing itself is judged by the pressure
  };
  for (const Case& c : cases) {
    EXPECT_EQ(phaseFromZ(c.eta, c.measuredZ), c.phase) << c.eta << " " << c.measuredZ;
  }
}

TEST(HardSphereTheory, PackingFractionOfOneMoleculeFillingItsCube) {
  EXPECT_DOUBLE_EQ(packingFraction(1, 1, 1), kPi / 6);
  EXPECT_DOUBLE_EQ(packingFraction(200, 0.34, 200 * kPi / 6 * 0.34 * 0.34 * 0.34 / 0.25), 0.25);
}

TEST(MeanAndStandardError, OfSeedsAndBlocks) {
  const MeanAndError none = meanAndStandardError({});
  EXPECT_EQ(none.mean, 0);
  const MeanAndError one = meanAndStandardError({2.5});
  EXPECT_EQ(one.mean, 2.5);
  EXPECT_EQ(one.standardError, 0);
  // 1, 2, 3, 4: mean 2.5, sample variance 5/3, error sqrt(5/12).
  const MeanAndError four = meanAndStandardError({1, 2, 3, 4});
  EXPECT_DOUBLE_EQ(four.mean, 2.5);
  EXPECT_DOUBLE_EQ(four.standardError, std::sqrt(5.0 / 12.0));
}

TEST(MaxwellSpeedFraction, CumulativeLaw) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_NEAR(maxwellSpeedFraction(0, inf), 1.0, 1e-15);
  // Below the most probable speed: erf(1) - 2 / (e sqrt(pi)).
  EXPECT_NEAR(maxwellSpeedFraction(0, 1), 0.4275932955, 1e-9);
  EXPECT_NEAR(maxwellSpeedFraction(0, 1) + maxwellSpeedFraction(1, inf), 1.0, 1e-15);
}

// The fixed-energy law against the density it integrates, p(v) ~ v^2 (1 -
// v^2 / v_max^2)^((D - 5) / 2), summed by Simpson's rule bin by bin, for a
// few free velocity components D; and against Maxwell-Boltzmann, which it
// nears as D grows.
TEST(FixedEnergySpeedFraction, IntegratesItsDensityAndTendsToMaxwellBoltzmann) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double d : {6.0, 27.0, 297.0, 3000.0}) {
    SCOPED_TRACE(d);
    const double vMax = std::sqrt(d / 2);  // most probable speeds
    auto density = [&](double u) {
      const double x = 1 - u * u / (vMax * vMax);
      return x > 0 ? u * u * std::pow(x, (d - 5) / 2) : 0.0;
    };
    auto integral = [&](double lo, double hi) {
      hi = std::min(hi, vMax);
      if (!(hi > lo)) return 0.0;
      const int steps = 2000;
      const double h = (hi - lo) / steps;
      double sum = density(lo) + density(hi);
      for (int k = 1; k < steps; ++k) sum += density(lo + k * h) * (k % 2 == 1 ? 4 : 2);
      return sum * h / 3;
    };
    // The whole, vMax^3 B(3/2, (D - 3)/2) / 2: Simpson's rule stumbles on the
    // root at vMax in the smallest gas.
    const double b = (d - 3) / 2;
    const double whole =
        vMax * vMax * vMax / 2 * std::exp(std::lgamma(1.5) + std::lgamma(b) - std::lgamma(1.5 + b));
    for (double lo : {0.0, 0.6, 1.0, 1.8, 2.6}) {
      EXPECT_NEAR(fixedEnergySpeedFraction(lo, lo + 0.2, d), integral(lo, lo + 0.2) / whole, 1e-7)
          << lo;
    }
    EXPECT_NEAR(fixedEnergySpeedFraction(0, inf, d), 1, 1e-12);
  }
  // Small gases have no fast tail; the large ones Maxwell-Boltzmann's.
  EXPECT_EQ(fixedEnergySpeedFraction(2.0, inf, 6), 0);
  EXPECT_GT(maxwellSpeedFraction(2.0, inf), 0.04);
  EXPECT_GT(std::abs(fixedEnergySpeedFraction(0, 1, 297) / maxwellSpeedFraction(0, 1) - 1), 3e-3);
  for (double lo : {0.0, 1.0, 2.0, 3.0}) {
    EXPECT_NEAR(fixedEnergySpeedFraction(lo, lo + 0.2, 3e6), maxwellSpeedFraction(lo, lo + 0.2),
                2e-7)
        << lo;
  }
  EXPECT_EQ(fixedEnergySpeedFraction(1, 1.2, 3e7), maxwellSpeedFraction(1, 1.2));
  EXPECT_EQ(freeVelocityComponents(100, false), 300);
  EXPECT_EQ(freeVelocityComponents(100, true), 297);
}

TEST(ChiSquareTail, TabulatedQuantiles) {
  EXPECT_NEAR(chiSquareTail(3.841459, 1), 0.05, 1e-6);
  EXPECT_NEAR(chiSquareTail(30.143527, 19), 0.05, 1e-6);
  EXPECT_NEAR(chiSquareTail(23.209251, 10), 0.01, 1e-6);
  EXPECT_NEAR(chiSquareTail(7.632730, 19), 0.99, 1e-6);
  EXPECT_DOUBLE_EQ(chiSquareTail(0, 5), 1.0);
}

}  // namespace
}  // namespace quendra
