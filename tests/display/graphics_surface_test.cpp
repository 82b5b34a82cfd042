/*
 * Exercises the 16-colour drawing surface. Pixels are stored one byte each, row by row at y *
 * kScreenWidth + x, and a fresh surface is white, index 15, so a test draws in another colour and
 * then counts or reads back what changed. The drawing calls share the surface's current colour,
 * and lines also share its current position. Where stray writes matter, the whole pixel vector is
 * compared with an earlier copy or with a result worked out pixel by pixel.
 */
#include "display/graphics_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quendra {
namespace {

int countColor(const GraphicsSurface& s, int c) {
  return static_cast<int>(std::count(s.pixels.begin(), s.pixels.end(), c));
}

// Fills the screen with a pattern in which every colour index occurs.
void fillPattern(GraphicsSurface& s) {
  for (int y = 0; y < kScreenHeight; ++y) {
    // As 7 is odd, any 16 neighbouring pixels of a row hold all 16 indices, so an image put back
    // one column or row out of place shows up.
    for (int x = 0; x < kScreenWidth; ++x) s.pixels[y * kScreenWidth + x] = (x * 7 + y * 3) % 16;
  }
}

TEST(GraphicsSurface, PixelsOffTheScreenAreNeitherReadNorWritten) {
  GraphicsSurface s;
  setColor(s, 4);
  const std::vector<std::uint8_t> before = s.pixels;
  // The index of (640, 0) is 640, which lies inside the vector as pixel (0, 1). A bound on the
  // index alone would let it through, so x and y must each be checked.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {-1, 0}, {0, -1}, {640, 0}, {0, 480}, {640, 479}, {-5000, 20000}}) {
    EXPECT_EQ(getPixel(s, x, y), -1) << x << "," << y;
    setPixel(s, x, y);
  }
  EXPECT_EQ(s.pixels, before);
  setPixel(s, 639, 479);
  EXPECT_EQ(getPixel(s, 639, 479), 4);
  EXPECT_EQ(setColor(s, 9), 4);
}

TEST(GraphicsSurface, LineIncludesBothEndsAndStepsOncePerPixelOfItsLongerSide) {
  struct Case {
    int x1, y1, x2, y2;
  };
  for (const Case c : {Case{10, 10, 30, 17}, Case{30, 17, 10, 10}, Case{50, 60, 53, 90},
                       Case{5, 5, 5, 5}, Case{100, 100, 80, 120}}) {
    GraphicsSurface s;
    setColor(s, 1);
    moveTo(s, c.x1, c.y1);
    lineTo(s, c.x2, c.y2);
    EXPECT_EQ(getPixel(s, c.x1, c.y1), 1);
    EXPECT_EQ(getPixel(s, c.x2, c.y2), 1);
    EXPECT_EQ(s.currentX, c.x2);
    EXPECT_EQ(s.currentY, c.y2);
    // One pixel per step along the longer side plus the starting one: (10, 10) to (30, 17) has
    // sides 20 and 7, so 21 pixels. A line of no length still paints 1.
    const int longer = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(countColor(s, 1), longer + 1);
  }
}

TEST(GraphicsSurface, LineLeavingTheScreenDrawsOnlyItsVisiblePart) {
  GraphicsSurface s;
  setColor(s, 0);
  moveTo(s, 630, 10);
  lineTo(s, 700, 10);  // would wrap onto row 11 if unclipped
  moveTo(s, -20, 300);
  lineTo(s, 5, 300);
  EXPECT_EQ(countColor(s, 0), 10 + 6);
  EXPECT_EQ(getPixel(s, 0, 11), 15);
  EXPECT_EQ(getPixel(s, 639, 10), 0);
  EXPECT_EQ(getPixel(s, 0, 300), 0);
}

TEST(GraphicsSurface, RectangleOutlineAndFillIncludeBothCorners) {
  GraphicsSurface s;
  setColor(s, 2);
  drawRectangle(s, ShapeMode::Border, 20, 15, 10, 10);  // corners in either order
  // The box is 11 wide and 6 high: two full rows of 11, then two columns of 4 between them so that
  // corners are not counted twice, 30 in all.
  EXPECT_EQ(countColor(s, 2), 2 * 11 + 2 * 4);
  EXPECT_EQ(getPixel(s, 10, 10), 2);
  EXPECT_EQ(getPixel(s, 20, 15), 2);
  EXPECT_EQ(getPixel(s, 15, 12), 15);
  setColor(s, 3);
  drawRectangle(s, ShapeMode::Fill, 10, 10, 20, 15);
  EXPECT_EQ(countColor(s, 3), 11 * 6);
  drawRectangle(s, ShapeMode::Fill, 630, 470, 650, 490);
  EXPECT_EQ(countColor(s, 3), 11 * 6 + 10 * 10);
}

