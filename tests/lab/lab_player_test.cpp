// The script player: when an action is due, the frames it plays, the stop
// asked for inside a frame, and the frame an action of the user's cuts.
#include "lab/lab_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace quendra::lab {
namespace {

LabScript scriptOf(const std::string& text) {
  LabScript s;
  EXPECT_EQ(parseLabScript(text, s), "");
  return s;
}

const char* kGas = "box walls 6 nm\nspecies a 80 diameter 0.34 nm mass 40 u\n";

TEST(LabPlayer, AppliesEachActionAtItsTimeWithNoSliverOfAFrame) {
  // An action on every frame boundary: frames of 0.1 ps end a rounding short
  // of 1.1, 2.2 and 4.4 ps, which must not leave a frame of 1e-28 s after them.
  std::string text = std::string(kGas) + "frame 0.1 ps\nrun 6 ps\n";
  for (int k = 1; k < 60; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "at %g ps heat walls to %d K\n", 0.1 * k, 300 + k);
    text += line;
  }
  const LabScript script = scriptOf(text);
  LabGas gas;
  ASSERT_EQ(setUpLab(gas, script.setup), "");
  LabPlayer player;
  double last = 0;
  int rows = 0;
  while (gas.now < script.runTime * (1 - 1e-12)) {
    ASSERT_EQ(playLab(player, gas, script, script.runTime), LabPlay::Recorded);
    ++rows;
    EXPECT_GT(gas.now - last, 1e-3 * script.frame) << "a sliver of a frame before " << gas.now;
    last = gas.now;
    for (std::size_t k = 0; k < player.next; ++k)
      EXPECT_LE(script.actions[k].time, gas.now * (1 + 1e-12));
  }
  EXPECT_EQ(player.applied, 59);
  EXPECT_EQ(player.frames, 60);
  EXPECT_EQ(rows, 60);
  EXPECT_NEAR(gas.now, script.runTime, 1e-24);
}

TEST(LabPlayer, AStopAskedForEndsTheFrameWithinAFewThousandEvents) {
  const LabScript script = scriptOf(std::string(kGas) + "frame 2 ns\nrun 20 ns\n");
  LabGas gas;
  ASSERT_EQ(setUpLab(gas, script.setup), "");
  LabPlayer player;
  int asked = 0;
  const auto stopOnTheSecond = [&asked] { return ++asked == 2; };
  ASSERT_EQ(playLab(player, gas, script, script.runTime, stopOnTheSecond), LabPlay::Stopped);
  EXPECT_EQ(gas.events, 2 * kEventsBetweenStopChecks);
  EXPECT_LT(gas.now, script.frame);
  EXPECT_EQ(gas.windowCount, 0);  // nothing measured of the frame cut short
  // Played on, the frame ends as it would have.
  EXPECT_EQ(playLab(player, gas, script, script.runTime), LabPlay::Recorded);
  EXPECT_DOUBLE_EQ(gas.now, script.frame);
}

TEST(LabPlayer, AnActionOfTheUsersCutsTheFrameUnderWay) {
  const LabScript script = scriptOf(std::string(kGas) + "frame 2 ps\nrun 20 ps\n");
  LabGas gas;
  ASSERT_EQ(setUpLab(gas, script.setup), "");
  LabPlayer player;
  EXPECT_FALSE(cutFrame(player, gas, script));  // no frame begun
  ASSERT_EQ(playLab(player, gas, script, 0.5e-12), LabPlay::Reached);
  EXPECT_DOUBLE_EQ(gas.now, 0.5e-12);
  ASSERT_TRUE(cutFrame(player, gas, script));
  EXPECT_EQ(gas.windowCount, 1);
  EXPECT_FALSE(cutFrame(player, gas, script));
  LabAction hold;
  hold.kind = ActionKind::PistonHold;
  hold.value = 1e6;
  EXPECT_EQ(applyNow(player, gas, hold), "");
  EXPECT_EQ(player.holdPressure, 1e6);
  // The next frame starts here and ends at the next boundary.
  ASSERT_EQ(playLab(player, gas, script, script.runTime), LabPlay::Recorded);
  EXPECT_DOUBLE_EQ(gas.now, 2e-12);
  EXPECT_EQ(player.frames, 1);
}

}  // namespace
}  // namespace quendra::lab
