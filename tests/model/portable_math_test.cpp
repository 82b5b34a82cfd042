// The portable logarithm and angles against the standard library's, over
// their whole range of use (the lab draws them from uniform numbers in (0, 1)),
// and the identities that pin their reduction.
#include "model/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quendra {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

TEST(PortableMath, LogarithmWithinTwoUnitsInTheLastPlace) {
  for (const double x :
       {1e-300, 1.1102230246251565e-16, 1e-9, 0.001, 0.25, 0.5, 0.70710678118654746,
        0.70710678118654757, 0.9, 0.999999, 1.0, 1.000001, 1.5, 2.0, 3.0, 10.0, 1e9, 1e300}) {
    const double expected = std::log(x);
    EXPECT_NEAR(portableLog(x), expected, 2 * kEpsilon * std::fabs(expected) + 1e-300) << x;
  }
  // A sweep of the uniform numbers the lab draws.
  double worst = 0;
  for (int i = 1; i < 100000; ++i) {
    const double x = i / 100000.0;
    const double expected = std::log(x);
    worst = std::max(worst, std::fabs(portableLog(x) - expected) / std::fabs(expected));
  }
  EXPECT_LE(worst, 2 * kEpsilon);
  EXPECT_EQ(portableLog(1.0), 0.0);
}

TEST(PortableMath, AnglesAgreeWithTheStandardLibraryAndLandOnTheAxes) {
  for (int i = -2000; i <= 2000; ++i) {
    const double t = i / 997.0;
    // The standard library's argument 2 pi t is itself rounded: an absolute bound.
    EXPECT_NEAR(cosOfTurns(t), std::cos(6.283185307179586 * t), 8 * kEpsilon) << t;
    EXPECT_NEAR(sinOfTurns(t), std::sin(6.283185307179586 * t), 8 * kEpsilon) << t;
  }
  // Whole and quarter turns are exact, which a rounded 2 pi t is not.
  const struct {
    double turns, cos, sin;
  } axes[] = {{0, 1, 0}, {0.25, 0, 1},   {0.5, -1, 0}, {0.75, 0, -1},
              {1, 1, 0}, {-0.25, 0, -1}, {3.5, -1, 0}};
  for (const auto& a : axes) {
    EXPECT_EQ(cosOfTurns(a.turns), a.cos) << a.turns;
    EXPECT_EQ(sinOfTurns(a.turns), a.sin) << a.turns;
  }
}

}  // namespace
}  // namespace quendra
