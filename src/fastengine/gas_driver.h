// Runs the gas in stretches, keeping it in good order between them: molecules
// renumbered in cell order so that neighbours stay near in memory, and the
// clock restarted so that event times keep their precision.
#pragma once

#include <cstdint>
#include <functional>

#include "fastengine/gas_state.h"

namespace quendra::fast {

struct EngineTuning {
  double minimumCellWidth = 1.0;    // diameters
  double maintenanceInterval = 10;  // collisions per molecule between renumberings
  bool sortMolecules = true;
  bool lookAhead = false;  // prefetch for the next events: pays only beyond the caches
  // Neighbour lists with this skin (diameters) instead of the cell scan; 0 for none.
  double skin = 0;
  int listLines = 2;     // cache lines a list may take
  int listCapacity = 0;  // neighbours a list holds; 0: as many as its lines hold
};

// The width of the cells that the cell scan runs fastest on at this density.
double scanCellWidth(double packingFraction);

// The tuning that runs fastest for this size and density.
EngineTuning tuningFor(std::int64_t molecules, double packingFraction);

struct GasDriver {
  GasState* gas = nullptr;
  EngineTuning tuning;
  std::uint64_t nextMaintenance = 0;
  // Called about every tickInterval collisions.
  std::function<void()> tick;
  std::uint64_t tickInterval = 65536;
  std::uint64_t nextTick = 0;
  // Asked at every tick, between two events: true ends the drive (Interrupted).
  std::function<bool()> stopRequested;
};

// Turns on the neighbour lists when the tuning asks for them and the cube
// allows them, and puts the molecules in cell order when it asks for that.
void startDriver(GasDriver& driver, GasState& gas, const EngineTuning& tuning);

// Advances until the gas has made collisionTarget collisions in all, or until
// the next event lies beyond elapsedLimit (time since the start), or until a
// stop is asked for.
StopReason driveTo(GasDriver& driver, std::uint64_t collisionTarget, double elapsedLimit);

}  // namespace quendra::fast
