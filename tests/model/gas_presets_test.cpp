#include "model/gas_presets.h"

#include <gtest/gtest.h>

#include <string>

namespace quendra {
namespace {

TEST(GasPresets, EveryPresetIsAPlausibleMolecule) {
  for (const GasPreset& gas : kGasPresets) {
    SCOPED_TRACE(std::string(gas.name));
    EXPECT_EQ(findGas(gas.name), &gas);
    EXPECT_GT(gas.diameterNm, 0.2);
    EXPECT_LT(gas.diameterNm, 0.5);
    EXPECT_GT(gas.molarMassGPerMol, 2);
    EXPECT_LT(gas.molarMassGPerMol, 132);
  }
  // Names in any case; a misspelt one is no gas.
  EXPECT_EQ(findGas("Argon"), findGas("argon"));
  EXPECT_EQ(findGas("CARBON-DIOXIDE"), findGas("carbon-dioxide"));
  EXPECT_EQ(findGas("argonn"), nullptr);
}

}  // namespace
}  // namespace quendra
