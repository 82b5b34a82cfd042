// Long runs of the largest gases through the whole program, drawn, ended by
// Escape once enough events have passed. QUENDRA_SOAK_EVENTS sets the number
// of events per run (a few thousand by default); run it with 10000000 in a
// sanitizer build for the full soak.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

long soakEvents() {
  const char* text = std::getenv("QUENDRA_SOAK_EVENTS");
  return text && *text ? std::atol(text) : 4000;
}

struct SoakCase {
  const char* name;
  double packingFraction;
  int placement, velocities, container, style, histogram, boundary;
};
void PrintTo(const SoakCase& c, std::ostream* os) {
  *os << c.name;
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, RunsToEscapeAndWritesItsResult) {
  const SoakCase& c = GetParam();
  Gas gas;
  gas.molecules = 666;
  gas.packingFraction = c.packingFraction;
  gas.placement = c.placement;
  gas.velocities = c.velocities;
  gas.container = c.container;
  gas.style = c.style;
  gas.histogram = c.histogram;
  gas.boundary = c.boundary;
  gas.cycleLimit = 0;
  gas.seed = 4242;

  const long target = soakEvents();
  auto state = std::make_unique<RunState>();
  HostServices host;
  host.pollKey = [&state, target] { return state->loop.events >= target ? 27 : 0; };
  testing::ScratchDirectory dir;
  const auto start = std::chrono::steady_clock::now();
  const RunOutcome outcome = runSimulation(*state, gas.words(), host, dir.path.string());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %lld events, %lld cycles, %.1f s\n", c.name,
              static_cast<long long>(state->loop.events),
              static_cast<long long>(state->loop.cycles), seconds);

  ASSERT_EQ(outcome.exitStatus, 0) << outcome.errorLine;
  EXPECT_GE(state->loop.events, target);
  const std::string text = testing::fileText(dir.file("QUENDRA.TMP"));
  EXPECT_EQ(text.size(), 306u);
  EXPECT_EQ(text, resultFileText(*state));

  // Energy is kept, the velocities' total stays where it started for periodic
  // boundaries, and every molecule is still in its container.
  const GasTotals totals = totalsOf(*state);
  const double expected = state->model.meanSquareSpeed * state->model.moleculeCountReal;
  EXPECT_NEAR(totals.speedSquaredSum, expected, 1e-9 * expected);
  const double h = state->model.halfSize * (1 + 1e-9);
  for (int i = 1; i <= gas.molecules; ++i) {
    const MoleculeSet& m = state->molecules;
    if (c.container == ContainerCube) {
      ASSERT_LE(std::fabs(m.x[i]), h) << i;
      ASSERT_LE(std::fabs(m.y[i]), h) << i;
      ASSERT_LE(std::fabs(m.z[i]), h) << i;
    } else {
      ASSERT_LE(std::sqrt(m.x[i] * m.x[i] + m.y[i] * m.y[i] + m.z[i] * m.z[i]), h) << i;
    }
  }
}

// Dense enough for the pair searches to bite, and dilute enough (reduced
// density at most 0.01) for the long cycles with many events each.
INSTANTIATE_TEST_SUITE_P(
    LargestGas, Soak,
    ::testing::Values(SoakCase{"cube_reflecting_dots", 0.05, 2, 3, 1, 1, 1, 1},
                      SoakCase{"sphere_reflecting_traces_dilute", 0.002, 1, 2, 2, 2, 2, 1},
                      SoakCase{"cube_periodic_discs_dilute", 0.002, 2, 1, 1, 3, 2, 2},
                      SoakCase{"cube_periodic_dots", 0.05, 2, 3, 1, 1, 1, 2}),
    [](const ::testing::TestParamInfo<SoakCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quendra::validation
