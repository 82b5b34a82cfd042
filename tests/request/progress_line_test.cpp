/*
 * Checks the status text that progressText makes from a run's parameters, counters and simulated
 * time, with the elapsed seconds as its second argument.
 */
#include "request/progress_line.h"

#include <gtest/gtest.h>

#include <memory>

#include "run/simulation.h"

namespace quendra {
namespace {

TEST(ProgressLine, UpdatesOfTheLimitSimulatedTimeAndEventsPerSecond) {
  auto state = std::make_unique<RunState>();
  state->parameters.pairCollisions = PairCollisionsOn;
  state->parameters.cycleLimit = 200;
  state->loop.histogramUpdates = 37;
  state->loop.events = 50000;
  state->loop.countedCycles = 1234;
  state->measurements.simulatedTime = 1.25e-10;
  EXPECT_EQ(progressText(*state, 2.0),
            "histogram update 37 of 200, simulated 1.250E-10 s, 2.500E+04 events/s");
  // Without a limit, or without collisions, no update is counted: cycles are.
  state->parameters.cycleLimit = 0;
  // rfind from position 0 can match only at the start, so this compares the prefix and leaves the
  // rest free.
  EXPECT_EQ(progressText(*state, 0.5).rfind("1234 counted cycles, until Escape", 0), 0u);
  state->parameters.cycleLimit = 200;
  state->parameters.pairCollisions = PairCollisionsOff;
  EXPECT_EQ(progressText(*state, 0.5).rfind("1234 counted cycles", 0), 0u);
  // With 0 seconds the rate prints as zero, not as 50000 / 0.
  EXPECT_NE(progressText(*state, 0).find(" 0.000E+00 events/s"), std::string::npos);
}

}  // namespace
}  // namespace quendra
