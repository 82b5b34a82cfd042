// Building small gases for the fast engine's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "fastengine/gas_state.h"
#include "fastengine/start_configuration.h"
#include "model/random_generator.h"

namespace quendra::fast::testing {

inline double edgeFor(int molecules, double packingFraction) {
  return std::cbrt(molecules * 0.5235987755982988 / packingFraction);
}

struct GasRecipe {
  int molecules = 100;
  double packingFraction = 0.3;
  bool periodic = true;
  bool lattice = true;
  std::int16_t seed = 7;
  double cellWidth = 1.0;
  double skin = 0;  // neighbour lists with this skin; 0 for the cell scan
  int listLines = 2;
  int listCapacity = 0;
};

// Places and starts a gas; the returned message is empty on success.
inline std::string buildGas(const GasRecipe& recipe, GasState& gas) {
  GasLayout layout;
  layout.molecules = recipe.molecules;
  layout.edge = edgeFor(recipe.molecules, recipe.packingFraction);
  layout.periodic = recipe.periodic;
  layout.minimumCellWidth = recipe.cellWidth;
  std::string message = prepareGas(layout, gas);
  if (!message.empty()) return message;
  RandomGenerator random;
  seedRandom(random, recipe.seed);
  message = recipe.lattice ? placeOnLattice(gas) : placeAtRandom(gas, random);
  if (!message.empty()) return message;
  drawVelocities(gas, random);
  startEvents(gas);
  // The lists may refuse a gas that cannot hold them: the caller checks.
  if (recipe.skin > 0) useNeighbourLists(gas, recipe.skin, recipe.listLines, recipe.listCapacity);
  return {};
}

}  // namespace quendra::fast::testing
