// The display: histogram plot with its axes, molecule view, speed histogram and
// numeric readouts, all drawn on one GraphicsSurface.
#pragma once

#include <array>
#include <cstdint>

#include "display/graphics_surface.h"
#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra {

// The nearest integer, halves away from zero, as std::round gives it, without a
// library call on the path run after every event. Exact for the screen range:
// v minus its truncation has no rounding error.
inline int nearestPixel(double v) {
  const int t = static_cast<int>(v);
  const double fraction = v - t;
  // Comparisons as values, not branches: the halves fall at random.
  return t + static_cast<int>(fraction >= 0.5) - static_cast<int>(fraction <= -0.5);
}

struct ScreenPoint {
  int x;
  int y;
};

// Where the molecule view and the histogram plot sit on the screen, and the
// view's scale: set once the container's size is known.
struct ViewLayout {
  double isoFactorX = 0;
  double isoFactorY = 0;
  std::int16_t viewCentreX = 0;
  std::int16_t viewCentreY = 0;
  double displayScale = 0;  // pixels per metre
  std::int16_t histogramOriginX = 0;
  std::int16_t histogramOriginY = 0;
};

// The layout of a run: the whole container, and with discs their radius too,
// fills the molecule view.
ViewLayout viewLayoutOf(const RunParameters& parameters, const PhysicalModel& model);

// The molecule view's orthographic projection from (1, 1, 1) of a point of the
// container (m): z up the screen, x to the lower left, y to the lower right.
inline ScreenPoint projectToView(const ViewLayout& layout, double x, double y, double z) {
  const double s = layout.displayScale;
  const int sx = nearestPixel(((-x) + y) * s * layout.isoFactorX) + layout.viewCentreX;
  const int sy = layout.viewCentreY - nearestPixel((((-x) + 2 * z) - y) * s * layout.isoFactorY);
  return {sx, sy};
}

struct GlyphFont {
  std::array<SurfaceImage, 16> glyphs;  // glyph k at index k (1..15)
};

struct HistogramAxes {
  double mostProbableSpeed = 0;     // m/s
  double speedFullScale = 0;        // R, m/s
  double countFullScale = 0;        // Y, molecules per bin
  double curveCoefficient = 0;      // K1 of the theory curve
  int speedSpacing[3] = {0, 0, 0};  // small, medium, label
  int countSpacing[3] = {0, 0, 0};
  SurfaceImage savedPlot;
};

// Arrays indexed 1..40 (index 0 unused).
struct SpeedHistogram {
  std::array<double, 41> edgeSpeed{};
  std::array<double, 41> binCount{};
  std::array<double, 41> binAverage{};
  std::array<std::int16_t, 302> curveHeight{};  // 1..301
};

struct MoleculeView {
  std::array<std::int16_t, kMoleculeCapacity + 1> screenX{};
  std::array<std::int16_t, kMoleculeCapacity + 1> screenY{};
  std::int16_t discRadius = 0;
  SurfaceImage discSprite;
  SurfaceImage eraseSprite;
};

struct Display {
  GraphicsSurface surface;
  ViewLayout layout;
  GlyphFont font;
  HistogramAxes axes;
  SpeedHistogram histogram;
  MoleculeView view;
  // When false nothing is drawn on the surface; every number (axes, curve, bins,
  // averages) is still computed, so the run's results do not change.
  bool drawing = true;
};

// Fills the fifteen glyph images; called once when a Display is made.
void makeGlyphFont(GlyphFont& font);
int glyphIndex(char ch);  // 1..15, 0 when not in the set
void drawGlyphText(Display& display, const char* text, int length, int left, int top,
                   bool skipBlanks);
void drawReadout(Display& display, double value, int left, int top);

void makeDiscSprites(Display& display, const RunParameters& parameters, const PhysicalModel& model);
void drawMolecules(Display& display, const RunParameters& parameters,
                   const MoleculeSet& molecules);
void redrawMolecules(Display& display, const RunParameters& parameters,
                     const MoleculeSet& molecules);

// Axis scales, theory curve, frame, ticks, labels, saved plot, outline set-up.
void setUpDisplay(Display& display, const RunParameters& parameters, const PhysicalModel& model);
void restorePlot(Display& display);
void binSpeeds(Display& display, const RunParameters& parameters, const MoleculeSet& molecules);
void drawHistogram(Display& display, const std::array<double, 41>& values);

}  // namespace quendra
