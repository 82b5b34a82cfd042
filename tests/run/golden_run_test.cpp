// Whole runs with fixed seeds against result files kept in the repository.
// Any change to the numbers of a run shows here. After an intended change,
// regenerate with QUENDRA_UPDATE_GOLDEN=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "run/run_fixture.h"
#include "run/simulation.h"

namespace quendra {
namespace {

using testing::escapeAtPoll;
using testing::Gas;

// The name is the stem of the golden file, so it must be unique among the cases. An escapeAt of 0
// means no Escape at all, because the poll counter is already 1 at its first comparison.
struct GoldenCase {
  const char* name;
  Gas gas;
  long escapeAt;
};

// Temperature, diameter and molar mass keep the defaults of Gas, and volumeNm3 stays 0, so the
// volume follows from the packing fraction. The compiler cannot catch two swapped int arguments
// here.
Gas makeGas(int n, double packing, int placement, int velocities, int container, int pairs,
            int seed, int limit, int style, int histogram, int boundary) {
  Gas g;
  g.molecules = n;
  g.packingFraction = packing;
  g.placement = placement;
  g.velocities = velocities;
  g.container = container;
  g.pairCollisions = pairs;
  g.seed = seed;
  g.cycleLimit = limit;
  g.style = style;
  g.histogram = histogram;
  g.boundary = boundary;
  return g;
}

// The last case has pair collisions off (1), so its cycle limit cannot end it and it needs the
// Escape at poll 700.
const GoldenCase kCases[] = {
    {"cube_walls_random", makeGas(100, 0.10, 2, 3, 1, 2, 7, 6, 1, 1, 1), 0},
    {"sphere_walls_lattice_discs", makeGas(60, 0.15, 1, 1, 2, 2, 11, 4, 3, 2, 1), 0},
    {"cube_periodic_lattice", makeGas(300, 0.20, 1, 3, 1, 2, -3, 5, 2, 1, 2), 0},
    {"sphere_periodic_single_mover", makeGas(40, 0.10, 2, 2, 2, 2, 1234, 3, 1, 2, 2), 0},
    {"cube_periodic_dense", makeGas(666, 0.30, 1, 3, 1, 2, 5, 3, 1, 1, 2), 0},
    {"cube_ideal_gas_escape", makeGas(20, 0.05, 2, 1, 1, 1, 99, 0, 1, 1, 1), 700},
};

std::string goldenPath(const char* name) {
  return std::string(QUENDRA_TEST_DATA) + "/run/golden/" + name + ".TMP";
}

TEST(GoldenRun, ResultFilesMatchByteForByte) {
  // The variable's presence alone counts: even QUENDRA_UPDATE_GOLDEN=0 rewrites the files.
  const bool update = std::getenv("QUENDRA_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : kCases) {
    RunState state;
    long polls = 0;
    testing::ScratchDirectory dir;
    const RunOutcome outcome =
        runSimulation(state, c.gas.words(), escapeAtPoll(c.escapeAt, &polls), dir.path.string());
    // This comes before the update branch, so a failed run cannot overwrite its golden file. It
    // also ends the test, leaving the later cases unvisited.
    ASSERT_EQ(outcome.exitStatus, 0) << c.name << ": " << outcome.errorLine;
    const std::string text = resultFileText(state);
    if (update) {
      std::ofstream(goldenPath(c.name), std::ios::binary) << text;
      continue;
    }
    // Binary mode on both sides keeps the \r\n line ends as they are.
    std::ifstream in(goldenPath(c.name), std::ios::binary);
    ASSERT_TRUE(in) << "missing " << goldenPath(c.name);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << c.name;
  }
}

}  // namespace
}  // namespace quendra
