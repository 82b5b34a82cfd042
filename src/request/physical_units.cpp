/*
 * Converts typed quantities to the units the run uses, and SI figures back to bar, degrees
 * Celsius, picoseconds and nanometres for display. Each reader splits the text into a number and a
 * unit, and returns empty when either is not acceptable, leaving the wording of the refusal to the
 * caller. The volume functions then turn a pressure or density into a container size.
 */
#include "request/physical_units.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "request/option_spelling.h"
#include "model/constants.h"

namespace quendra {

namespace {

// The number in front of a unit, and the unit (blanks between them allowed).
std::optional<double> numberBefore(std::string_view text, std::string_view& unit) {
  // strtod needs a terminated string, which a string_view does not promise. The unit is cut from
  // text rather than from this copy, so it stays valid after the return.
  const std::string copy(text);
  char* stop = nullptr;
  const double value = std::strtod(copy.c_str(), &stop);
  if (stop == copy.c_str() || !std::isfinite(value) || !(value > 0)) return std::nullopt;
  unit = text.substr(static_cast<size_t>(stop - copy.c_str()));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  return value;
}

}  // namespace

std::optional<double> readPressure(std::string_view text) {
  std::string_view unit;
  const std::optional<double> value = numberBefore(text, unit);
  if (!value) return std::nullopt;
  // Zero stands for no unit recognised, which also refuses a bare number; 1.5bar gives 1.5 * 1e5 =
  // 150000 Pa.
  double factor = 0;
  if (sameIgnoringCase(unit, "atm")) factor = kPascalsPerAtmosphere;
  if (sameIgnoringCase(unit, "bar")) factor = kPascalsPerBar;
  if (sameIgnoringCase(unit, "Pa")) factor = 1;
  if (sameIgnoringCase(unit, "kPa")) factor = 1e3;
  if (factor == 0) return std::nullopt;
  const double pascals = *value * factor;
  // A finite number can still overflow when multiplied, as 1e308atm does.
  return std::isfinite(pascals) ? std::optional<double>(pascals) : std::nullopt;
}

// Does its own parsing because numberBefore refuses zero and negative numbers, which are ordinary
// in Celsius: -5C is 268.15 K. The caller has to check the result against absolute zero.
std::optional<double> readTemperature(std::string_view text) {
  const std::string copy(text);
  char* stop = nullptr;
  const double value = std::strtod(copy.c_str(), &stop);
  if (stop == copy.c_str() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit = text.substr(static_cast<size_t>(stop - copy.c_str()));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  if (unit.empty() || sameIgnoringCase(unit, "K")) return value;
  if (sameIgnoringCase(unit, "C")) {
    // To 15 digits, so that 27C is 300.15 K and not the sum's 300.14999999999998.
    char kelvin[32];
    std::snprintf(kelvin, sizeof kelvin, "%.15g", value + kKelvinAtZeroCelsius);
    return std::strtod(kelvin, nullptr);
  }
  return std::nullopt;
}

std::optional<double> readDensity(std::string_view text) {
  std::string_view unit;
  const std::optional<double> value = numberBefore(text, unit);
  // The match ignores case, so mol/l passes too; the number stays in moles per litre.
  if (!value || !sameIgnoringCase(unit, "mol/L")) return std::nullopt;
  return value;
}

// The ideal gas law solved for volume, V = NkT/p. For 1000 molecules at 300 K and 101325 Pa it
// gives about 4.09e-23 m^3, or 40.9 nm^3. The pressure must not be zero.
double volumeForPressure(double molecules, double temperature, double pressure) {
  return molecules * kBoltzmann * temperature / pressure;
}

// For 602.2 molecules at 1 mol/L this gives about 1e-24 m^3, a cube 10 nm on a side.
double volumeForDensity(double molecules, double molesPerLitre) {
  // 1 mol/L is kAvogadro molecules in 1e-3 m^3.
  return molecules / (molesPerLitre * kAvogadro) * 1e-3;
}

std::string everydayUnitsLines(const EverydayFigures& f) {
  // One buffer serves each line in turn, so its text must be appended before the next snprintf
  // overwrites it.
  char line[200];
  std::string text = "in everyday units:\n";
  std::snprintf(line, sizeof line,
                "  pressure from the virial   %.4g bar measured; %.4g bar kinetic theory, %.4g "
                "bar hard spheres\n",
                f.measuredPressure / kPascalsPerBar, f.idealPressure / kPascalsPerBar,
                f.hardSpherePressure / kPascalsPerBar);
  text += line;
  std::snprintf(line, sizeof line, "  temperature                %.2f degrees C (%.6g K)\n",
                f.temperature - kKelvinAtZeroCelsius, f.temperature);
  text += line;
  std::snprintf(line, sizeof line, "  simulated time             %.4g ps\n",
                f.simulatedTime * 1e12);
  text += line;
  // A cubic metre is 1000 litres; molecules over Avogadro's number gives moles, and dividing by
  // litres gives mol/L, the inverse of volumeForDensity.
  const double litres = f.volume * 1e3;
  std::snprintf(line, sizeof line,
                "  container                  %.4g nm^3, %.4g mol/L\n",
                f.volume / kCubicMetresPerCubicNanometre, f.molecules / kAvogadro / litres);
  text += line;
  std::snprintf(line, sizeof line, "  molecular diameter         %.4g nm\n",
                f.diameter / kMetresPerNanometre);
  text += line;
  return text;
}

}  // namespace quendra
