// An ideal gas (pair collisions off) between reflecting walls. Each molecule
// keeps its speed and bounces between opposite faces, so over a time t it
// hits each pair of faces t |v| / (2 h) times, give or take one hit; in a
// sphere of radius R it runs along one chord of length 2 sqrt(R^2 - b^2), b
// its distance from the centre. The wall pressure therefore tends to
// m sum(v^2) / (3 V), which the start velocities make N k T / V, and after a
// time t it deviates by at most the impulse of one hit per molecule and axis.
// The wall-hit rate tends to the sum of the molecules' own rates; in the cube
// that is sum |v_axis| / (2 h), whose mean over independent starts is the
// kinetic-theory rate. (In the sphere it is not: without collisions the
// chords never change, and the grazing ones near the wall, which the random
// placement's margin of half a diameter leaves out, carry a large share of the
// hits, so there the rate is checked against the chords only.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

constexpr int kMolecules = 666;

// The start's Gaussian components are sums of twelve uniform numbers less 6,
// whose mean absolute value exceeds the normal one, sqrt(2 / pi), by 0.42 %;
// the hit rate, proportional to the mean |v_axis|, inherits that excess. The
// Irwin-Hall density of the sum, integrated numerically.
double twelveUniformExcess() {
  auto density = [](double x) {
    double sum = 0, binomial = 1, factorial = 1;
    for (int k = 1; k <= 11; ++k) factorial *= k;
    for (int k = 0; k <= 12 && k < x; ++k) {
      sum += (k % 2 ? -1 : 1) * binomial * std::pow(x - k, 11);
      binomial = binomial * (12 - k) / (k + 1);
    }
    return sum / factorial;
  };
  const int steps = 120000;
  double meanAbsolute = 0;
  for (int i = 0; i < steps; ++i) {
    const double x = (i + 0.5) * 12.0 / steps;
    meanAbsolute += std::fabs(x - 6) * density(x) * 12.0 / steps;
  }
  return meanAbsolute / std::sqrt(2 / 3.141592653589793);
}
constexpr int kSeeds = 20;

struct IdealCase {
  const char* name;
  int container;
};
void PrintTo(const IdealCase& c, std::ostream* os) {
  *os << c.name;
}

class IdealGas : public ::testing::TestWithParam<IdealCase> {};

TEST_P(IdealGas, WallPressureAndHitRateFollowKineticTheory) {
  const IdealCase& c = GetParam();
  std::vector<double> rateRatios;
  double worstPressureError = 0, worstBound = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    Gas gas;
    gas.molecules = kMolecules;
    gas.packingFraction = 0.001;
    gas.pairCollisions = PairCollisionsOff;
    gas.velocities = VelocitiesGaussian;
    gas.placement = PlacementRandom;
    gas.container = c.container;
    gas.cycleLimit = 0;
    gas.seed = 200 + 11 * seed;
    auto state = startGas(gas);
    ASSERT_TRUE(state);
    const long events = scaled(200 * kMolecules, 40 * kMolecules);
    // End on a counted cycle, so that the pressure readout is current.
    long counted = 0;
    while (state->loop.events < events || state->loop.countedCycles == counted) {
      counted = state->loop.countedCycles;
      runCycle(*state, HostServices{});
    }

    const PhysicalModel& model = state->model;
    const MoleculeSet& m = state->molecules;
    const Measurements& measured = state->measurements;
    const double t = measured.simulatedTime;
    // One hit more or less per molecule and axis (per molecule in a sphere,
    // where the impulse of a hit is the radial speed, at most the speed).
    double unmatchedImpulse = 0, exactRate = 0, unmatchedHits = 0;
    for (int i = 1; i <= kMolecules; ++i) {
      if (c.container == ContainerCube) {
        unmatchedImpulse += std::fabs(m.vx[i]) + std::fabs(m.vy[i]) + std::fabs(m.vz[i]);
        exactRate +=
            (std::fabs(m.vx[i]) + std::fabs(m.vy[i]) + std::fabs(m.vz[i])) / (2 * model.halfSize);
        unmatchedHits += 3;
      } else {
        const double v = std::sqrt(m.speedSquared[i]);
        // Squared distance of the chord from the centre: |r x v|^2 / v^2.
        const double cx = m.y[i] * m.vz[i] - m.z[i] * m.vy[i];
        const double cy = m.z[i] * m.vx[i] - m.x[i] * m.vz[i];
        const double cz = m.x[i] * m.vy[i] - m.y[i] * m.vx[i];
        const double bb = (cx * cx + cy * cy + cz * cz) / (v * v);
        const double r = model.halfSize;
        exactRate += v / (2 * std::sqrt(r * r - bb));
        unmatchedImpulse += v;
        unmatchedHits += 1;
      }
    }
    const double pressureBound = unmatchedImpulse * model.pressureFactor / t;
    const double pressureError = std::fabs(measured.wallPressure - model.idealPressure);
    EXPECT_LE(pressureError, pressureBound) << "seed " << gas.seed;
    worstPressureError = std::max(worstPressureError, pressureError / model.idealPressure);
    worstBound = std::max(worstBound, pressureBound / model.idealPressure);
    const double rate = measured.wallHitCount / t;
    EXPECT_NEAR(rate, exactRate, unmatchedHits / t) << "seed " << gas.seed;
    rateRatios.push_back(rate / model.wallCollisionRate);
  }
  const Estimate ratio = estimateOf(rateRatios);
  const double band = studentQuantile999(kSeeds - 1) * ratio.standardError;
  std::printf(
      "%s, N %d, %d seeds: wall pressure / N k T / V within %.2e (bound %.2e); wall-hit rate / "
      "theory %.4f +- %.4f (standard error), band +-%.4f\n",
      c.name, kMolecules, kSeeds, worstPressureError, worstBound, ratio.mean, ratio.standardError,
      band);
  RecordProperty("rate_ratio", std::to_string(ratio.mean));
  if (c.container == ContainerCube) {
    const double expected = twelveUniformExcess();
    std::printf("  expected from the start distribution: %.5f\n", expected);
    EXPECT_NEAR(ratio.mean, expected, band);
  }
  // The bound itself must be small for the comparison to mean anything.
  EXPECT_LT(worstBound, kShortRuns ? 0.05 : 0.01);
}

INSTANTIATE_TEST_SUITE_P(ReflectingWalls, IdealGas,
                         ::testing::Values(IdealCase{"cube", ContainerCube},
                                           IdealCase{"sphere", ContainerSphere}),
                         [](const ::testing::TestParamInfo<IdealCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace quendra::validation
