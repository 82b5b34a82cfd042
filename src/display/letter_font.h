// The letters for the static labels of the screen: 5 x 7 pixel glyphs
// (lowercase descenders take an eighth row) on a 6 x 9 advance. They live in
// one font with the simulator's digits (glyph_font.cpp), which draw only the
// readouts' numbers; everything with words is drawn with these.
#pragma once

#include <string_view>

#include "display/graphics_surface.h"

namespace quendra {

inline constexpr int kLetterAdvance = 6;  // pixels from one character to the next
inline constexpr int kLetterHeight = 8;   // rows a character may paint
// Superscripts, as characters of a label.
inline constexpr char kSuperscriptTwo = '\x02';
inline constexpr char kSuperscriptThree = '\x03';

// True when the font has a glyph for ch (blank included).
bool hasLetterGlyph(char ch);

// Width in pixels of text at this scale; the last column is the gap after
// the last character, which is never painted.
int letterTextWidth(std::string_view text, int scale = 1);

// Paints the strokes of text in `colour`, the top-left of the first cell at
// (left, top); the background stays as it was. Each glyph pixel becomes a
// scale x scale square.
void drawLetters(GraphicsSurface& surface, std::string_view text, int left, int top, int colour,
                 int scale = 1);

}  // namespace quendra
