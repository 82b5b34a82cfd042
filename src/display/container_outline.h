// The container's outline in the molecule view, drawn once before the run.
#pragma once

#include "display/display.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra {

inline constexpr int kOutlineColour = 12;  // light red: the point styles never paint it

// Draws the container's outline in light red: the twelve edges of the cube
// (dashed when the boundaries are periodic, since a molecule passes through
// them) or the silhouette of the sphere.
void drawContainerOutline(GraphicsSurface& surface, const RunParameters& parameters,
                          const PhysicalModel& model, const ViewLayout& layout);

}  // namespace quendra
