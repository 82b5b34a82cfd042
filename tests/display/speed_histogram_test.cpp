#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

#include "display/display.h"
#include "display/display_test_support.h"
#include "display/histogram_plot.h"

namespace quendra {
namespace {


// Axes of 1500 m/s and 150 molecules per bin: a bin is 15 pixels wide and a
// molecule 2 pixels high.
struct HistogramFixture : ::testing::Test {
  HistogramFixture() : parameters(defaultRunParameters()), model(makePhysicalModel(parameters)) {
    display.layout = viewLayoutOf(parameters, model);
    display.axes.speedFullScale = 1500;
    display.axes.countFullScale = 150;
    setUpOutline(display.histogram, 1500);
  }
  static int binLeft(int j) { return 15 * (j - 1) + 36; }

  // Every blue pixel is on the outline and every outline pixel is blue.
  void expectBlueExactly(const std::function<bool(int, int)>& onOutline) const {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        ASSERT_EQ(getPixel(display.surface, x, y) == 1, onOutline(x, y)) << x << "," << y;
      }
    }
  }

  RunParameters parameters;
  PhysicalModel model;
  Display display;
};

TEST_F(HistogramFixture, TheoryCurveHeightsBeyondSixteenBitsStopAtTheirLimit) {
  // A container of 1e-300 nm^3 makes the curve's coefficient infinite, and a
  // huge one heights beyond 16 bits: converting those is undefined, and they
  // came out as 0 or wrapped round to any height.
  struct Case {
    double coefficient;
    std::int16_t height;
  };
  for (const Case& c : {Case{1e300, 32767}, Case{1e8, 32767}, Case{-1e8, -32768},
                        Case{std::numeric_limits<double>::infinity(), 32767},
                        Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    display.axes.curveCoefficient = c.coefficient;
    computeTheoryCurve(display.histogram, display.axes, 1500.0 * 1500);
    EXPECT_EQ(display.histogram.curveHeight[1], 0);
    EXPECT_EQ(display.histogram.curveHeight[150], c.height) << c.coefficient;
  }
  display.axes.curveCoefficient = 1e-4;
  computeTheoryCurve(display.histogram, display.axes, 1500.0 * 1500);
  // v = 745 m/s: exp(-745^2 / 1500^2) x 1e-4 x 2 pixels x 745^2 = 86.7.
  EXPECT_EQ(display.histogram.curveHeight[150], 87) << "an ordinary height is kept";
}

TEST_F(HistogramFixture, OutlineHasFortyEdgeSpeedsInOrderAndClearedCounts) {
  display.histogram.binCount.fill(7);
  setUpOutline(display.histogram, 1500);
  const SpeedHistogram& h = display.histogram;
  EXPECT_EQ(h.edgeSpeed[1], 0);
  for (int j = 1; j <= 19; ++j) {
    EXPECT_EQ(h.edgeSpeed[2 * j], j * 75.0) << j;
    EXPECT_EQ(h.edgeSpeed[2 * j + 1], j * 75.0) << j;
  }
  EXPECT_EQ(h.edgeSpeed[40], 1500);
  for (int k = 1; k <= 40; ++k) EXPECT_EQ(h.binCount[k], 0) << k;
}

TEST_F(HistogramFixture, SpeedsFallIntoBinsOfWidthOneTwentiethAndNoneAtFullScale) {
  // speed, bin (0 for none)
  const std::array<std::pair<double, int>, 9> speeds{{{0, 1},
                                                      {74.99, 1},
                                                      {75, 2},
                                                      {760, 11},
                                                      {1499.99, 20},
                                                      {1500, 0},
                                                      {1500.01, 0},
                                                      {1e200, 0},
                                                      {80, 2}}};
  MoleculeSet molecules;
  parameters.moleculeCount = static_cast<std::int16_t>(speeds.size());
  std::array<double, 21> expected{};
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    const auto [v, bin] = speeds[i - 1];
    molecules.speedSquared[i] = v * v;
    expected[bin] += 1;
  }
  display.histogram.binCount.fill(3);
  binSpeeds(display, parameters, molecules);
  double total = 0;
  for (int j = 1; j <= 20; ++j) {
    EXPECT_EQ(display.histogram.binCount[2 * j - 1], expected[j]) << "bin " << j;
    EXPECT_EQ(display.histogram.binCount[2 * j], expected[j]) << "bin " << j;
    total += display.histogram.binCount[2 * j];
  }
  EXPECT_EQ(total, 6);  // the three at or above full scale are in no bin
}

TEST_F(HistogramFixture, OutlineIsTheStaircaseThroughTheFortyPointsInOrder) {
  std::array<double, 41> values{};
  for (int j = 1; j <= 20; ++j) values[2 * j - 1] = values[2 * j] = 5.0 * j;  // 10 pixels a bin
  drawHistogram(display, values);
  const auto top = [](int j) { return 444 - 10 * j; };
  expectBlueExactly([&](int x, int y) {
    for (int j = 1; j <= 20; ++j) {
      if (y == top(j) && x >= binLeft(j) && x <= binLeft(j + 1)) return true;
      if (j < 20 && x == binLeft(j + 1) && y <= top(j) && y >= top(j + 1)) return true;
    }
    return false;
  });
  // The closing line over the plot is black.
  for (int x = 36; x <= 336; ++x) EXPECT_EQ(getPixel(display.surface, x, 141), 0) << x;
  EXPECT_EQ(getPixel(display.surface, 35, 141), 15);
  EXPECT_EQ(getPixel(display.surface, 337, 141), 15);
}

TEST_F(HistogramFixture, CountAtTheScaleTopIsInsideTheOneAboveOnTheFrameLine) {
  std::array<double, 41> values{};
  values[5] = values[6] = 150;    // bin 3: exactly Y
  values[13] = values[14] = 151;  // bin 7: just above
  values[33] = values[34] = 1e6;  // bin 17: far above
  drawHistogram(display, values);
  GraphicsSurface& s = display.surface;
  for (int x = binLeft(3); x <= binLeft(4); ++x) EXPECT_EQ(getPixel(s, x, 144), 1) << x;
  for (const int j : {7, 17}) {
    // The sides run up to the frame line, whose top edge is painted black again.
    for (int y = 142; y < 444; ++y) {
      EXPECT_EQ(getPixel(s, binLeft(j), y), 1) << "bin " << j << " y " << y;
      EXPECT_EQ(getPixel(s, binLeft(j + 1), y), 1) << "bin " << j << " y " << y;
    }
    for (int x = binLeft(j); x <= binLeft(j + 1); ++x) EXPECT_EQ(getPixel(s, x, 141), 0);
    EXPECT_EQ(getPixel(s, binLeft(j) + 3, 142), 15);
  }
}

TEST_F(HistogramFixture, ZeroValuesDrawAFlatLineAlongTheCountZero) {
  const std::array<double, 41> zeros{};
  drawHistogram(display, zeros);
  expectBlueExactly([](int x, int y) { return y == 444 && x >= 36 && x <= 336; });
}

}  // namespace
}  // namespace quendra
