// The gases a teacher can pick by name, with the two numbers the simulator
// needs of a molecule: its diameter and its molar mass.
#pragma once

#include <span>
#include <string_view>

namespace quendra {

struct GasPreset {
  std::string_view name;     // as typed after --gas
  std::string_view formula;  // as shown on the screen
  double diameterNm;         // kinetic diameter
  double molarMassGPerMol;
};

// Kinetic diameters from molecular-sieve adsorption (D. W. Breck, Zeolite
// Molecular Sieves, 1974), the values usually quoted for gas transport;
// molar masses from the standard atomic weights.
inline constexpr GasPreset kGasPresets[] = {
    {"helium", "He", 0.260, 4.0026},   {"neon", "Ne", 0.275, 20.180},
    {"argon", "Ar", 0.340, 39.948},    {"krypton", "Kr", 0.360, 83.798},
    {"xenon", "Xe", 0.396, 131.293},   {"hydrogen", "H2", 0.289, 2.016},
    {"nitrogen", "N2", 0.364, 28.014}, {"oxygen", "O2", 0.346, 31.998},
    {"methane", "CH4", 0.380, 16.043}, {"carbon-dioxide", "CO2", 0.330, 44.009},
};

// The preset of that name in any case ("Argon", "ARGON"), or null.
const GasPreset* findGas(std::string_view name);

}  // namespace quendra
