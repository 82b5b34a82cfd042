/*
 * Checks the letters, labels and container outline put on the screen before a run, and that a run
 * leaves them alone. The letter tests draw on bare surfaces and read the pixels back. The screen
 * tests turn options into parameters and a model, call prepareScreen, and sort each non-white
 * pixel by whether it lies in simulatorAreas. That list repeats the drawing layout by hand, so it
 * must be kept in step when a readout, the plot or the view moves. The last test also runs the
 * simulator on the prepared screen and compares before with after.
 */
#include "request/screen_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/letter_font.h"
#include "display/readouts.h"
#include "request/frontend_options.h"
#include "run/simulation.h"

namespace quendra {
namespace {

// The background: the tests count any pixel of another colour as ink, also on a newly made
// surface.
constexpr int kWhite = 15;

// Both corners belong to the rectangle, so a readout cell from x to x + 71 is 72 pixels wide.
struct Rect {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Where the simulator draws: the readout cells, the plot with its frame, ticks
// and labels (and the strip above it that the theory curve may reach), and the
// bounding box of the molecule view.
std::vector<Rect> simulatorAreas(const RunParameters& p, const PhysicalModel& model) {
  std::vector<Rect> areas;
  for (const auto& position : kReadoutPositions) {
    areas.push_back({position[0], position[1], position[0] + 71, position[1] + 7});
  }
  areas.push_back({36, 111, 336, 141});  // the theory curve above the frame
  areas.push_back({28, 141, 337, 455});  // frame, interior and ticks
  areas.push_back({0, 139, 27, 452});    // count labels
  areas.push_back({0, 456, 639, 463});   // speed labels
  const ViewLayout layout = viewLayoutOf(p, model);
  const double hs = model.halfSize * layout.displayScale;
  const double disc = model.diameter * layout.displayScale / 2 + 2;
  const bool cube = p.container == ContainerCube;
  // A cube seen along its body diagonal shows a hexagon: with half-edge hs it reaches sqrt(2) hs
  // sideways and 4 / sqrt(6) hs up and down, 141 and 163 pixels for hs = 100. A sphere reaches hs
  // both ways. The molecule's radius and two pixels are added, which also covers the fraction cut
  // off by the cast.
  const int halfWidth = static_cast<int>((cube ? std::sqrt(2.0) * hs : hs) + disc);
  const int halfHeight = static_cast<int>((cube ? 4 / std::sqrt(6.0) * hs : hs) + disc);
  areas.push_back({layout.viewCentreX - halfWidth, layout.viewCentreY - halfHeight,
                   layout.viewCentreX + halfWidth, layout.viewCentreY + halfHeight});
  return areas;
}

// ASSERT macros need a function returning void, so a refused option set is only recorded here and
// the caller goes on with the parameters returned.
RunParameters parametersOf(std::vector<std::string> options) {
  const OptionsOutcome outcome = parseFrontEndOptions(options);
  EXPECT_TRUE(outcome.run) << outcome.text;
  const ReadResult read = readRunParameters(outcome.request.words);
  EXPECT_EQ(read.status, ReadStatus::Ok) << read.message;
  return read.parameters;
}

TEST(LetterFont, LabelsOfTheScreenHaveGlyphsThatStayInTheirCells) {
  const std::string used =
      "Quendra a gas of hard spheres: argon helium carbon-dioxide (changed) 0123456789 K nm, "
      "molar mass g/mol cube sphere packing fraction periodic boundaries reflecting walls "
      "collisions on no seed from the clock Maxwell-Boltzmann histogram time average now "
      "molecules per bin speed (m/s) measured theory pressure Pa collision rate 1/s wall-hit "
      "crossing mean avg rms simulated s E+ ABCDEFGHIJKLMNOPQRSTUVWXYZ bcdefghijklmnopqrstuvwxyz "
      "%=*',";
  // Whole surfaces are compared. Each letter is drawn at the same place on a new one, so two
  // characters with the same glyph would collapse into one entry.
  std::set<std::vector<std::uint8_t>> pictures;
  for (char ch : used + kSuperscriptThree + kSuperscriptTwo) {
    ASSERT_TRUE(hasLetterGlyph(ch)) << "no glyph for '" << ch << "'";
    GraphicsSurface s;
    drawLetters(s, std::string(1, ch), 100, 100, 0);
    int ink = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (getPixel(s, x, y) == kWhite) continue;
        ++ink;
        // The last column of the advance must stay blank, or neighbouring letters would touch.
        EXPECT_TRUE(x >= 100 && x < 100 + kLetterAdvance - 1 && y >= 100 && y < 100 + kLetterHeight)
            << "'" << ch << "' paints outside its cell at " << x << "," << y;
      }
    }
    EXPECT_EQ(ink == 0, ch == ' ') << "'" << ch << "'";
    if (ch != ' ' && ink > 0) pictures.insert(s.pixels);
  }
  // Every distinct character has its own picture.
  std::set<char> distinct(used.begin(), used.end());
  distinct.erase(' ');
  // The two superscripts are not in the string, so they are added to the count; the space has no
  // ink and is left out on both sides.
  EXPECT_EQ(pictures.size(), distinct.size() + 2);
}

TEST(LetterFont, ScaleMultipliesEveryPixelAndKeepsTheBackground) {
  GraphicsSurface one;
  GraphicsSurface two;
  drawLetters(one, "Ab3", 10, 10, 1);
  setColor(two, 4);
  drawLetters(two, "Ab3", 10, 10, 1, 2);
  EXPECT_EQ(two.color, 4) << "the current colour is given back";
  int inkOne = 0;
  for (int y = 10; y < 10 + kLetterHeight; ++y) {
    for (int x = 10; x < 10 + 3 * kLetterAdvance; ++x) {
      const int c = getPixel(one, x, y);
      inkOne += c == 1;
      // Each pixel at scale 1 becomes a 2 by 2 square at scale 2: x = 13 maps to 16 and 17. The
      // loop over d visits its four pixels, and background pixels are compared too.
      const int sx = 10 + (x - 10) * 2;
      const int sy = 10 + (y - 10) * 2;
      for (int d = 0; d < 4; ++d) EXPECT_EQ(getPixel(two, sx + d % 2, sy + d / 2), c);
    }
  }
  EXPECT_GT(inkOne, 20);
  EXPECT_EQ(letterTextWidth("Ab3", 2), 36);
}

// The labels sit only where the simulator never draws, and the view is white
// but for the outline.
TEST(ScreenPreparation, LabelsStayOutOfEverythingTheSimulatorDraws) {
  const std::vector<std::vector<std::string>> setups = {
      {},
      {"--gas", "carbon-dioxide", "--diameter", "0.33", "--molecules", "666", "--boundary",
       "periodic", "--collisions", "off", "--seed", "0", "--histogram", "average"},
      {"--container", "sphere", "--molecules-as", "dots", "--temperature", "1000.5"},
  };
  for (const auto& options : setups) {
    SCOPED_TRACE(options.empty() ? "defaults" : options[1]);
    const RunParameters p = parametersOf(options);
    const PhysicalModel model = theoryModelOf(p);
    Display display;
    // The same long name is passed for every setup, whatever its gas, so the label's width is
    // tested each time.
    prepareScreen(display, p, model, "carbon-dioxide (changed)");
    const std::vector<Rect> areas = simulatorAreas(p, model);
    int labelInk = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int c = getPixel(display.surface, x, y);
        if (c == kWhite) continue;
        bool inside = false;
        for (const Rect& area : areas) inside = inside || area.contains(x, y);
        if (inside) {
          // Inside the simulator's areas only the outline may be present already; any other colour
          // there is a label that the run could draw over.
          EXPECT_EQ(c, kOutlineColour) << "label ink at " << x << "," << y;
        } else {
          ++labelInk;
        }
      }
    }
    EXPECT_GT(labelInk, 2000) << "the labels are there";
  }
}

