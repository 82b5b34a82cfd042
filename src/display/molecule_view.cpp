#include <cmath>
#include <cstdint>

#include "display/display.h"

namespace quendra {

namespace {

constexpr int kLightRed = 12;

ScreenPoint project(const ViewLayout& layout, const MoleculeSet& molecules, int i) {
  return projectToView(layout, molecules.x[i], molecules.y[i], molecules.z[i]);
}

// The point styles leave light-red pixels alone, so the molecules pass behind them.
void paintPoint(GraphicsSurface& surface, int x, int y) {
  if (getPixel(surface, x, y) != kLightRed) setPixel(surface, x, y);
}

void remember(MoleculeView& view, int i, ScreenPoint p) {
  view.screenX[i] = static_cast<std::int16_t>(p.x);
  view.screenY[i] = static_cast<std::int16_t>(p.y);
}

}  // namespace

void makeDiscSprites(Display& display, const RunParameters& /*parameters*/,
                     const PhysicalModel& model) {
  MoleculeView& view = display.view;
  // Compared as a double so that a scale of infinity or NaN cannot overflow.
  const double radius = std::trunc(model.diameter * display.layout.displayScale * 0.5);
  const int r = !(radius >= 1) ? 1 : radius > 50 ? 50 : static_cast<int>(radius);
  view.discRadius = static_cast<std::int16_t>(r);
  if (!display.drawing) return;

  // The sprites are drawn in a scratch square that the plot covers later.
  GraphicsSurface& s = display.surface;
  const int x1 = 100 - r;
  const int y1 = 200 - r;
  const int x2 = 100 + r;
  const int y2 = 200 + r;
  setColor(s, 0);
  drawRectangle(s, ShapeMode::Fill, x1, y1, x2, y2);
  setColor(s, kLightRed);
  drawEllipse(s, x1, y1, x2, y2);
  view.eraseSprite = getImage(s, x1, y1, x2, y2);
  setColor(s, 15);
  drawRectangle(s, ShapeMode::Fill, x1, y1, x2, y2);
  setColor(s, 3);
  drawEllipse(s, x1, y1, x2, y2);
  view.discSprite = getImage(s, x1, y1, x2, y2);
  setColor(s, 15);
  drawRectangle(s, ShapeMode::Fill, x1, y1, x2, y2);
}

void drawMolecules(Display& display, const RunParameters& parameters,
                   const MoleculeSet& molecules) {
  const ViewLayout layout = display.layout;
  MoleculeView& view = display.view;
  GraphicsSurface& s = display.surface;
  const bool discs = parameters.moleculeStyle == MoleculesAsDiscs;
  const int r = view.discRadius;
  if (display.drawing) setColor(s, discs ? 3 : 1);
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    const ScreenPoint p = project(layout, molecules, i);
    if (display.drawing) {
      if (discs) {
        putImage(s, p.x - r, p.y - r, view.discSprite, PutAction::And);
      } else {
        paintPoint(s, p.x, p.y);
      }
    }
    remember(view, i, p);
  }
}

// Each molecule is taken off its old pixel and put on its new one before the next
// is touched; the stored pixels spare projecting the old positions again.
void redrawMolecules(Display& display, const RunParameters& parameters,
                     const MoleculeSet& molecules) {
  const ViewLayout layout = display.layout;
  MoleculeView& view = display.view;
  GraphicsSurface& s = display.surface;
  const int n = parameters.moleculeCount;
  if (!display.drawing) {
    for (int i = 1; i <= n; ++i) remember(view, i, project(layout, molecules, i));
    return;
  }
  const int style = parameters.moleculeStyle;
  if (style > MoleculesAsTraces) {
    const int r = view.discRadius;
    for (int i = 1; i <= n; ++i) {
      const int oldX = view.screenX[i];
      const int oldY = view.screenY[i];
      const ScreenPoint p = project(layout, molecules, i);
      // Between two events most molecules stay on their pixel.
      if (p.x == oldX && p.y == oldY) {
        putImageOrThenAnd(s, p.x - r, p.y - r, view.eraseSprite, view.discSprite);
        continue;
      }
      putImage(s, oldX - r, oldY - r, view.eraseSprite, PutAction::Or);
      putImage(s, p.x - r, p.y - r, view.discSprite, PutAction::And);
      remember(view, i, p);
    }
    return;
  }
  // Dots leave white behind them, traces yellow.
  const int trailColor = style < MoleculesAsTraces ? 15 : 14;
  for (int i = 1; i <= n; ++i) {
    setColor(s, trailColor);
    paintPoint(s, view.screenX[i], view.screenY[i]);
    const ScreenPoint p = project(layout, molecules, i);
    setColor(s, 1);
    paintPoint(s, p.x, p.y);
    remember(view, i, p);
  }
}

}  // namespace quendra
