// What the display tests share: reading glyph text back off the surface.
#pragma once

#include <string>

#include "display/display.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra::testing {

// The temperature that gives the gas of `parameters` the most probable speed vp.
inline double temperatureFor(double vp, const RunParameters& parameters) {
  PhysicalModel model;
  setConstants(model);
  convertUnits(parameters, model);
  return vp * vp * model.moleculeMass / (2 * model.boltzmann);
}

// The character whose glyph covers the 8 x 8 cell at (left, top), '?' for none.
inline char glyphAt(const Display& display, int left, int top) {
  static constexpr char kCharacters[] = "1234567890.E+- ";
  for (int k = 1; k <= 15; ++k) {
    const SurfaceImage& glyph = display.font.glyphs[k];
    bool same = true;
    for (int row = 0; row < 8 && same; ++row) {
      for (int column = 0; column < 8 && same; ++column) {
        same =
            getPixel(display.surface, left + column, top + row) == glyph.pixels[row * 8 + column];
      }
    }
    if (same) return kCharacters[k - 1];
  }
  return '?';
}

inline std::string glyphTextAt(const Display& display, int left, int top, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyphAt(display, left + 8 * i, top);
  return text;
}

// Text of `count` cells centred on column x.
inline std::string centredTextAt(const Display& display, int x, int top, int count) {
  return glyphTextAt(display, x - 4 * count, top, count);
}

}  // namespace quendra::testing
