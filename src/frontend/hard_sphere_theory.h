// What kinetic theory predicts once the molecules' own size is counted: the
// dense-gas corrections the front end sets beside the ideal-gas values.
#pragma once

#include "model/physical_model.h"

namespace quendra {

// Share of the container the molecules fill: a quarter of the reduced density.
double packingFractionOf(const PhysicalModel& model);

// The Carnahan-Starling compressibility p V / (N k T) of hard spheres at
// packing fraction eta: (1 + eta + eta^2 - eta^3) / (1 - eta)^3.
double carnahanStarlingFactor(double eta);

}  // namespace quendra
