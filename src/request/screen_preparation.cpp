/*
 * Draws the parts of the screen that stay still during a run, and derives the theory figures they
 * can show. prepareScreen sets the layout and the font first, paints the page white and then lets
 * each helper draw its own region over it. The helpers place their lines through text,
 * textRightAligned and textCentred, which all end in drawLetters. theoryModelOf builds a model
 * from the parameters alone, with no gas placed.
 */
#include "request/screen_preparation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "display/container_outline.h"
#include "display/letter_font.h"
#include "display/readouts.h"
#include "model/theory.h"
#include "model/box_prediction.h"
#include "model/walled_box.h"

namespace quendra {

namespace {

constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kWhite = 15;

// The readout column: names end left of the cells, units and theory values
// follow them on the right.
constexpr int kNameRight = 460;
constexpr int kUnitLeft = 542;
constexpr int kTheoryLeft = 568;
// Centres both headings over their columns and sets the unit of the simulated time to the right of
// its cell.
constexpr int kReadoutWidth = 72;

// Digit cells keep their first row white, so letters sit one row lower to
// share the digits' top line.
constexpr int kLetterDrop = 1;

void text(GraphicsSurface& s, std::string_view line, int left, int top, int colour = kBlack) {
  drawLetters(s, line, left, top, colour);
}

void textRightAligned(GraphicsSurface& s, std::string_view line, int right, int top) {
  // `right` is the last column the text covers, hence the 1: a text 30 wide ending at 460 starts
  // at 431.
  drawLetters(s, line, right - letterTextWidth(line) + 1, top, kBlack);
}

void textCentred(GraphicsSurface& s, std::string_view line, int left, int width, int top) {
  // An odd remainder puts the extra pixel on the left: 41 in a width of 72 leaves 16 before and 15
  // after.
  drawLetters(s, line, left + (width - letterTextWidth(line) + 1) / 2, top, kBlack);
}

std::string number(const char* format, double value) {
  char buffer[48];
  // The format must take exactly one double; a result longer than 47 characters is cut.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string plainNumber(double value) {
  // Trailing zeros go, so 300 prints as "300", while a million turns into "1e+06".
  return number("%.6g", value);
}

// The six readouts: what each is called, its unit, and the kinetic-theory value beside it.
void drawReadoutLabels(Display& display, const RunParameters& p, const PhysicalModel& model) {
  GraphicsSurface& s = display.surface;
  const bool periodic = p.boundary == BoundaryPeriodic;
  struct Row {
    std::string_view name;
    std::string_view unit;
    double theory;
  };
  // Row k stands beside the cell at kReadoutPositions[k], so the two orders must change together.
  // The mean speed is called an average only with collisions on, because runCycle returns before
  // updateAverages when they are off.
  const Row rows[5] = {
      {"pressure", "Pa", model.idealPressure},
      {"collision rate", "1/s", model.pairCollisionRate},
      {periodic ? "crossing rate" : "wall-hit rate", "1/s", model.wallCollisionRate},
      {p.pairCollisions == PairCollisionsOn ? "mean speed (avg)" : "mean speed", "m/s",
       model.meanSpeed},
      {"rms speed", "m/s", model.rmsSpeed},
  };
  const int firstTop = kReadoutPositions[0][1];
  textCentred(s, "measured", kReadoutPositions[0][0], kReadoutWidth, firstTop - 12);
  textCentred(s, "theory", kTheoryLeft, kReadoutWidth, firstTop - 12);
  for (int k = 0; k < 5; ++k) {
    const int top = kReadoutPositions[k][1];
    textRightAligned(s, rows[k].name, kNameRight, top + kLetterDrop);
    text(s, rows[k].unit, kUnitLeft, top + kLetterDrop);
    drawReadout(display, rows[k].theory, kTheoryLeft, top);
  }
  // The sixth readout has no theory value, and its name and unit are set from its own cell instead
  // of the shared columns.
  const int timeLeft = kReadoutPositions[5][0];
  const int timeTop = kReadoutPositions[5][1];
  textRightAligned(s, "simulated time", timeLeft - 5, timeTop + kLetterDrop);
  text(s, "s", timeLeft + kReadoutWidth + 6, timeTop + kLetterDrop);
}

// Hard-sphere predictions under the readouts, where they differ from the
// ideal gas: the molecules' own volume raises the pressure and the collision rate.
// Between walls they are those of this box: the walls cut the collision shell
// (docs/walled-box.md).
void drawHardSphereLine(GraphicsSurface& s, const RunParameters& p, const PhysicalModel& model) {
  // Molecules that pass through each other take no room from one another, so the ideal figures
  // already hold.
  if (p.pairCollisions != PairCollisionsOn) return;
  const double eta = packingFractionOf(model);
  const bool sphere = p.container == ContainerSphere;
  // The size is in molecule diameters: halfSize itself for a sphere, twice that for a cube. A
  // halfSize of 5 diameters gives 5 and 10.
  const WalledBox box{sphere ? WalledShape::Sphere : WalledShape::Cube,
                      (sphere ? 1.0 : 2.0) * model.halfSize / model.diameter,
                      double(p.moleculeCount)};
  const BoxPrediction prediction =
      hardSpheresInThisBox(p.boundary == BoundaryReflecting, box, eta);
  // Each figure is the ideal one times its correction: 2.00E+05 Pa with a z of 1.1 prints as
  // 2.20E+05. The collision rate takes two factors, the contact value at this packing and the
  // box's own.
  const std::string line =
      "hard spheres: " + number("%.2E", model.idealPressure * prediction.z) + " Pa, " +
      number("%.2E", model.pairCollisionRate * contactValue(eta) * prediction.collisionFactor) +
      " 1/s";
  text(s, line, 345, 117);
}

void drawDescription(GraphicsSurface& s, const RunParameters& p, const PhysicalModel& model,
                     const std::string& gasName) {
  drawLetters(s, "Quendra", 8, 6, kBlack, 2);
  text(s, "a gas of hard spheres", 100, 13);
  const double eta = packingFractionOf(model);
  const std::string container = p.container == ContainerSphere ? "sphere" : "cube";
  text(s,
       gasName + ": " + std::to_string(p.moleculeCount) + " molecules at " +
           plainNumber(p.temperature) + " K",
       8, 30);
  // The parameter holds the molar mass in tenths of g/mol, so 289.7 is shown as 28.97.
  text(s,
       "diameter " + plainNumber(p.diameter) + " nm, molar mass " + plainNumber(p.molarMass / 10) +
           " g/mol",
       8, 42);
  text(s,
       container + " of " + number("%.4g", p.volume) + " nm" + kSuperscriptThree +
           ", packing fraction " + number("%.3f", eta),
       8, 54);
  std::string rules = p.boundary == BoundaryPeriodic ? "periodic boundaries" : "reflecting walls";
  rules += p.pairCollisions == PairCollisionsOn ? ", collisions on" : ", no collisions";
  // The parameter stays 0 when the clock gives the seed, so the number itself cannot be shown
  // here.
  rules += p.seed == 0 ? ", seed from the clock" : ", seed " + std::to_string(p.seed);
  text(s, rules, 8, 66);

  // Legend of the plot.
  setColor(s, 12);
  moveTo(s, 8, 82);
  lineTo(s, 23, 82);
  text(s, "Maxwell-Boltzmann", 28, 79);
  setColor(s, kBlue);
  moveTo(s, 140, 82);
  lineTo(s, 155, 82);
  // Any style other than HistogramAverage gets the label for the current histogram.
  text(s, p.histogramStyle == HistogramAverage ? "histogram, time average" : "histogram, now", 160,
       79);
}

void drawAxisTitles(GraphicsSurface& s, const ViewLayout& layout) {
  const int x0 = layout.histogramOriginX;
  const int y0 = layout.histogramOriginY;
  // Above the count labels and left of everything the theory curve may reach.
  text(s, "molecules per bin", 4, 94);
  // Under the speed labels, centred on the axis.
  textCentred(s, "speed (m/s)", x0 + 1, 301, y0 + 25);
}

}  // namespace

// Stepping is derived from a default MoleculeSet, so the result serves for theory and layout, not
// for runCycle, which divides by the largest velocity component. prepareRun derives its own
// stepping from the placed molecules.
PhysicalModel theoryModelOf(const RunParameters& parameters) {
  PhysicalModel model = makePhysicalModel(parameters);
  const MoleculeSet resting{};
  deriveStepping(parameters, resting, model);
  return model;
}

void prepareScreen(Display& display, const RunParameters& parameters, const PhysicalModel& model,
                   const std::string& gasName) {
  GraphicsSurface& s = display.surface;
  // Must come before the outline and the axis titles, which take their positions from the layout.
  display.layout = viewLayoutOf(parameters, model);
  // Pixels in glyph 1 mark a font already made; resetRunState applies the same test and so keeps
  // this one.
  if (display.font.glyphs[1].pixels.empty()) makeGlyphFont(display.font);
  setColor(s, kWhite);
  // Covers the whole surface, so everything else has to be drawn after it.
  drawRectangle(s, ShapeMode::Fill, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
  drawContainerOutline(s, parameters, model, display.layout);
  drawReadoutLabels(display, parameters, model);
  drawHardSphereLine(s, parameters, model);
  drawDescription(s, parameters, model, gasName);
  drawAxisTitles(s, display.layout);
  // The legend leaves blue as the current colour; later drawing starts from black.
  setColor(s, kBlack);
}

}  // namespace quendra
