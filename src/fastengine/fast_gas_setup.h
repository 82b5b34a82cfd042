// Inside the fast engine: the gas a configuration asks for and its theory,
// shared by the configuration's checks (fast_gas_config.cpp) and the run
// (fast_gas.cpp). Not for users of the engine.
#pragma once

#include "fastengine/fast_gas.h"
#include "model/physical_model.h"

namespace quendra::fast {

struct Derived {
  double volume = 0;
  double packingFraction = 0;
  double edge = 0;  // diameters
};

Derived derive(const FastGasConfig& c, double pi);
double pi();
// The kinetic-theory and hard-sphere figures of the gas asked for.
FastGasTheory theoryOf(const FastGasConfig& config, const Derived& derived,
                       const PhysicalModel& model);

}  // namespace quendra::fast
