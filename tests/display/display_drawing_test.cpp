/*
 * Takes one gas through the whole display sequence twice, with drawing on and with it off, and
 * checks that the hidden run leaves its surface untouched yet ends with the same numbers.
 * runDisplay moves the molecules but receives them by value, so both runs start from the same
 * state. The comparison is repeated for each molecule style in the test's list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "display/display.h"
#include "display/display_test_support.h"
#include "model/random_generator.h"

namespace quendra {
namespace {

// Compares bit patterns, not values: 0.0 and -0.0 differ here, while two NaNs with the same bits
// are equal. T must hold no pointers to separately owned data, as their addresses would be
// compared.
template <typename T>
bool sameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A gas spread through the cube with random velocities near the rms speed.
void fillGas(const RunParameters& parameters, const PhysicalModel& model, MoleculeSet& m) {
  RandomGenerator random;
  // The fixed seed gives the same gas on every run of the test.
  seedRandom(random, 7);
  const double h = model.halfSize * 0.9;
  const auto uniform = [&] { return static_cast<double>(randomUniform(random)) * 2 - 1; };
  // Molecules are numbered from 1, so slot 0 is not filled.
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    m.x[i] = uniform() * h;
    m.y[i] = uniform() * h;
    m.z[i] = uniform() * h;
    // With draws even over -1 to 1, a component has a mean square of a third of rmsSpeed squared,
    // and the three together give the rms speed.
    m.vx[i] = uniform() * model.rmsSpeed;
    m.vy[i] = uniform() * model.rmsSpeed;
    m.vz[i] = uniform() * model.rmsSpeed;
    m.speedSquared[i] = m.vx[i] * m.vx[i] + m.vy[i] * m.vy[i] + m.vz[i] * m.vz[i];
  }
}

// The whole display sequence of a run: set-up, first drawing, one refresh.
void runDisplay(Display& display, const RunParameters& parameters, const PhysicalModel& model,
                MoleculeSet molecules) {
  // The font, the layout and, for discs, the sprites are made before the first drawing call that
  // may need them.
  makeGlyphFont(display.font);
  display.layout = viewLayoutOf(parameters, model);
  if (parameters.moleculeStyle == MoleculesAsDiscs) makeDiscSprites(display, parameters, model);
  drawMolecules(display, parameters, molecules);
  setUpDisplay(display, parameters, model);
  binSpeeds(display, parameters, molecules);
  drawHistogram(display, display.histogram.binCount);
  // In this time a molecule at the rms speed covers 5% of the half size. No velocity component
  // exceeds that speed, so one starting at 0.9 of the half size reaches at most 0.95 and stays
  // inside the cube.
  moveAllMolecules(molecules, parameters.moleculeCount, model.halfSize * 0.05 / model.rmsSpeed);
  // Puts a stored speed of exactly zero into the second round; the velocity components are left as
  // they are.
  molecules.speedSquared[3] = 0;
  redrawMolecules(display, parameters, molecules);
  binSpeeds(display, parameters, molecules);
  restorePlot(display);
  drawHistogram(display, display.histogram.binCount);
  drawHistogram(display, display.histogram.binAverage);
  drawReadout(display, 101325.0, 465, 43);
}

TEST(DisplayDrawing, OffDrawsNothingAndComputesTheSameNumbers) {
  for (const std::int16_t style : {MoleculesAsDots, MoleculesAsTraces, MoleculesAsDiscs}) {
    RunParameters parameters = defaultRunParameters();
    parameters.moleculeCount = 300;
    parameters.moleculeStyle = style;
    const PhysicalModel model = makePhysicalModel(parameters);
    MoleculeSet molecules;
    fillGas(parameters, model, molecules);

    Display drawn;
    Display hidden;
    hidden.drawing = false;
    runDisplay(drawn, parameters, model, molecules);
    runDisplay(hidden, parameters, model, molecules);

    // Without this check the test would pass even if neither run drew anything.
    EXPECT_NE(drawn.surface.pixels, GraphicsSurface{}.pixels);
    EXPECT_EQ(hidden.surface.pixels, GraphicsSurface{}.pixels) << style;
    EXPECT_EQ(hidden.surface.color, GraphicsSurface{}.color);

    const HistogramAxes& a = drawn.axes;
    const HistogramAxes& b = hidden.axes;
    EXPECT_TRUE(sameBytes(a.mostProbableSpeed, b.mostProbableSpeed));
    EXPECT_TRUE(sameBytes(a.speedFullScale, b.speedFullScale));
    EXPECT_TRUE(sameBytes(a.countFullScale, b.countFullScale));
    EXPECT_TRUE(sameBytes(a.curveCoefficient, b.curveCoefficient));
    EXPECT_TRUE(sameBytes(a.speedSpacing, b.speedSpacing));
    EXPECT_TRUE(sameBytes(a.countSpacing, b.countSpacing));
    EXPECT_TRUE(sameBytes(drawn.histogram, hidden.histogram)) << style;
    EXPECT_TRUE(sameBytes(drawn.view.screenX, hidden.view.screenX)) << style;
    EXPECT_TRUE(sameBytes(drawn.view.screenY, hidden.view.screenY)) << style;
    EXPECT_EQ(drawn.view.discRadius, hidden.view.discRadius);
  }
}

}  // namespace
}  // namespace quendra
