/*
 * Finds a gas by name, scanning the preset table in order without regard to case.
 */
#include "model/gas_presets.h"

#include "model/spelling.h"

namespace quendra {

const GasPreset* findGas(std::string_view name) {
  for (const GasPreset& gas : kGasPresets) {
    if (sameIgnoringCase(gas.name, name)) return &gas;
  }
  return nullptr;
}

}  // namespace quendra