TEST(GraphicsSurface, EllipseInASquareIsTheInscribedDisc) {
  for (const int r : {0, 1, 2, 7, 50}) {
    GraphicsSurface s;
    setColor(s, 3);
    drawEllipse(s, 100 - r, 200 - r, 100 + r, 200 + r);
    for (int y = 200 - r - 1; y <= 200 + r + 1; ++y) {
      for (int x = 100 - r - 1; x <= 100 + r + 1; ++x) {
        const int dx = x - 100;
        const int dy = y - 200;
        // Points exactly on the circle are inside: for r = 2, offset (2, 0) gives 4 and is
        // painted, (2, 1) gives 5 and is not. Radius 0 paints its single pixel.
        const bool inside = dx * dx + dy * dy <= r * r;
        ASSERT_EQ(getPixel(s, x, y), inside ? 3 : 15) << "r " << r << " at " << dx << "," << dy;
      }
    }
  }
}

TEST(GraphicsSurface, EllipseIsSymmetricAboutItsCentreAndTouchesEverySide) {
  struct Box {
    int x1, y1, x2, y2;
  };
  for (const Box b :
       {Box{10, 20, 40, 27}, Box{10, 20, 41, 28}, Box{300, 100, 305, 160}, Box{7, 9, 8, 10}}) {
    GraphicsSurface s;
    setColor(s, 12);
    drawEllipse(s, b.x1, b.y1, b.x2, b.y2);
    int painted = 0;
    for (int y = b.y1 - 1; y <= b.y2 + 1; ++y) {
      for (int x = b.x1 - 1; x <= b.x2 + 1; ++x) {
        const int c = getPixel(s, x, y);
        if (c != 12) continue;
        ++painted;
        EXPECT_TRUE(x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2);
        // Mirroring as x1 + x2 - x needs no halving, so it stays exact when a side is even: in
        // columns 10 to 41, 25 pairs with 26.
        EXPECT_EQ(getPixel(s, b.x1 + b.x2 - x, y), 12);
        EXPECT_EQ(getPixel(s, x, b.y1 + b.y2 - y), 12);
      }
    }
    EXPECT_EQ(painted, countColor(s, 12));
    // The middle row and column (the lower or left one of two).
    const int cx = (b.x1 + b.x2) / 2;
    const int cy = (b.y1 + b.y2) / 2;
    EXPECT_EQ(getPixel(s, b.x1, cy), 12);
    EXPECT_EQ(getPixel(s, b.x2, cy), 12);
    EXPECT_EQ(getPixel(s, cx, b.y1), 12);
    EXPECT_EQ(getPixel(s, cx, b.y2), 12);
  }
}

TEST(GraphicsSurface, ImageCapturedAndPutBackWithReplaceRestoresTheArea) {
  GraphicsSurface s;
  fillPattern(s);
  const std::vector<std::uint8_t> before = s.pixels;
  const SurfaceImage image = getImage(s, 336, 444, 36, 142);  // corners in either order
  EXPECT_EQ(image.width, 301);
  EXPECT_EQ(image.height, 303);
  setColor(s, 5);
  drawRectangle(s, ShapeMode::Fill, 36, 142, 336, 444);
  putImage(s, 36, 142, image, PutAction::Replace);
  EXPECT_EQ(s.pixels, before);
}

TEST(GraphicsSurface, AndAndOrActBitwiseOnTheColourIndices) {
  // One image tries every pair of indices at once: the row gives the screen colour a, the column
  // the image colour b.
  SurfaceImage image{16, 16, std::vector<std::uint8_t>(256)};
  GraphicsSurface s;
  for (int a = 0; a < 16; ++a) {
    for (int b = 0; b < 16; ++b) {
      image.pixels[a * 16 + b] = static_cast<std::uint8_t>(b);
      s.pixels[(10 + a) * kScreenWidth + 20 + b] = static_cast<std::uint8_t>(a);
      s.pixels[(40 + a) * kScreenWidth + 20 + b] = static_cast<std::uint8_t>(a);
    }
  }
  putImage(s, 20, 10, image, PutAction::And);
  putImage(s, 20, 40, image, PutAction::Or);
  for (int a = 0; a < 16; ++a) {
    for (int b = 0; b < 16; ++b) {
      EXPECT_EQ(getPixel(s, 20 + b, 10 + a), a & b);
      EXPECT_EQ(getPixel(s, 20 + b, 40 + a), a | b);
    }
  }
}

