/*
 * Draws the container as a wireframe cube or a circle, in pixels of the molecule view. The entry
 * function picks the shape and the dashing and sets the colour; the helpers draw in whatever
 * colour is current. The layout must already hold the scale and the view centre.
 */
#include "display/container_outline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/constants.h"

namespace quendra {

namespace {

// Stepping along the longer axis keeps neighbouring points within one pixel, so a dash has no
// holes: (0,0) to (10,4) takes k from 0 to 10 and paints 0-3 and 7-10.
void dashedLine(GraphicsSurface& s, ScreenPoint a, ScreenPoint b) {
  const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  for (int k = 0; k <= steps; ++k) {
    // Four pixels on, three off.
    if (k % 7 >= 4) continue;
    // When both ends fall on one pixel, the guard avoids 0/0 and that pixel is still painted.
    const double t = steps == 0 ? 0 : static_cast<double>(k) / steps;
    setPixel(s, static_cast<int>(std::lround(a.x + (b.x - a.x) * t)),
             static_cast<int>(std::lround(a.y + (b.y - a.y) * t)));
  }
}

void drawCubeOutline(GraphicsSurface& s, const PhysicalModel& model, const ViewLayout& layout,
                     bool dashed) {
  const double h = model.halfSize;
  auto corner = [&](int k) {
    return projectToView(layout, (k & 1) ? h : -h, (k & 2) ? h : -h, (k & 4) ? h : -h);
  };
  // Bits 0, 1 and 2 of k choose the signs of x, y and z. An edge joins corners differing in one
  // bit and is drawn only from the end where it is clear, so none is drawn twice: corner 5 starts
  // just the edge to 7.
  for (int k = 0; k < 8; ++k) {
    for (int bit : {1, 2, 4}) {
      if ((k & bit) != 0) continue;
      const ScreenPoint a = corner(k);
      const ScreenPoint b = corner(k | bit);
      if (dashed) {
        dashedLine(s, a, b);
      } else {
        moveTo(s, a.x, a.y);
        lineTo(s, b.x, b.y);
      }
    }
  }
}

void drawSphereOutline(GraphicsSurface& s, const PhysicalModel& model, const ViewLayout& layout,
                       bool dashed) {
  // The view is orthographic, so the sphere's silhouette is a circle of radius h.
  const double r = model.halfSize * layout.displayScale;
  constexpr int kSteps = 720;
  for (int k = 0; k < kSteps; ++k) {
    // Eight half-degree steps on, six off. As 720 is 51 * 14 + 6, the last six points run into the
    // first dash.
    if (dashed && k % 14 >= 8) continue;
    const double angle = 2 * kPi * k / kSteps;
    setPixel(s, layout.viewCentreX + static_cast<int>(std::lround(r * std::cos(angle))),
             layout.viewCentreY - static_cast<int>(std::lround(r * std::sin(angle))));
  }
}

}  // namespace

void drawContainerOutline(GraphicsSurface& surface, const RunParameters& parameters,
                          const PhysicalModel& model, const ViewLayout& layout) {
  const int previous = setColor(surface, kOutlineColour);
  const bool dashed = parameters.boundary == BoundaryPeriodic;
  if (parameters.container == ContainerSphere) {
    drawSphereOutline(surface, model, layout, dashed);
  } else {
    drawCubeOutline(surface, model, layout, dashed);
  }
  setColor(surface, previous);
}

}  // namespace quendra
