// The readouts that reach the screen: the six values and the running
// averages of the speed histogram and of the mean speed.
#pragma once

#include "display/display.h"
#include "model/measurements.h"
#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra {

// Screen positions (left, top) of the six readouts, in drawing order.
inline constexpr int kReadoutPositions[6][2] = {{465, 43}, {465, 58},  {465, 73},
                                                {465, 88}, {465, 103}, {185, 103}};

// The six values in drawing order, as the readouts show them now.
struct ReadoutValues {
  double value[6];
};

// Recomputes the pressures and the current speeds and draws the six readouts.
ReadoutValues showReadouts(Measurements& measurements, const RunParameters& parameters,
                           const PhysicalModel& model, const MoleculeSet& molecules,
                           Display& display);

// Time-weighted running averages at a histogram update; draws the averaged
// histogram in between when that is the chosen style.
void updateAverages(Measurements& measurements, const RunParameters& parameters,
                    Display& display);

}  // namespace quendra
