// The operations run while the gas runs must not allocate; a counting global
// operator new shows any allocation made between two readings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "display/display.h"
#include "display/display_test_support.h"

namespace {
long allocationCount = 0;
}  // namespace

// Replaces the global operator new for the whole test program, so allocations inside library
// containers count too. A request for 0 bytes asks malloc for 1, because malloc(0) may return
// null, which would be taken here for exhausted memory and throw.
void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it back
// with free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quendra {
namespace {


TEST(RunningGas, RedrawRefreshAndReadoutsAllocateNothing) {
  for (const std::int16_t style : {MoleculesAsDots, MoleculesAsTraces, MoleculesAsDiscs}) {
    RunParameters parameters = defaultRunParameters();
    parameters.moleculeStyle = style;
    const PhysicalModel model = makePhysicalModel(parameters);
    MoleculeSet molecules;
    for (int i = 1; i <= parameters.moleculeCount; ++i) {
      // The factor i % 7 - 3 runs from -3 to 3, so x stays within three quarters of halfSize:
      // molecule 1 gets -halfSize / 2.
      molecules.x[i] = model.halfSize * (i % 7 - 3) / 4;
      molecules.vy[i] = 300.0 * i;
      molecules.speedSquared[i] = molecules.vy[i] * molecules.vy[i];
    }
    Display display;
    makeGlyphFont(display.font);
    display.layout = viewLayoutOf(parameters, model);
    if (style == MoleculesAsDiscs) makeDiscSprites(display, parameters, model);
    drawMolecules(display, parameters, molecules);
    setUpDisplay(display, parameters, model);

    // Read only once the font, the sprites and the first drawing are done, since setting those up
    // may allocate.
    const long before = allocationCount;
    moveAllMolecules(molecules, parameters.moleculeCount, 1e-12);
    redrawMolecules(display, parameters, molecules);
    binSpeeds(display, parameters, molecules);
    restorePlot(display);
    drawHistogram(display, display.histogram.binCount);
    drawHistogram(display, display.histogram.binAverage);
    drawReadout(display, -1234.5, 465, 43);
    drawReadout(display, 6.02e23, 185, 103);
    EXPECT_EQ(allocationCount, before) << "style " << style;
  }
}

}  // namespace
}  // namespace quendra
