/*
 * Checks how the speed histogram's axes, labels, frame and theoretical curve are scaled and drawn,
 * and how the plot is later restored. A fixture derives a temperature from a wanted most probable
 * speed, builds the model and layout, and runs the display set-up once; the tests then read
 * numbers from the axes and pixels or text from the screen. The plot is 300 pixels long in both
 * directions, with pixel index i counted from 1, so i = 1 stands for zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "display/display.h"
#include "display/display_test_support.h"
#include "display/histogram_plot.h"

namespace quendra {
namespace {

using testing::centredTextAt;
using testing::glyphTextAt;
using testing::temperatureFor;

constexpr int x0 = 35;
constexpr int y0 = 444;

TEST(NiceScale, TakesTheFirstRowWhoseBoundIsNotExceeded) {
  struct Case {
    double q;
    double nice;
  };
  // Each bound belongs to its own row: 1.25 still gives 1.0, and anything just above it gives
  // 1.25. The chosen value never exceeds q here except for q below 1, which takes the first row.
  for (const Case c : {Case{0.2, 1.0}, Case{1.0, 1.0}, Case{1.25, 1.0}, Case{1.2500001, 1.25},
                       Case{1.5, 1.25}, Case{1.6, 1.5}, Case{2.0, 1.5}, Case{2.0000001, 2.0},
                       Case{2.5, 2.0}, Case{3.0, 2.5}, Case{5.0, 3.0}, Case{5.01, 5.0},
                       Case{6.0, 5.0}, Case{7.5, 6.0}, Case{7.5000001, 7.5}, Case{9.99, 7.5}}) {
    EXPECT_EQ(niceScaleFor(c.q).value, c.nice) << "q = " << c.q;
  }
  const NiceScale& row = niceScaleFor(4.0);
  EXPECT_EQ(row.speedSpacing[0], 5);
  EXPECT_EQ(row.speedSpacing[1], 10);
  EXPECT_EQ(row.speedSpacing[2], 100);
  EXPECT_EQ(row.countSpacing[0], 10);
  EXPECT_EQ(row.countSpacing[1], 50);
  EXPECT_EQ(row.countSpacing[2], 100);
}

// A set-up drawn on a fresh white screen.
struct PlotFixture : ::testing::Test {
  // Tests must call this themselves; it is not the framework's SetUp. The order matters: the model
  // is made from the finished parameters, the layout from both, and the font is ready before
  // set-up writes the labels.
  void setUp(double vp, int moleculeCount) {
    parameters = defaultRunParameters();
    parameters.moleculeCount = static_cast<std::int16_t>(moleculeCount);
    parameters.temperature = temperatureFor(vp, parameters);
    model = makePhysicalModel(parameters);
    display.layout = viewLayoutOf(parameters, model);
    makeGlyphFont(display.font);
    setUpDisplay(display, parameters, model);
  }
  bool black(int x, int y) const { return getPixel(display.surface, x, y) == 0; }

  RunParameters parameters;
  PhysicalModel model;
  Display display;
};

TEST_F(PlotFixture, SpeedAxisOfAGasAt400MetresPerSecond) {
  setUp(400.0, 666);
  const HistogramAxes& axes = display.axes;
  EXPECT_NEAR(axes.mostProbableSpeed, 400.0, 1e-9);
  // Four times the speed is 1600, or 1.6 thousands, for which the nice value is 1.5. The axis then
  // has 5 m/s per pixel, so labels 60 pixels apart differ by 300.
  EXPECT_EQ(axes.speedFullScale, 1500.0);
  EXPECT_EQ(axes.speedSpacing[0], 4);
  EXPECT_EQ(axes.speedSpacing[1], 20);
  EXPECT_EQ(axes.speedSpacing[2], 60);

  const char* labels[] = {"0", "300", "600", "900", "1200", "1500"};
  for (int k = 0; k < 6; ++k) {
    const int x = 36 + 60 * k;
    const std::string expected = labels[k];
    const int n = static_cast<int>(expected.size());
    EXPECT_EQ(centredTextAt(display, x, y0 + 12, n), expected) << "label at x " << x;
    // Nothing but the label's own cells is written on the label row.
    EXPECT_EQ(getPixel(display.surface, x - 4 * n - 1, y0 + 15), 15);
    // Characters are 8 pixels wide, so n of them centred on x fill x - 4n to x + 4n - 1. "1200" at
    // x 276 fills 260 to 291, and 259 and 292 must be white.
    EXPECT_EQ(getPixel(display.surface, x + 4 * n, y0 + 15), 15);
  }

  // Tick lengths: small every 4 pixels to y0 + 5, medium every 20 to y0 + 8,
  // labelled every 60 to y0 + 11; none below.
  struct Tick {
    int x, end;
  };
  for (const Tick t :
       {Tick{36, 11}, Tick{40, 5}, Tick{56, 8}, Tick{96, 11}, Tick{332, 5}, Tick{336, 11}}) {
    for (int y = y0 + 2; y <= y0 + t.end; ++y) EXPECT_TRUE(black(t.x, y)) << t.x << "," << y;
    EXPECT_FALSE(black(t.x, y0 + t.end + 1)) << t.x;
  }
  EXPECT_FALSE(black(38, y0 + 2));
}

TEST_F(PlotFixture, FrameIsAOnePixelOutlineAroundTheInterior) {
  setUp(400.0, 666);
  for (int x = 35; x <= 337; ++x) {
    EXPECT_TRUE(black(x, 141)) << x;
    EXPECT_TRUE(black(x, 445)) << x;
  }
  for (int y = 141; y <= 445; ++y) {
    EXPECT_TRUE(black(35, y)) << y;
    EXPECT_TRUE(black(337, y)) << y;
  }
  EXPECT_FALSE(black(36, 142));
  EXPECT_FALSE(black(336, 444));
  EXPECT_EQ(display.axes.savedPlot.width, 301);
  EXPECT_EQ(display.axes.savedPlot.height, 303);
}

TEST_F(PlotFixture, SpeedLabelsSwitchToExponentFormBelow300) {
  setUp(70.0, 666);  // four times vp is 280: nice value 2.5 of the hundreds
  EXPECT_EQ(display.axes.speedFullScale, 250.0);
  EXPECT_EQ(display.axes.speedSpacing[2], 60);
  // Seven characters take 56 pixels, which just fits between labels 60 pixels apart.
  EXPECT_EQ(centredTextAt(display, 96, y0 + 12, 7), "5.0E+01");
  EXPECT_EQ(centredTextAt(display, 156, y0 + 12, 7), "1.0E+02");
  EXPECT_EQ(centredTextAt(display, 336, y0 + 12, 7), "2.5E+02");
}

TEST_F(PlotFixture, CountAxisWithWholeNumberLabels) {
  setUp(400.0, 666);
  const HistogramAxes& axes = display.axes;
  // peak = 3.75 * 666 * 0.2 / (sqrt(pi) e) = 103.7 molecules, so 1.5 peak = 155.5.
  EXPECT_EQ(axes.countFullScale, 150.0);
  EXPECT_EQ(axes.countSpacing[0], 20);
  EXPECT_EQ(axes.countSpacing[1], 20);
  EXPECT_EQ(axes.countSpacing[2], 100);
  const char* labels[] = {"  0", " 50", "100", "150"};
  for (int k = 0; k < 4; ++k) {
    // The text starts five rows above the row of its count. At half a molecule per pixel, 100
    // stands 200 pixels up on row 244, and its label starts on row 239.
    const int i = 1 + 100 * k;
    EXPECT_EQ(glyphTextAt(display, 1, y0 - 4 - i, 3), labels[k]) << "label " << k;
  }
  // Ticks end at x0 - 1, medium ones start at x0 - 7.
  for (int x = 28; x <= 34; ++x) EXPECT_TRUE(black(x, y0 - 20)) << x;
  EXPECT_FALSE(black(27, y0 - 20));
  EXPECT_FALSE(black(31, y0 - 10));
}

TEST_F(PlotFixture, VeryFewMoleculesGiveFixedPointCountLabels) {
  setUp(400.0, 1);
  // For one molecule 1.5 times the peak is only about 0.23, yet the full scale is 1.
  EXPECT_EQ(display.axes.countFullScale, 1.0);
  const char* labels[] = {" .0", " .2", " .4", " .6", " .8", "1.0"};
  for (int k = 0; k < 6; ++k) {
    const int i = 1 + 60 * k;
    EXPECT_EQ(glyphTextAt(display, 1, y0 - 4 - i, 3), labels[k]) << "label " << k;
  }
  // Small ticks every 30 pixels, as long as the medium ones.
  for (int x = 28; x <= 34; ++x) EXPECT_TRUE(black(x, y0 - 30)) << x;
}

TEST_F(PlotFixture, TheoryCurveIsTheExpectedBinCountInPixels) {
  setUp(400.0, 666);
  const SpeedHistogram& h = display.histogram;
  const double vp = 400.0;
  const double R = 1500.0;
  const double pixelsPerMolecule = 300 / display.axes.countFullScale;
  EXPECT_EQ(h.curveHeight[1], 0);
  for (int i = 2; i <= 301; ++i) {
    const double v = (i - 1) * R / 300;
    // The density at v times the bin width R / 20 = 75 m/s gives the count in a bin. At v = 400, i
    // = 81, that is about 103.7 molecules, or 207 pixels at 2 pixels each.
    const double expected = 666 * (4 / std::sqrt(std::numbers::pi)) * (v * v / (vp * vp * vp)) *
                            std::exp(-(v * v) / (vp * vp)) * (R / 20) * pixelsPerMolecule;
    // Half a pixel allows for rounding to a whole height; the rest absorbs floating-point error.
    EXPECT_NEAR(h.curveHeight[i], expected, 0.5 + 1e-9) << "i " << i;
    // Drawn in light red where the axis ticks and frame leave it visible.
    if (i < 301 && y0 - h.curveHeight[i] < y0 - 1) {
      EXPECT_EQ(getPixel(display.surface, x0 + i, y0 - h.curveHeight[i]), 12) << "i " << i;
    }
  }
}

TEST_F(PlotFixture, RestoreBringsBackExactlyTheSavedInterior) {
  setUp(400.0, 666);
  const std::vector<std::uint8_t> afterSetUp = display.surface.pixels;
  GraphicsSurface& s = display.surface;
  setColor(s, 1);
  drawRectangle(s, ShapeMode::Fill, 30, 130, 340, 450);  // interior, frame and beyond
  // Only the 301 by 303 interior comes back, curve included; the frame and ticks painted over
  // outside it stay in colour 1.
  restorePlot(display);
  for (int y = 130; y <= 450; ++y) {
    for (int x = 30; x <= 340; ++x) {
      const bool interior = x >= 36 && x <= 336 && y >= 142 && y <= 444;
      const int expected = interior ? afterSetUp[y * kScreenWidth + x] : 1;
      ASSERT_EQ(getPixel(s, x, y), expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace quendra
