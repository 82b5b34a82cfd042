/*
 * Checks the isometric view of the molecules: how the scale is chosen, how positions become
 * pixels, and how dots, traces and discs are drawn and then moved. Drawing records each molecule's
 * screen position, and a redraw uses that record to take the molecule off its old place before
 * showing it at the new one, so a draw must come first. Molecule arrays are indexed from 1 and
 * hold metres. The centre of the box projects to pixel (489, 293), columns follow y - x, and rows
 * rise with 2z - x - y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/display.h"
#include "display/display_test_support.h"

namespace quendra {
namespace {


struct ViewFixture : ::testing::Test {
  void make(std::int16_t style, std::int16_t container = ContainerCube) {
    parameters = defaultRunParameters();
    parameters.moleculeStyle = style;
    parameters.container = container;
    model = makePhysicalModel(parameters);
    display.layout = viewLayoutOf(parameters, model);
  }
  // Discs of this diameter (nm) with their sprites made.
  void makeDiscs(double diameterNm) {
    // The first call sets the defaults and the style. The model and layout are then made again
    // because the disc scale depends on the diameter, and the sprites come last, once the new
    // layout is in place.
    make(MoleculesAsDiscs);
    parameters.diameter = diameterNm;
    model = makePhysicalModel(parameters);
    display.layout = viewLayoutOf(parameters, model);
    makeDiscSprites(display, parameters, model);
  }
  void place(int i, double x, double y, double z) {
    molecules.x[i] = x;
    molecules.y[i] = y;
    molecules.z[i] = z;
  }
  int pixel(int x, int y) const { return getPixel(display.surface, x, y); }

  RunParameters parameters;
  PhysicalModel model;
  MoleculeSet molecules;
  Display display;
};

TEST(ViewLayout, ScaleFitsTheViewAndShrinksForDiscs) {
  for (const std::int16_t container : {ContainerCube, ContainerSphere}) {
    RunParameters p = defaultRunParameters();
    p.container = container;
    const PhysicalModel model = makePhysicalModel(p);
    auto scaleOf = [&](std::int16_t style) {
      p.moleculeStyle = style;
      return viewLayoutOf(p, model).displayScale;
    };
    const double dots = scaleOf(MoleculesAsDots);
    const double h = model.halfSize;
    // A cube's corners reach 162 pixels above and below the centre of the view
    // (vertical isometric extent 4h/sqrt(6)); a sphere's outline is 140 pixels.
    const double extent = container == ContainerCube ? dots * 4 * h / std::sqrt(6.0) : dots * h;
    EXPECT_NEAR(extent, container == ContainerCube ? 162.0 : 140.0, 1e-9);
    EXPECT_EQ(scaleOf(MoleculesAsTraces), dots);
    // With discs, the half size plus one molecular radius takes the room that the half size alone
    // takes with dots, so a disc whose centre touches a wall still stays within the same outline.
    const double discRatio = h / (h + model.diameter / 2);
    EXPECT_NEAR(scaleOf(MoleculesAsDiscs) / dots, discRatio, 1e-14 * discRatio) << "disc scale";
  }
}

TEST_F(ViewFixture, CubeCornersProjectOntoTheViewAtTheDotScale) {
  make(MoleculesAsDots);
  const double h = model.halfSize;
  struct Corner {
    int x, y, z;  // signs
    int sx, sy;
  };
  // The view looks along the diagonal of the cube, so the corners (1, 1, 1) and (-1, -1, -1) share
  // the centre pixel. For (-1, 1, 1), y - x is 2 and 2z - x - y is 2, half the largest rise of 4,
  // so it stands 140 pixels right and 81 up, at (629, 212).
  const std::vector<Corner> corners = {
      {1, 1, 1, 489, 293},  {-1, -1, -1, 489, 293}, {-1, -1, 1, 489, 131}, {1, 1, -1, 489, 455},
      {-1, 1, 1, 629, 212}, {-1, 1, -1, 629, 374},  {1, -1, 1, 349, 212},  {1, -1, -1, 349, 374},
  };
  parameters.moleculeCount = static_cast<std::int16_t>(corners.size());
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    const Corner& c = corners[i - 1];
    place(i, c.x * h, c.y * h, c.z * h);
  }
  drawMolecules(display, parameters, molecules);
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    EXPECT_EQ(display.view.screenX[i], corners[i - 1].sx) << "corner " << i;
    EXPECT_EQ(display.view.screenY[i], corners[i - 1].sy) << "corner " << i;
    EXPECT_EQ(pixel(corners[i - 1].sx, corners[i - 1].sy), 1) << "corner " << i;
  }
}

TEST_F(ViewFixture, SphereOutlineHasRadius140) {
  make(MoleculesAsDots, ContainerSphere);
  const double h = model.halfSize;
  const double a = h / std::sqrt(2.0);
  const double b = h / std::sqrt(6.0);
  parameters.moleculeCount = 4;
  // All four points lie on the sphere: a * sqrt(2) and b * sqrt(6) both equal h. They are its
  // extreme points as seen on the screen.
  place(1, -a, a, 0);       // to the right
  place(2, a, -a, 0);       // to the left
  place(3, -b, -b, 2 * b);  // straight up
  place(4, b, b, -2 * b);   // straight down
  drawMolecules(display, parameters, molecules);
  const int expected[4][2] = {{629, 293}, {349, 293}, {489, 153}, {489, 433}};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(display.view.screenX[i], expected[i - 1][0]) << i;
    EXPECT_EQ(display.view.screenY[i], expected[i - 1][1]) << i;
  }
}

TEST_F(ViewFixture, ProjectionRoundsHalvesAwayFromZero) {
  make(MoleculesAsDots);
  display.layout.displayScale = 1;  // one pixel per metre and no isometric factors
  display.layout.isoFactorX = 1;
  display.layout.isoFactorY = 1;
  struct Case {
    double value;
    int rounded;
  };
  // The offset is rounded before the centre is added: -0.5 must give column 488, while rounding
  // 488.5 would give 489. The value just below 0.5 catches rounding by adding 0.5 and taking the
  // floor, because that sum already rounds up to 1.
  const std::vector<Case> cases = {{0.5, 1},
                                   {-0.5, -1},
                                   {1.5, 2},
                                   {-1.5, -2},
                                   {2.5, 3},
                                   {-2.5, -3},
                                   {100.5, 101},
                                   {0.49999999999999994, 0},
                                   {-0.49999999999999994, 0},
                                   {-7.25, -7}};
  parameters.moleculeCount = static_cast<std::int16_t>(cases.size());
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    // A negative x alone moves the point right and up by the same amount, so one coordinate tests
    // both axes. Rows count downwards, hence the minus sign for screenY below.
    place(i, -cases[i - 1].value, 0, 0);
  }
  drawMolecules(display, parameters, molecules);
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    EXPECT_EQ(display.view.screenX[i], 489 + cases[i - 1].rounded) << cases[i - 1].value;
    EXPECT_EQ(display.view.screenY[i], 293 - cases[i - 1].rounded) << cases[i - 1].value;
  }
}

TEST_F(ViewFixture, PointStylesMoveTheirPixelAndLeaveWhiteOrAYellowTrace) {
  for (const std::int16_t style : {MoleculesAsDots, MoleculesAsTraces}) {
    make(style);
    // A new display drops the pixels and recorded positions of the previous style, but also the
    // layout, which must be set again before drawing.
    display = Display{};
    display.layout = viewLayoutOf(parameters, model);
    parameters.moleculeCount = 1;
    place(1, 0, 0, 0);
    drawMolecules(display, parameters, molecules);
    EXPECT_EQ(pixel(489, 293), 1);
    // This point projects 140 pixels to the right of the centre on the same row, at (629, 293).
    place(1, -model.halfSize, model.halfSize, 0);
    redrawMolecules(display, parameters, molecules);
    EXPECT_EQ(pixel(489, 293), style == MoleculesAsDots ? 15 : 14) << style;
    EXPECT_EQ(pixel(629, 293), 1) << style;
  }
}

TEST_F(ViewFixture, PointStylesNeverPaintALightRedPixel) {
  for (const std::int16_t style : {MoleculesAsDots, MoleculesAsTraces}) {
    make(style);
    display = Display{};
    display.layout = viewLayoutOf(parameters, model);
    parameters.moleculeCount = 2;
    place(1, 0, 0, 0);
    place(2, 0, 0, 0);
    setColor(display.surface, 12);
    setPixel(display.surface, 489, 293);
    setPixel(display.surface, 629, 293);
    drawMolecules(display, parameters, molecules);
    EXPECT_EQ(pixel(489, 293), 12);
    place(1, -model.halfSize, model.halfSize, 0);  // onto the other red pixel
    // The first redraw takes molecule 1 off one red pixel and onto another while molecule 2 stays.
    // The second one starts from positions whose dots were never painted, so neither erasing nor
    // drawing may touch colour 12.
    redrawMolecules(display, parameters, molecules);
    redrawMolecules(display, parameters, molecules);
    EXPECT_EQ(pixel(489, 293), 12) << style;
    EXPECT_EQ(pixel(629, 293), 12) << style;
  }
}

TEST_F(ViewFixture, DiscRadiusFollowsTheDiameterWithinOneToFifty) {
  make(MoleculesAsDiscs);
  struct Case {
    double diameterNm;
    int radius;
  };
  // The two extreme diameters are held to radius 1 and radius 50. A sprite has side 2r + 1, so
  // radius 3 gives 7 pixels and radius 50 gives 101.
  for (const Case c : {Case{1e-6, 1}, Case{0.37, 3}, Case{30.0, 50}}) {
    parameters.diameter = c.diameterNm;
    model = makePhysicalModel(parameters);
    display = Display{};
    display.layout = viewLayoutOf(parameters, model);
    makeDiscSprites(display, parameters, model);
    EXPECT_EQ(display.view.discRadius, c.radius) << c.diameterNm;
    EXPECT_EQ(display.view.discSprite.width, 2 * c.radius + 1);
    EXPECT_EQ(display.view.eraseSprite.height, 2 * c.radius + 1);
    // The scratch square is left white.
    EXPECT_EQ(display.surface.pixels, GraphicsSurface{}.pixels);
  }
}

TEST_F(ViewFixture, SpritesAreADiscOnASquareInTheirColours) {
  makeDiscs(2.0);
  const int r = display.view.discRadius;
  ASSERT_GT(r, 3);
  const int side = 2 * r + 1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool inside = (x - r) * (x - r) + (y - r) * (y - r) <= r * r;
      // The disc sprite is and-ed onto the screen and the erase sprite or-ed. Outside the disc, 15
      // and 0 are the values that leave a pixel unchanged under those operations, so the square
      // corners of the sprites never show.
      EXPECT_EQ(display.view.discSprite.pixels[y * side + x], inside ? 3 : 15);
      EXPECT_EQ(display.view.eraseSprite.pixels[y * side + x], inside ? 12 : 0);
    }
  }
}

TEST_F(ViewFixture, DiscPassingOverTheScreenRestoresColoursTwelveToFifteen) {
  makeDiscs(2.0);
  const int r = display.view.discRadius;
  // Every colour under the disc's first place.
  GraphicsSurface& s = display.surface;
  for (int y = 293 - r; y <= 293 + r; ++y) {
    for (int x = 489 - r; x <= 489 + r; ++x) s.pixels[y * kScreenWidth + x] = (x + 3 * y) % 16;
  }
  const std::vector<std::uint8_t> before = s.pixels;
  parameters.moleculeCount = 1;
  place(1, 0, 0, 0);
  drawMolecules(display, parameters, molecules);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = (x - 489) * (x - 489) + (y - 293) * (y - 293) <= r * r;
      const int c = before[y * kScreenWidth + x];
      // And-ing with 3 keeps only the two low bits, so colour 14 turns into 2 under the disc and
      // colour 5 into 1.
      ASSERT_EQ(pixel(x, y), inside ? (c & 3) : c) << x << "," << y;
    }
  }
  place(1, -model.halfSize, model.halfSize, 0);
  redrawMolecules(display, parameters, molecules);
  // The column is read back instead of written as 629 because the disc scale is slightly smaller
  // than the dot scale.
  const int nx = display.view.screenX[1];
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool oldDisc = (x - 489) * (x - 489) + (y - 293) * (y - 293) <= r * r;
      const bool newDisc = (x - nx) * (x - nx) + (y - 293) * (y - 293) <= r * r;
      const int c = before[y * kScreenWidth + x];
      // Erasing sets the two high bits again: 14 became 2 and returns to 14, but 5 became 1 and
      // ends as 13. Only colours 12 to 15 survive a passing disc. The new disc lies on white,
      // where 15 & 3 is 3.
      const int expected = newDisc ? 3 : oldDisc ? ((c & 3) | 12) : c;
      ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
    }
  }
}

// Each disc is taken off its old place and put on its new one before the next
// is touched, whether it stayed on its pixel or moved, and whatever discs and
// colours lie under it.
TEST_F(ViewFixture, DiscRedrawTakesEachMoleculeOffAndPutsItBackInTurn) {
  makeDiscs(1.0);
  const int r = display.view.discRadius;
  ASSERT_GE(r, 4);
  GraphicsSurface& s = display.surface;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) s.pixels[y * kScreenWidth + x] = (x * 7 + y * 3) % 16;
  }
  // Metres that move a molecule one pixel right, and one pixel up, on the screen.
  const double right = 1 / (display.layout.displayScale * display.layout.isoFactorX);
  // The factor 2 is there because a row follows 2z - x - y, so z counts twice.
  const double up = 1 / (2 * display.layout.displayScale * display.layout.isoFactorY);
  struct Move {
    double fromRight, fromUp, toRight, toUp;  // in pixels
  };
  // Discs that overlap each other: some stay (one a fraction of a pixel off),
  // one moves a pixel onto another, one moves away, one moves only up.
  const std::vector<Move> moves = {{0, 0, 0, 0}, {3, 0, 2, 0},   {-2, 0, -9, 0},
                                   {5, 0, 5, 0}, {1, 0, 1.3, 0}, {0, 2, 0, 3}};
  parameters.moleculeCount = static_cast<std::int16_t>(moves.size());
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    // Moving along y to go right also lowers the point, since y enters the row with a minus sign.
    // The expected places are therefore taken from projectToView and not counted from the table.
    place(i, 0, moves[i - 1].fromRight * right, moves[i - 1].fromUp * up);
  }
  drawMolecules(display, parameters, molecules);

  std::vector<std::uint8_t> expected = s.pixels;
  const auto putAt = [&](int cx, int cy, const SurfaceImage& image, bool orIt) {
    for (int row = 0; row < image.height; ++row) {
      for (int col = 0; col < image.width; ++col) {
        std::uint8_t& p = expected[(cy - r + row) * kScreenWidth + cx - r + col];
        const std::uint8_t q = image.pixels[row * image.width + col];
        p = orIt ? p | q : p & q;
      }
    }
  };
  std::vector<ScreenPoint> now(moves.size() + 1);
  int stayed = 0;
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    // The old place must be read before the redraw, which overwrites the recorded positions.
    const ScreenPoint old{display.view.screenX[i], display.view.screenY[i]};
    place(i, 0, moves[i - 1].toRight * right, moves[i - 1].toUp * up);
    now[i] = projectToView(display.layout, molecules.x[i], molecules.y[i], molecules.z[i]);
    stayed += now[i].x == old.x && now[i].y == old.y;
    // Each molecule is or-ed off and and-ed on before the next, and overlaps make the order
    // visible. Erasing a later molecule lightens the part of an earlier, already redrawn disc that
    // it covered; erasing all of them first and then drawing all would leave that part dark.
    putAt(old.x, old.y, display.view.eraseSprite, true);
    putAt(now[i].x, now[i].y, display.view.discSprite, false);
  }
  // Guards the test data: the moves 0 to 0, 5 to 5 and 1 to 1.3 must end on their old pixel, or
  // the unmoved case would no longer be tested.
  ASSERT_EQ(stayed, 3);
  redrawMolecules(display, parameters, molecules);
  EXPECT_EQ(s.pixels, expected);
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    EXPECT_EQ(display.view.screenX[i], now[i].x) << i;
    EXPECT_EQ(display.view.screenY[i], now[i].y) << i;
  }
}

TEST_F(ViewFixture, StyleAboveThreeShowsDotsThenNeverChanges) {
  make(4);
  parameters.moleculeCount = 1;
  place(1, 0, 0, 0);
  drawMolecules(display, parameters, molecules);
  EXPECT_EQ(pixel(489, 293), 1);
  const std::vector<std::uint8_t> first = display.surface.pixels;
  place(1, -model.halfSize, model.halfSize, 0);
  // For this style a redraw still records the new position, as the column 629 below shows, but
  // paints nothing.
  redrawMolecules(display, parameters, molecules);
  EXPECT_EQ(display.surface.pixels, first);
  EXPECT_EQ(display.view.screenX[1], 629);
}

}  // namespace
}  // namespace quendra
