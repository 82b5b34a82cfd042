#include "platform/window_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window_status.h"

namespace quendra {
namespace {

struct LayoutCase {
  int width, height;          // the drawable
  ScreenRect picture, strip;  // where the picture and the strip go
  bool stripOverPicture;
};

TEST(WindowLayout, FillsTheDrawableByWholeStepsFromTwiceAndSmoothlyBelow) {
  const LayoutCase cases[] = {
      // A new window at 1x and 2x holds the picture and its strip exactly.
      {640, 492, {0, 0, 640, 480}, {0, 480, 640, 12}, false},
      {1280, 984, {0, 0, 1280, 960}, {0, 960, 1280, 24}, false},
      // A 4:3 projector: 1.6x fills it, the strip goes over the picture.
      {1024, 768, {0, 0, 1024, 768}, {0, 749, 1024, 19}, true},
      // A wide projector: 1.6x between bars left and right.
      {1366, 768, {171, 0, 1024, 768}, {171, 749, 1024, 19}, true},
      // Full HD: whole steps (2x), the strip in the bar below.
      {1920, 1080, {320, 48, 1280, 960}, {320, 1008, 1280, 24}, false},
      {1500, 1100, {110, 58, 1280, 960}, {110, 1018, 1280, 24}, false},
      // Below twice the size, smoothly: 1.5625x with room for the strip.
      {1000, 800, {0, 16, 1000, 750}, {0, 766, 1000, 18}, false},
      // Smaller than the surface: shrunk, keeping its shape.
      {320, 200, {27, 0, 266, 200}, {27, 195, 266, 5}, true},
      // A degenerate drawable still gives a picture of at least one pixel.
      {0, 0, {0, 0, 1, 1}, {0, 0, 1, 1}, true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const WindowLayout layout = layoutWindow(c.width, c.height);
    EXPECT_EQ(layout.picture.x, c.picture.x);
    EXPECT_EQ(layout.picture.y, c.picture.y);
    EXPECT_EQ(layout.picture.width, c.picture.width);
    EXPECT_EQ(layout.picture.height, c.picture.height);
    EXPECT_EQ(layout.strip.x, c.strip.x);
    EXPECT_EQ(layout.strip.y, c.strip.y);
    EXPECT_EQ(layout.strip.width, c.strip.width);
    EXPECT_EQ(layout.strip.height, c.strip.height);
    EXPECT_EQ(layout.stripOverPicture, c.stripOverPicture);
  }
}

TEST(WindowLayout, SamplingCoversEverySourcePixelInOrder) {
  // At 1.6x each surface column shows once or twice, none skipped, none out of range.
  int previous = -1;
  for (int x = 0; x < 1024; ++x) {
    const int source = sampledIndex(x, 1024, 640);
    ASSERT_TRUE(source == previous || source == previous + 1) << x;
    previous = source;
  }
  EXPECT_EQ(previous, 639);
  // Shrunk, the last target pixel still lies on the surface.
  EXPECT_EQ(sampledIndex(199, 200, 480), 477);
}

TEST(WindowLayout, NewWindowTakesTheLargestWholeStepTheDesktopHolds) {
  EXPECT_EQ(windowScaleForDesktop(1600, 1200), 2);
  EXPECT_EQ(windowScaleForDesktop(1024, 768), 1);
  EXPECT_EQ(windowScaleForDesktop(3840, 2160), 4);
  EXPECT_EQ(windowScaleForDesktop(800, 500), 1);  // never below 1
}

TEST(WindowStatus, StripSaysPausedThePaceAndFinished) {
  PacingState pacing;
  std::string line;
  composeStatusLine(WindowPhase::Running, pacing, line);
  EXPECT_EQ(line.rfind("1x ", 0), 0u) << line;
  EXPECT_NE(line.find("Space pause"), std::string::npos) << line;
  changeSpeed(pacing, 1);
  composeStatusLine(WindowPhase::Paused, pacing, line);
  EXPECT_EQ(line.rfind("paused at 2x ", 0), 0u) << line;
  toggleFullSpeed(pacing);
  composeStatusLine(WindowPhase::Running, pacing, line);
  EXPECT_EQ(line.rfind("full speed ", 0), 0u) << line;
  composeStatusLine(WindowPhase::Finished, pacing, line);
  EXPECT_EQ(line.rfind("finished: press any key", 0), 0u) << line;
  // The longest line fits the strip at the letters' advance.
  EXPECT_LE(static_cast<int>(line.size()) * 6, 640 - 12);
}

}  // namespace
}  // namespace quendra
