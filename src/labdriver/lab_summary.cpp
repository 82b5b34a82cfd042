#include "labdriver/lab_summary.h"

#include <cmath>
#include <cstdio>

namespace quendra {
namespace {

using namespace lab;

std::string withUnit(const Estimate& e, double scale, const char* unit) {
  return roundedToError(e.value * scale, e.error * scale) + " " + unit;
}

std::string significant(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, v);
  return text;
}

}  // namespace

std::string roundedToError(double value, double error) {
  if (!std::isfinite(value)) return significant(value, 4);
  // An error of rounding alone (a temperature set by an action) is none.
  if (!(std::isfinite(error) && error > 1e-9 * std::fabs(value))) return significant(value, 4);
  // The decimal place of the error's leading digit, then one more when that
  // digit is 1 or 2 (an error of 0.14 kept as 0.1 would be 30 % off).
  int place = static_cast<int>(std::floor(std::log10(error)));
  const double leading = error / std::pow(10.0, place);
  if (leading < 2.95) --place;
  // Rounding the error may carry it to the next place (0.96 -> 1.0).
  const double step = std::pow(10.0, place);
  const double roundedError = std::round(error / step) * step;
  const double roundedValue = std::round(value / step) * step;
  const int decimals = place < 0 ? -place : 0;
  // Past a double's digits the rounding says nothing: significant digits instead.
  if (decimals > 15 || std::fabs(value) > 1e15)
    return significant(value, 6) + " +- " + significant(error, 2);
  char text[96];
  std::snprintf(text, sizeof text, "%.*f +- %.*f", decimals, roundedValue == 0 ? 0.0 : roundedValue,
                decimals, roundedError);
  return text;
}

std::string labSummary(const LabGas& gas, const std::vector<LabStage>& stages,
                       const std::vector<std::string>& names) {
  const int species = gas.setup.speciesCount;
  std::string text = "molecules " + std::to_string(moleculeCount(gas)) + ", volume " +
                     significant(volume(gas) * 1e27, 5) + " nm^3 at the end (" +
                     significant(gas.now * 1e9, 4) + " ns)\n";
  std::array<Estimate, kMaxSpecies> speciesTemperature{};
  Estimate temperature, pressure;
  if (!stages.empty()) {
    const LabStage& last = stages.back();
    text += "last stage (" + significant(last.from * 1e9, 3) + "-" + significant(last.to * 1e9, 3) +
            " ns, as in the table):";
    temperature = last.temperature;
    pressure = last.pressure;
    speciesTemperature = last.speciesTemperature;
  } else {
    text += "since the last change (no stage settled):";
    temperature = sinceChange(gas, QTemperature);
    pressure = sinceChange(gas, QPressure);
    speciesTemperature = {sinceChange(gas, QTemperature1), sinceChange(gas, QTemperature2)};
  }
  text += " temperature " + withUnit(temperature, 1, "K") + ", pressure " +
          withUnit(pressure, 1e-3, "kPa") + "\n";
  if (species == 2) {
    for (int s = 0; s < 2; ++s) {
      const std::string name =
          s < static_cast<int>(names.size()) ? names[s] : "species " + std::to_string(s + 1);
      text += (s == 0 ? "" : "; ") + name + " " + withUnit(speciesTemperature[s], 1, "K") +
              ", effused " + std::to_string(gas.effused[s]) + " in all";
    }
    text += "\n";
  }
  return text;
}

}  // namespace quendra
