// Hard spheres in the box the gas is in, against the bulk fluid at the same
// mean packing fraction: between walls the walled-box prediction
// (model/walled_box.h), with periodic boundaries the bulk fluid itself. The
// one prediction every table, summary, screen label and sweep plot sets the
// runs against, of both engines.
#pragma once

#include "model/walled_box.h"

namespace quendra {

struct BoxPrediction {
  double collisionFactor = 1;  // the collision rate over the bulk fluid's
  double z = 1;                // Z = PV/(NkT)
};
// A single molecule (box.molecules 1) is an ideal gas: no collisions, Z = 1.
BoxPrediction hardSpheresInThisBox(bool walls, const WalledBox& box, double packingFraction);

}  // namespace quendra