// A whole run on the prepared screen: the simulator leaves every label as it
// was, and the point styles never paint over the outline.
TEST(ScreenPreparation, ARunLeavesTheLabelsAndTheOutlineAsPrepared) {
  for (const char* style : {"dots", "discs"}) {
    SCOPED_TRACE(style);
    const OptionsOutcome options = parseFrontEndOptions(std::vector<std::string>{
        "--molecules", "100", "--molecules-as", style, "--packing-fraction", "0.1"});
    ASSERT_TRUE(options.run);
    const ReadResult read = readRunParameters(options.request.words);
    const PhysicalModel model = theoryModelOf(read.parameters);
    auto state = std::make_unique<RunState>();
    prepareScreen(state->display, read.parameters, model, "argon");
    // This copy must be taken after prepareScreen and before prepareRun, so that anything the
    // run's own preparation wipes or repaints counts as a change.
    const GraphicsSurface prepared = state->display.surface;
    HostServices host;
    host.pollKey = [] { return 0; };
    ASSERT_EQ(prepareRun(*state, read.parameters, host), "");
    for (int cycle = 0; cycle < 400; ++cycle) runCycle(*state, host);
    const GraphicsSurface& after = state->display.surface;
    const std::vector<Rect> areas = simulatorAreas(read.parameters, model);
    const MoleculeView& view = state->display.view;
    const int radius = read.parameters.moleculeStyle == MoleculesAsDiscs ? view.discRadius : 0;
    // Tests against the positions after the last cycle, with molecules numbered from 1 and one
    // pixel of slack around the disc.
    auto underAMolecule = [&](int x, int y) {
      for (int i = 1; i <= read.parameters.moleculeCount; ++i) {
        const int dx = x - view.screenX[i];
        const int dy = y - view.screenY[i];
        if (dx * dx + dy * dy <= (radius + 1) * (radius + 1)) return true;
      }
      return false;
    };
    int outline = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int before = getPixel(prepared, x, y);
        bool inside = false;
        for (const Rect& area : areas) inside = inside || area.contains(x, y);
        if (!inside) {
          EXPECT_EQ(getPixel(after, x, y), before) << "label changed at " << x << "," << y;
        } else if (before == kOutlineColour && x >= 345) {
          // The plot areas end at x = 337, so this limit keeps their pixels out of the outline
          // count.
          ++outline;
          if (getPixel(after, x, y) != kOutlineColour) {
            // A disc may hide the outline only where it stands now; a gap elsewhere means the
            // outline was not restored when a disc moved on. Dots have radius 0 here, so for them
            // any lost outline pixel fails.
            EXPECT_TRUE(radius > 0 && underAMolecule(x, y)) << "outline lost at " << x << "," << y;
          }
        }
      }
    }
    // Without this count the loop would also pass on a screen with no outline.
    EXPECT_GT(outline, 1000);
  }
}

}  // namespace
}  // namespace quendra
