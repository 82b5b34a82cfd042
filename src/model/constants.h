// The physical constants and unit factors, as the simulator has always used
// them (its result files depend on these very values).
#pragma once

namespace quendra {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kBoltzmann = 1.380662e-23;  // J/K
inline constexpr double kAvogadro = 6.022045e23;    // 1/mol
// Molar masses are read in tenths of a gram per mole: a molecule's mass in kg
// is the molar mass in tenths over this.
inline constexpr double kAvogadroScaled = 6.022045e27;
inline constexpr double kMetresPerNanometre = 1e-9;
inline constexpr double kCubicMetresPerCubicNanometre = 1e-27;

}  // namespace quendra
