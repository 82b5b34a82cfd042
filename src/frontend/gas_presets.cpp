/*
 * Finds a gas preset by exact, case-sensitive name; null when none matches.
 */
#include "frontend/gas_presets.h"

namespace quendra {

const GasPreset* findGas(std::string_view name) {
  for (const GasPreset& gas : kGasPresets) {
    if (gas.name == name) return &gas;
  }
  return nullptr;
}

}  // namespace quendra
