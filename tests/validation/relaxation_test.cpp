// All the energy in one molecule at the start: the collisions share it out
// until the speeds follow the Maxwell-Boltzmann distribution. The speed
// histogram the program draws is summed over its refreshes after the gas has
// relaxed and compared with the expected counts by a chi-square test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

// Probability that a Maxwell-Boltzmann speed is below v, vp the most probable speed.
double maxwellBoltzmannBelow(double v, double vp) {
  const double x = v / vp;
  return std::erf(x) - 2 / std::sqrt(3.141592653589793) * x * std::exp(-x * x);
}

struct ChiSquare {
  double value = 0;
  int degreesOfFreedom = 0;
};

// The 20 bins and the speeds beyond the last one, against `samples` draws from
// the distribution; classes expected to hold fewer than 5 are merged into
// their lower neighbour.
ChiSquare chiSquareOf(const std::array<double, 20>& observed, double beyond, double samples,
                      const SpeedHistogram& histogram, double vp) {
  std::vector<double> o, e;
  for (int j = 1; j <= 20; ++j) {
    const double low = histogram.edgeSpeed[2 * j - 1], high = histogram.edgeSpeed[2 * j];
    o.push_back(observed[j - 1]);
    e.push_back(samples * (maxwellBoltzmannBelow(high, vp) - maxwellBoltzmannBelow(low, vp)));
  }
  o.push_back(beyond);
  e.push_back(samples * (1 - maxwellBoltzmannBelow(histogram.edgeSpeed[40], vp)));
  for (std::size_t k = e.size() - 1; k > 0; --k) {
    if (e[k] < 5) {
      e[k - 1] += e[k];
      o[k - 1] += o[k];
      e.erase(e.begin() + long(k));
      o.erase(o.begin() + long(k));
    }
  }
  ChiSquare c;
  for (std::size_t k = 0; k < e.size(); ++k) c.value += (o[k] - e[k]) * (o[k] - e[k]) / e[k];
  c.degreesOfFreedom = int(e.size()) - 1;
  return c;
}

TEST(Relaxation, SpeedsFromASingleMoverReachMaxwellBoltzmann) {
  Gas gas;
  gas.molecules = 256;
  gas.packingFraction = 0.05;
  gas.velocities = VelocitiesSingleMover;
  gas.placement = PlacementRandom;
  gas.cycleLimit = 0;
  gas.seed = 31;
  auto state = startGas(gas);
  ASSERT_TRUE(state);
  const int n = gas.molecules;
  const PhysicalModel& model = state->model;
  const SpeedHistogram& histogram = state->display.histogram;
  const double vp = std::sqrt(2 * model.boltzmann * gas.temperature / model.moleculeMass);

  auto binsNow = [&](std::array<double, 20>& bins, double& beyond) {
    double inBins = 0;
    for (int j = 1; j <= 20; ++j) {
      bins[j - 1] += histogram.binCount[2 * j];
      inBins += histogram.binCount[2 * j];
    }
    beyond += n - inBins;
  };

  // The start is as far from equilibrium as it gets, and the test says so.
  std::array<double, 20> startBins{};
  double startBeyond = 0;
  binsNow(startBins, startBeyond);
  const ChiSquare atStart = chiSquareOf(startBins, startBeyond, n, histogram, vp);
  EXPECT_GT(atStart.value, chiSquareQuantile999(atStart.degreesOfFreedom));

  // Relax for 30 collisions per molecule, then sum the refreshed histogram
  // whenever each molecule has had about four collisions since the last sum,
  // so that the sums are close to independent.
  const double relaxed = 30.0 * n / 2;
  const double spacing = 4.0 * n / 2;
  const int snapshots = int(scaled(40, 10));
  std::array<double, 20> bins{};
  double beyond = 0, lastSum = 0;
  int taken = 0;
  HostServices host;
  host.afterReadout = [&](const RunState& s) {
    const double collisions = s.measurements.pairCollisionCount;
    if (collisions < relaxed || collisions < lastSum + spacing) return;
    lastSum = collisions;
    ++taken;
  };
  long guard = 0;
  while (taken < snapshots && ++guard < 10000000) {
    const int before = taken;
    runCycle(*state, host);
    // The refresh comes after the readout in the same cycle.
    if (taken != before) binsNow(bins, beyond);
  }
  ASSERT_EQ(taken, snapshots);
  const ChiSquare relaxedFit = chiSquareOf(bins, beyond, double(n) * snapshots, histogram, vp);
  const double limit = chiSquareQuantile999(relaxedFit.degreesOfFreedom);
  std::printf(
      "relaxation, N %d: chi-square %.1f for %d degrees of freedom (99.9 %% point %.1f) over %d "
      "refreshes after %.0f collisions; at the start %.0f\n",
      n, relaxedFit.value, relaxedFit.degreesOfFreedom, limit, snapshots, relaxed, atStart.value);
  RecordProperty("chi_square", std::to_string(relaxedFit.value));
  RecordProperty("degrees_of_freedom", relaxedFit.degreesOfFreedom);
  EXPECT_LT(relaxedFit.value, limit);
}

}  // namespace
}  // namespace quendra::validation
