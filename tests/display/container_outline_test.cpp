/*
 * Draws container outlines on blank surfaces and reads the pixels back to check their shape.
 * Parameters, model and layout are built in that order, since each step takes what came before.
 * The cube case computes its expected corners with projectToView from the layout the drawing was
 * given, so it tests how corners are joined and not where the projection puts them. The sphere
 * case measures how far outline pixels lie from the view centre.
 */
#include "display/container_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quendra {
namespace {

constexpr int kWhite = 15;

TEST(ContainerOutline, CubeOutlineJoinsTheProjectedCornersInLightRed) {
  for (const std::int16_t style : {MoleculesAsDots, MoleculesAsDiscs}) {
    // Set in the reflecting pass and used as the divisor in the periodic one, so
    // BoundaryReflecting must stay first in the list below.
    int solidRed = 0;
    for (const std::int16_t boundary : {BoundaryReflecting, BoundaryPeriodic}) {
      SCOPED_TRACE("boundary " + std::to_string(boundary) + ", style " + std::to_string(style));
      RunParameters p = defaultRunParameters();
      p.boundary = boundary;
      p.moleculeStyle = style;
      p.moleculeCount = 50;
      const PhysicalModel model = makePhysicalModel(p);
      const ViewLayout layout = viewLayoutOf(p, model);
      GraphicsSurface s;
      drawContainerOutline(s, p, model, layout);
      const double h = model.halfSize;
      auto corner = [&](int k) {
        return projectToView(layout, (k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
      };
      // Each edge is a line of max(|dx|, |dy|) + 1 pixels; corners are shared by three.
      int expected = -16;
      // The start at -16 pays for shared corners: three edges count each corner, two times too
      // many, and 8 x 2 = 16.
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(getPixel(s, corner(k).x, corner(k).y), kOutlineColour) << "corner " << k;
        // The bits of k pick the signs of x, y and z, so setting a clear bit gives the neighbour
        // along one axis. Skipping set bits counts each edge once: corner 0 gives 0-1, 0-2 and
        // 0-4, corner 7 gives none.
        for (int bit : {1, 2, 4}) {
          if ((k & bit) != 0) continue;
          const ScreenPoint a = corner(k);
          const ScreenPoint b = corner(k | bit);
          expected += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1;
        }
      }
      // The top corner of the dot-scaled cube is 162 pixels above the centre.
      if (p.moleculeStyle != MoleculesAsDiscs) {
        EXPECT_EQ(corner(4).y, layout.viewCentreY - 162);
      }
      int red = 0;
      int other = 0;
      for (std::uint8_t c : s.pixels) {
        red += c == kOutlineColour;
        other += c != kOutlineColour && c != kWhite;
      }
      EXPECT_EQ(other, 0);
      if (p.boundary == BoundaryReflecting) {
        solidRed = red;
        // The sum corrects for corners alone; pixels shared elsewhere, as where projected edges
        // cross, are counted twice in it, hence the tolerance.
        EXPECT_NEAR(red, expected, 12);
      } else {
        // Dashes: four pixels in seven.
        EXPECT_NEAR(static_cast<double>(red) / solidRed, 4.0 / 7, 0.06);
      }
    }
  }
}

TEST(ContainerOutline, SphereOutlineIsTheCircleOfTheSphere) {
  RunParameters p = defaultRunParameters();
  p.container = ContainerSphere;
  p.moleculeStyle = MoleculesAsDots;
  const PhysicalModel model = makePhysicalModel(p);
  const ViewLayout layout = viewLayoutOf(p, model);
  GraphicsSurface s;
  drawContainerOutline(s, p, model, layout);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (getPixel(s, x, y) != kOutlineColour) continue;
      const double dx = x - layout.viewCentreX;
      const double dy = y - layout.viewCentreY;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 140, 1.0) << x << "," << y;
    }
  }
  // The loop above would also pass on an empty surface; these two points prove that something was
  // drawn at the radius.
  EXPECT_EQ(getPixel(s, layout.viewCentreX + 140, layout.viewCentreY), kOutlineColour);
  EXPECT_EQ(getPixel(s, layout.viewCentreX, layout.viewCentreY - 140), kOutlineColour);
}

}  // namespace
}  // namespace quendra
