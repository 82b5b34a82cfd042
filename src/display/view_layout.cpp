#include <cmath>

#include "display/display.h"

namespace quendra {

ViewLayout viewLayoutOf(const RunParameters& parameters, const PhysicalModel& model) {
  const double d = model.diameter;
  const double h = model.halfSize;
  ViewLayout layout;
  layout.isoFactorX = 1 / std::sqrt(2.0);
  layout.isoFactorY = 1 / std::sqrt(6.0);
  layout.viewCentreX = 489;
  layout.viewCentreY = 293;
  // Discs are drawn to scale, so their radius joins the extent of the view.
  const double r = parameters.moleculeStyle == MoleculesAsDiscs ? d * 0.5 + h : h;
  if (parameters.container == ContainerCube) {
    layout.displayScale = std::sqrt(6.0) * 324 / (r * 8);
  } else if (parameters.container == ContainerSphere) {
    layout.displayScale = 140 / r;
  } else {
    layout.displayScale = 0;
  }
  layout.histogramOriginX = 35;
  layout.histogramOriginY = 444;
  return layout;
}

}  // namespace quendra
