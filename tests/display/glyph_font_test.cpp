/*
 * Checks the 8 x 8 glyph font from its raw pixels up to the text and readouts drawn with it. The
 * table test pins the glyph shapes themselves. The drawing tests mostly read text back with
 * glyphTextAt, which compares screen cells with the display's own font, so a misshapen glyph would
 * still read back as correct there and it is the table that catches it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_test_support.h"

namespace quendra {
namespace {

using testing::glyphTextAt;

// The fifteen glyphs side by side, one cell per character of "1234567890.E+- ".
constexpr const char* kGlyphTable[8] = {
    "........ ........ ........ ........ ........ ........ ........ ........ ........ ........ "
    "........ ........ ........ ........ ........",
    "....#... ...###.. ...###.. .....#.. ..#####. ....##.. ..#####. ...###.. ...###.. ...###.. "
    "........ .####### ........ ........ ........",
    "..###... ..#...#. ..#...#. ....##.. ..#..... ...#.... ..#...#. ..#...#. ..#...#. ..#...#. "
    "........ ..#....# ....#... ........ ........",
    "....#... ......#. ......#. ...#.#.. ..#..... ..#..... .....#.. ..#...#. ..#...#. ..#...#. "
    "........ ..#..... ....#... ........ ........",
    "....#... .....#.. ....##.. ..#..#.. ..####.. ..####.. ....#... ...###.. ...####. ..#...#. "
    "........ ..####.. ..#####. ..#####. ........",
    "....#... ....#... ......#. ..#####. ......#. ..#...#. ....#... ..#...#. ......#. ..#...#. "
    "........ ..#..... ....#... ........ ........",
    "....#... ...#.... ..#...#. .....#.. ..#...#. ..#...#. ...#.... ..#...#. .....#.. ..#...#. "
    "........ ..#....# ....#... ........ ........",
    "..#####. ..#####. ...###.. ....###. ...###.. ...###.. ...#.... ...###.. ...##... ...###.. "
    "....#... .####### ........ ........ ........",
};

// GoogleTest builds a new fixture for each TEST_F, so pixels, colour or a drawing flag changed in
// one test do not reach the next.
struct FontFixture : ::testing::Test {
  FontFixture() { makeGlyphFont(display.font); }
  Display display;
};

TEST_F(FontFixture, GlyphsArePixelForPixelTheTable) {
  for (int k = 1; k <= 15; ++k) {
    const SurfaceImage& glyph = display.font.glyphs[k];
    // These are fatal checks because the pixel indexing below relies on an 8 x 8 image.
    ASSERT_EQ(glyph.width, 8);
    ASSERT_EQ(glyph.height, 8);
    for (int row = 0; row < 8; ++row) {
      const std::string cells = kGlyphTable[row];
      for (int column = 0; column < 8; ++column) {
        // A cell takes nine characters, eight marks and a space, and k counts from 1: glyph 3,
        // column 2 is at 2 * 9 + 2 = 20.
        const char mark = cells[(k - 1) * 9 + column];
        EXPECT_EQ(glyph.pixels[row * 8 + column], mark == '#' ? 0 : 15)
            << "glyph " << k << " row " << row + 1 << " column " << column + 1;
      }
    }
  }
}

TEST(GlyphIndex, FindsEachCharacterOfTheSetAndNothingElse) {
  const std::string set = "1234567890.E+- ";
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(glyphIndex(set[k - 1]), k) << set[k - 1];
  // Index 0 means no glyph, which differs from the space, a real glyph with index 15. The case
  // '\0' matters because a C string search can match the terminator.
  for (const char ch : {'e', '*', 'A', '/', ',', '\0', '\t'}) {
    EXPECT_EQ(glyphIndex(ch), 0) << static_cast<int>(ch);
  }
}

TEST_F(FontFixture, TextMovesEightPixelsPerCharacterWhetherDrawnOrNot) {
  // The '*' has no glyph and the space has a blank one, so the two kinds of gap can be told apart.
  const std::string text = "1*2 3";
  for (const bool skipBlanks : {true, false}) {
    setColor(display.surface, 4);
    // Colour 4 occurs in no glyph, whose pixels are 0 or 15, so an untouched cell reads back as
    // '?' and a drawn blank as ' '.
    drawRectangle(display.surface, ShapeMode::Fill, 0, 0, 639, 479);
    drawGlyphText(display, text.c_str(), static_cast<int>(text.size()), 100, 50, skipBlanks);
    EXPECT_EQ(glyphTextAt(display, 100, 50, 5), skipBlanks ? "1?2?3" : "1?2 3");
    // The cells left alone keep the screen's colour.
    EXPECT_EQ(getPixel(display.surface, 108, 50), 4);
    EXPECT_EQ(getPixel(display.surface, 115, 57), 4);
    // The space is the fourth cell, at 100 + 3 * 8 = 124: skipped it keeps 4, drawn it turns 15.
    EXPECT_EQ(getPixel(display.surface, 124, 53), skipBlanks ? 4 : 15);
    // Columns 99 and 140 lie just outside the five cells, which cover 100 to 139.
    EXPECT_EQ(getPixel(display.surface, 99, 50), 4);
    EXPECT_EQ(getPixel(display.surface, 140, 50), 4);
  }
}

TEST_F(FontFixture, ReadoutReplacesExactlyItsNineCells) {
  GraphicsSurface& s = display.surface;
  setColor(s, 4);
  drawRectangle(s, ShapeMode::Fill, 0, 0, 639, 479);
  drawReadout(display, 1234.5, 465, 43);
  EXPECT_EQ(glyphTextAt(display, 465, 43, 9), " 1.23E+03");
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Nine cells of 8 pixels cover 72 columns, 465 to 536, and 8 rows, 43 to 50.
      const bool cell = x >= 465 && x <= 536 && y >= 43 && y <= 50;
      const int c = getPixel(s, x, y);
      if (cell) {
        ASSERT_TRUE(c == 0 || c == 15) << x << "," << y;
      } else {
        ASSERT_EQ(c, 4) << x << "," << y;
      }
    }
  }
}

TEST_F(FontFixture, PositiveValueBlanksTheSignCellOfAnEarlierNegativeOne) {
  drawReadout(display, -0.00625, 185, 103);
  EXPECT_EQ(glyphTextAt(display, 185, 103, 9), "-6.25E-03");
  // Drawn over the same cells: if the blank sign were skipped, the old minus would remain and this
  // would read as -3.00E-11.
  drawReadout(display, 3.0e-11, 185, 103);
  EXPECT_EQ(glyphTextAt(display, 185, 103, 9), " 3.00E-11");
}

TEST_F(FontFixture, NothingIsDrawnWhenDrawingIsOff) {
  display.drawing = false;
  // A copy, so later drawing on the surface cannot change what it is compared with.
  const std::vector<std::uint8_t> before = display.surface.pixels;
  drawReadout(display, -1234.5, 465, 43);
  drawGlyphText(display, "123", 3, 10, 10, false);
  EXPECT_EQ(display.surface.pixels, before);
}

}  // namespace
}  // namespace quendra