// The rows are combined several pixels at a time; every width (below, at and
// above each word size), start column and edge of the screen must give the
// pixels that copying, and-ing and or-ing pixel by pixel give, and touch nothing
// else. The one-pass or-then-and must give what its two puts give.
TEST(GraphicsSurface, PutImageMatchesPixelByPixelAtEveryWidthAndPlace) {
  using Images = const SurfaceImage&;
  // The pixel function is the rule for one pixel, from which the expected screen is computed; put
  // makes the call under test.
  struct Put {
    const char* name;
    int (*pixel)(int screen, int first, int second);
    void (*put)(GraphicsSurface& s, int x, int y, Images first, Images second);
  };
  const Put puts[] = {
      {"replace", [](int, int q, int) { return q; },
       [](GraphicsSurface& s, int x, int y, Images q, Images) {
         putImage(s, x, y, q, PutAction::Replace);
       }},
      {"and", [](int p, int q, int) { return p & q; },
       [](GraphicsSurface& s, int x, int y, Images q, Images) {
         putImage(s, x, y, q, PutAction::And);
       }},
      {"or", [](int p, int q, int) { return p | q; },
       [](GraphicsSurface& s, int x, int y, Images q, Images) {
         putImage(s, x, y, q, PutAction::Or);
       }},
      {"or then and", [](int p, int q, int u) { return (p | q) & u; },
       [](GraphicsSurface& s, int x, int y, Images q, Images u) {
         // The order matters: with screen 5, first 12 and second 3 this gives (5 | 12) & 3 = 1,
         // whereas and-ing first would give 13.
         putImageOrThenAnd(s, x, y, q, u);
       }},
  };
  struct Place {
    int x, y;
  };
  std::vector<int> widths;
  for (int w = 1; w <= 34; ++w) widths.push_back(w);
  for (const int w : {63, 64, 65, 101, 640}) widths.push_back(w);
  for (const int width : widths) {
    for (const int height : {1, 3, 11}) {
      SurfaceImage first{width, height, std::vector<std::uint8_t>(width * height)};
      SurfaceImage second = first;
      for (int k = 0; k < width * height; ++k) {
        first.pixels[k] = (k * 5 + k / 3) % 16;
        second.pixels[k] = (k * 11 + k / 7 + 3) % 16;
      }
      for (const Place at : {Place{0, 0}, Place{1, 7}, Place{3, 100}, Place{5, 200}, Place{7, 9},
                             Place{kScreenWidth - width, kScreenHeight - height}}) {
        // An image that does not fit is not drawn, while the loop below would run on into the next
        // row. Width 640 is therefore tried only at column 0.
        if (at.x + width > kScreenWidth) continue;
        for (const Put& put : puts) {
          GraphicsSurface s;
          fillPattern(s);
          std::vector<std::uint8_t> expected = s.pixels;
          for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
              std::uint8_t& p = expected[(at.y + row) * kScreenWidth + at.x + col];
              p = static_cast<std::uint8_t>(
                  put.pixel(p, first.pixels[row * width + col], second.pixels[row * width + col]));
            }
          }
          put.put(s, at.x, at.y, first, second);
          // Comparing the whole screen also catches a write that runs past either end of a row.
          ASSERT_EQ(s.pixels, expected) << put.name << ", width " << width << ", height " << height
                                        << ", at " << at.x << "," << at.y;
        }
      }
    }
  }
}

TEST(GraphicsSurface, ImageNotWhollyOnTheScreenIsNotDrawnAtAll) {
  const SurfaceImage image{4, 3, std::vector<std::uint8_t>(12, 0)};
  GraphicsSurface s;
  // A 4 by 3 image fits up to x = 636 and y = 477, so 637 and 478 each miss by one pixel.
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {637, 0}, {0, 478}, {-100, -100}}) {
    putImage(s, x, y, image, PutAction::Replace);
  }
  EXPECT_EQ(countColor(s, 0), 0);
  putImage(s, 636, 477, image, PutAction::Replace);  // flush with the corner
  EXPECT_EQ(countColor(s, 0), 12);
  putImage(s, 10, 10, SurfaceImage{}, PutAction::Replace);
  EXPECT_EQ(countColor(s, 0), 12);
  // Any pixel drawn here would turn black, since (p | 15) & 0 is 0, so an unchanged count shows
  // that neither call painted.
  const SurfaceImage none{4, 3, std::vector<std::uint8_t>(12, 15)};
  putImageOrThenAnd(s, 637, 0, none, image);
  putImageOrThenAnd(s, 0, -1, none, image);
  EXPECT_EQ(countColor(s, 0), 12);
}

TEST(GraphicsSurface, CaptureReadsNothingOffTheScreenAndReusesItsImage) {
  GraphicsSurface s;
  // The row above the screen and the two columns to its left are captured as 0, not as the -1 that
  // getPixel returns; only (0, 0) and (1, 0) are white.
  const SurfaceImage corner = getImage(s, -2, -1, 1, 0);
  ASSERT_EQ(corner.width, 4);
  ASSERT_EQ(corner.height, 2);
  EXPECT_EQ(corner.pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 15, 15}));

  SurfaceImage reused = getImage(s, 0, 0, 9, 9);
  // The next capture is also 10 by 10, so it must fit the storage already held; an unchanged
  // address shows that it did.
  const std::uint8_t* storage = reused.pixels.data();
  setColor(s, 6);
  setPixel(s, 52, 53);
  getImageInto(s, 50, 50, 59, 59, reused);
  EXPECT_EQ(reused.pixels.data(), storage);
  // Rows are stored from the top left corner (50, 50), so screen pixel (52, 53) is column 2 of row
  // 3.
  EXPECT_EQ(reused.pixels[3 * 10 + 2], 6);
}

}  // namespace
}  // namespace quendra
