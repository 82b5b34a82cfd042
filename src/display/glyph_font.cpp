/*
 * Turns characters into 8 by 8 images and draws text and numbers with them. A character's position
 * in the set, counted from 1, is also its index in the font, and 0 means it has no glyph.
 * makeGlyphFont must have filled the font before any text is drawn; with drawing off, the text
 * functions return without touching the surface.
 */
#include <cstring>

#include "display/display.h"
#include "model/number_text.h"

namespace quendra {

namespace {

// The order must match the rows of kGlyphRows, and the blank must stay last because drawGlyphText
// recognises it by kGlyphCount. The font's array has 16 places with 0 unused, so another character
// needs a larger array too.
constexpr char kGlyphCharacters[] = "1234567890.E+- ";
constexpr int kGlyphCount = 15;
constexpr int kCell = 8;

// The strokes of each glyph, row by row from the top: '#' black, '.' white.
constexpr const char* kGlyphRows[kGlyphCount][kCell] = {
    {"........", "....#...", "..###...", "....#...", "....#...", "....#...", "....#...",
     "..#####."},  // 1
    {"........", "...###..", "..#...#.", "......#.", ".....#..", "....#...", "...#....",
     "..#####."},  // 2
    {"........", "...###..", "..#...#.", "......#.", "....##..", "......#.", "..#...#.",
     "...###.."},  // 3
    {"........", ".....#..", "....##..", "...#.#..", "..#..#..", "..#####.", ".....#..",
     "....###."},  // 4
    {"........", "..#####.", "..#.....", "..#.....", "..####..", "......#.", "..#...#.",
     "...###.."},  // 5
    {"........", "....##..", "...#....", "..#.....", "..####..", "..#...#.", "..#...#.",
     "...###.."},  // 6
    {"........", "..#####.", "..#...#.", ".....#..", "....#...", "....#...", "...#....",
     "...#...."},  // 7
    {"........", "...###..", "..#...#.", "..#...#.", "...###..", "..#...#.", "..#...#.",
     "...###.."},  // 8
    {"........", "...###..", "..#...#.", "..#...#.", "...####.", "......#.", ".....#..",
     "...##..."},  // 9
    {"........", "...###..", "..#...#.", "..#...#.", "..#...#.", "..#...#.", "..#...#.",
     "...###.."},  // 0
    {"........", "........", "........", "........", "........", "........", "........",
     "....#..."},  // .
    {"........", ".#######", "..#....#", "..#.....", "..####..", "..#.....", "..#....#",
     ".#######"},  // E
    {"........", "........", "....#...", "....#...", "..#####.", "....#...", "....#...",
     "........"},  // +
    {"........", "........", "........", "........", "..#####.", "........", "........",
     "........"},  // -
    {"........", "........", "........", "........", "........", "........", "........",
     "........"},  // blank
};

}  // namespace

void makeGlyphFont(GlyphFont& font) {
  for (int k = 1; k <= kGlyphCount; ++k) {
    SurfaceImage& glyph = font.glyphs[k];
    glyph.width = kCell;
    glyph.height = kCell;
    // Every pixel starts white, so only the strokes need setting; the white is painted along with
    // them.
    glyph.pixels.assign(kCell * kCell, 15);
    for (int row = 0; row < kCell; ++row) {
      for (int column = 0; column < kCell; ++column) {
        if (kGlyphRows[k - 1][row][column] == '#') glyph.pixels[row * kCell + column] = 0;
      }
    }
  }
}

int glyphIndex(char ch) {
  // The terminating zero of the set is no glyph.
  if (ch == '\0') return 0;
  // '1' gives 1, '0' gives 10 and the blank 15.
  const char* found = std::strchr(kGlyphCharacters, ch);
  return found == nullptr ? 0 : static_cast<int>(found - kGlyphCharacters) + 1;
}

void drawGlyphText(Display& display, const char* text, int length, int left, int top,
                   bool skipBlanks) {
  if (!display.drawing) return;
  for (int i = 0; i < length; ++i) {
    const int k = glyphIndex(text[i]);
    // A skipped character still uses up its cell, so later ones keep their columns: with left at
    // 100, the character at i = 3 starts at 124 whatever came before. Skipped blanks leave the
    // picture beneath visible, while drawn ones paint it white.
    if (k == 0 || (k == kGlyphCount && skipBlanks)) continue;
    putImage(display.surface, left + kCell * i, top, display.font.glyphs[k], PutAction::replace);
  }
}

void drawReadout(Display& display, double value, int left, int top) {
  if (!display.drawing) return;
  // Exactly nine characters with no room for a terminator, hence the explicit length below. Blanks
  // are drawn, so a new value covers all 72 pixels of the old one.
  char field[9];
  formatNumber(value, PE9_2, field);
  drawGlyphText(display, field, 9, left, top, false);
}

}  // namespace quendra
