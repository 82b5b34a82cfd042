// The screen as the front end leaves it for the simulator: a white page with
// the container's outline in light red in the molecule view, the names, units
// and kinetic-theory values of the six readouts, the titles of the histogram
// axes and a description of the gas. Nothing is drawn where the simulator
// draws: not in a readout cell, the plot interior or the molecule view.
#pragma once

#include <string>

#include "display/container_outline.h"
#include "display/display.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra {

// Constants, SI sizes and theory values of a run, by the simulator's own
// rules, with the stepping quantities of a gas at rest.
PhysicalModel theoryModelOf(const RunParameters& parameters);

// Prepares the whole screen. `gasName` names the gas in the description.
// The display's layout is set, and its glyph font made when it is not yet.
void prepareScreen(Display& display, const RunParameters& parameters, const PhysicalModel& model,
                   const std::string& gasName);

}  // namespace quendra
