#include "platform/window_pacing.h"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// A dilute gas in a cube seen at the dot scale: 0.2 of the half-edge per
// cycle at the largest component speed.
PhysicalModel diluteGas(double rmsSpeed, double maxComponentSpeed) {
  PhysicalModel model;
  model.halfSize = 5e-9;
  model.stepDistance = 0.2 * model.halfSize;
  model.maxComponentSpeed = maxComponentSpeed;
  model.rmsSpeed = rmsSpeed;
  return model;
}

// A view of that gas with 140 pixels to the half-edge.
ViewLayout viewOfGas() {
  ViewLayout layout;
  layout.displayScale = 140 / 5e-9;
  return layout;
}

TEST(WindowPacing, DefaultPaceMovesATypicalMoleculeAtAFixedScreenSpeed) {
  // 0.2 * 140 px * 400 / 800 = 14 px per cycle.
  const double cps = defaultCyclesPerSecond(diluteGas(400, 800), viewOfGas());
  EXPECT_NEAR(cps * 14, kDefaultScreenSpeed, 1e-9);
  // Twice the speed in the same cycle length means twice the pixels per cycle.
  EXPECT_NEAR(defaultCyclesPerSecond(diluteGas(800, 800), viewOfGas()), cps / 2, 1e-9);
}

TEST(WindowPacing, DefaultPaceStaysWithinItsLimitsForDegenerateGases) {
  EXPECT_EQ(defaultCyclesPerSecond(diluteGas(1, 1e9), viewOfGas()), kMaxCyclesPerSecond);
  EXPECT_EQ(defaultCyclesPerSecond(diluteGas(1e9, 1), viewOfGas()), kMinCyclesPerSecond);
  EXPECT_EQ(defaultCyclesPerSecond(diluteGas(400, 0), viewOfGas()), 30) << "a gas at rest has no cycle length";
}

TEST(WindowPacing, PacedCyclesAreHeldUntilDueAndPresentedEachWhenSlowerThanTheDisplay) {
  PacingState pacing;
  pacing.baseCyclesPerSecond = 10;
  pacing.refreshRate = 60;
  CycleDecision first = decideAfterCycle(pacing, 5.0);
  EXPECT_DOUBLE_EQ(first.waitUntil, 5.0);
  EXPECT_TRUE(first.present);
  // The next cycle was computed quickly: it waits for its turn a tenth later.
  CycleDecision second = decideAfterCycle(pacing, 5.01);
  EXPECT_DOUBLE_EQ(second.waitUntil, 5.1);
  EXPECT_TRUE(second.present);
  // A slow cycle that is late by less than the lag limit keeps the schedule.
  CycleDecision third = decideAfterCycle(pacing, 5.25);
  EXPECT_DOUBLE_EQ(third.waitUntil, 5.2);
  // Far behind: start again from now instead of rushing.
  CycleDecision fourth = decideAfterCycle(pacing, 9.0);
  EXPECT_DOUBLE_EQ(fourth.waitUntil, 9.0);
}

TEST(WindowPacing, FasterThanTheDisplayPresentsAtMostAtItsRefreshRate) {
  PacingState pacing;
  pacing.baseCyclesPerSecond = 240;
  pacing.refreshRate = 60;
  int presents = 0;
  double now = 0;
  for (int cycle = 0; cycle < 240; ++cycle) {
    const CycleDecision d = decideAfterCycle(pacing, now);
    now = d.waitUntil;
    presents += d.present ? 1 : 0;
  }
  EXPECT_NEAR(now, 239.0 / 240, 1e-9) << "one second of cycles at the paced rate";
  EXPECT_GE(presents, 59);
  EXPECT_LE(presents, 61);
}

TEST(WindowPacing, FullSpeedNeverWaitsAndPresentsAboutSixtyTimesASecond) {
  PacingState pacing;
  pacing.baseCyclesPerSecond = 5;
  toggleFullSpeed(pacing);
  int presents = 0;
  for (int k = 0; k < 100000; ++k) {
    const double now = k * 1e-5;  // a cycle every 10 microseconds, for one second
    const CycleDecision d = decideAfterCycle(pacing, now);
    EXPECT_EQ(d.waitUntil, now);
    presents += d.present ? 1 : 0;
  }
  EXPECT_GE(presents, 59);
  EXPECT_LE(presents, 61);
  EXPECT_STREQ(paceName(pacing), "full speed");
  toggleFullSpeed(pacing);
  EXPECT_STREQ(paceName(pacing), "1x");
}

TEST(WindowPacing, SpeedStepsDoubleAndHalveWithinLimitsAndRestartTheSchedule) {
  PacingState pacing;
  pacing.baseCyclesPerSecond = 10;
  decideAfterCycle(pacing, 1.0);
  changeSpeed(pacing, 1);
  EXPECT_DOUBLE_EQ(pacedCyclesPerSecond(pacing), 20);
  EXPECT_STREQ(paceName(pacing), "2x");
  EXPECT_DOUBLE_EQ(decideAfterCycle(pacing, 3.0).waitUntil, 3.0) << "no burst of owed cycles";
  changeSpeed(pacing, -2);
  EXPECT_DOUBLE_EQ(pacedCyclesPerSecond(pacing), 5);
  EXPECT_STREQ(paceName(pacing), "1/2x");
  changeSpeed(pacing, -100);
  EXPECT_EQ(pacing.speedStep, kSlowestSpeedStep);
  EXPECT_STREQ(paceName(pacing), "1/16x");
  changeSpeed(pacing, 100);
  EXPECT_EQ(pacing.speedStep, kFastestSpeedStep);
  EXPECT_STREQ(paceName(pacing), "64x");
}

}  // namespace
}  // namespace quendra
