// Quantities typed with their units (--pressure 1atm, --density 1mol/L) and
// the everyday units of a run's table (bar, degrees Celsius, picoseconds,
// nanometres), for the exact and the fast run alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quendra {

inline constexpr double kPascalsPerAtmosphere = 101325;
inline constexpr double kPascalsPerBar = 1e5;
inline constexpr double kKelvinAtZeroCelsius = 273.15;

// A pressure as "1atm", "1.5 bar", "101325Pa" or "101.3kPa" (units in any
// case), in pascals; empty unless it is a positive finite number with one of
// these units.
std::optional<double> readPressure(std::string_view text);
inline constexpr const char* kPressureAccepts =
    "a pressure above 0 with its unit: atm, bar, Pa or kPa (1atm, 1.5bar, 101325Pa)";

// A temperature as "300", "300K" or "300 K" (kelvin) or "27C" or "27 C"
// (degrees Celsius; units in any case), in kelvin; empty unless it is a
// finite number in one of these forms. At or below absolute zero it comes
// back as it is, 0 or less, for the caller to refuse.
std::optional<double> readTemperature(std::string_view text);
inline constexpr const char* kTemperatureAccepts =
    "a temperature above absolute zero (0 K, -273.15C): kelvin as 300 or 300K, degrees Celsius as 27C";

// An amount density as "1mol/L" or "0.5 mol/l", in moles per litre.
std::optional<double> readDensity(std::string_view text);
inline constexpr const char* kDensityAccepts = "an amount density above 0 in mol/L (1mol/L)";

// The volume in m^3 at which `molecules` at `temperature` (K) have this ideal-gas
// pressure (Pa), or this density (mol/L).
double volumeForPressure(double molecules, double temperature, double pressure);
double volumeForDensity(double molecules, double molesPerLitre);

// A run's figures in SI, to be shown again in everyday units.
struct EverydayFigures {
  double temperature = 0;        // K
  double idealPressure = 0;      // Pa, kinetic theory
  double hardSpherePressure = 0; // Pa, hard spheres in this box, as the table has them
  double measuredPressure = 0;   // Pa, from the virial
  double simulatedTime = 0;      // s
  double diameter = 0;           // m
  double volume = 0;             // m^3
  double molecules = 0;
};

// The lines under the table for --units everyday.
std::string everydayUnitsLines(const EverydayFigures& figures);

}  // namespace quendra
