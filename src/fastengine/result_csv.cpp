#include <cstdio>
#include <string>

#include "fastengine/fast_gas.h"

namespace quendra::fast {
namespace {

struct Column {
  const char* name;
  double (*value)(const FastGasResult&);
};

// Rates are for the whole gas; collision_frequency is per molecule.
constexpr Column kColumns[] = {
    {"molecules", [](const FastGasResult& r) { return static_cast<double>(r.config.molecules); }},
    {"packing_fraction", [](const FastGasResult& r) { return r.theory.packingFraction; }},
    {"periodic",
     [](const FastGasResult& r) { return r.config.boundary == Boundary::Periodic ? 1.0 : 0.0; }},
    {"lattice_start",
     [](const FastGasResult& r) {
       return r.config.start == StartArrangement::Lattice ? 1.0 : 0.0;
     }},
    {"seed", [](const FastGasResult& r) { return static_cast<double>(r.config.seed); }},
    {"temperature", [](const FastGasResult& r) { return r.config.temperature; }},
    {"blocks", [](const FastGasResult& r) { return static_cast<double>(r.blocks); }},
    {"collisions", [](const FastGasResult& r) { return static_cast<double>(r.collisions); }},
    {"total_collisions",
     [](const FastGasResult& r) { return static_cast<double>(r.totalCollisions); }},
    {"events", [](const FastGasResult& r) { return static_cast<double>(r.events); }},
    {"simulated_time", [](const FastGasResult& r) { return r.simulatedTime; }},
    {"seconds", [](const FastGasResult& r) { return r.seconds; }},
    {"collisions_per_second", [](const FastGasResult& r) { return r.collisionsPerSecond; }},
    {"Z", [](const FastGasResult& r) { return r.compressibility.value; }},
    {"Z_error", [](const FastGasResult& r) { return r.compressibility.error; }},
    {"kolafa_Z", [](const FastGasResult& r) { return r.theory.kolafaZ; }},
    {"carnahan_starling_Z", [](const FastGasResult& r) { return r.theory.carnahanStarlingZ; }},
    {"pressure", [](const FastGasResult& r) { return r.pressure.value; }},
    {"pressure_error", [](const FastGasResult& r) { return r.pressure.error; }},
    {"ideal_pressure", [](const FastGasResult& r) { return r.theory.idealPressure; }},
    {"wall_pressure", [](const FastGasResult& r) { return r.wallPressure.value; }},
    {"wall_pressure_error", [](const FastGasResult& r) { return r.wallPressure.error; }},
    {"collision_rate", [](const FastGasResult& r) { return r.collisionRate.value; }},
    {"collision_rate_error", [](const FastGasResult& r) { return r.collisionRate.error; }},
    {"enskog_rate", [](const FastGasResult& r) { return r.theory.enskogCollisionRate; }},
    {"ideal_collision_rate", [](const FastGasResult& r) { return r.theory.idealCollisionRate; }},
    {"collision_frequency", [](const FastGasResult& r) { return r.collisionFrequency.value; }},
    {"wall_hit_rate", [](const FastGasResult& r) { return r.wallHitRate.value; }},
    {"wall_hit_rate_error", [](const FastGasResult& r) { return r.wallHitRate.error; }},
    {"ideal_wall_hit_rate", [](const FastGasResult& r) { return r.theory.idealWallHitRate; }},
    {"mean_speed", [](const FastGasResult& r) { return r.meanSpeed.value; }},
    {"mean_speed_error", [](const FastGasResult& r) { return r.meanSpeed.error; }},
    {"theory_mean_speed", [](const FastGasResult& r) { return r.theory.meanSpeed; }},
    {"rms_speed", [](const FastGasResult& r) { return r.rmsSpeed.value; }},
    {"rms_speed_error", [](const FastGasResult& r) { return r.rmsSpeed.error; }},
    {"theory_rms_speed", [](const FastGasResult& r) { return r.theory.rmsSpeed; }},
    {"chi_square", [](const FastGasResult& r) { return r.histogram.chiSquare; }},
    {"chi_square_dof",
     [](const FastGasResult& r) { return static_cast<double>(r.histogram.degreesOfFreedom); }},
    {"chi_square_p", [](const FastGasResult& r) { return r.histogram.pValue; }},
    {"energy_drift", [](const FastGasResult& r) { return r.energyDrift; }},
    {"bytes_per_molecule", [](const FastGasResult& r) { return r.bytesPerMolecule; }},
};

}  // namespace

std::string fastGasCsvHeader() {
  std::string line;
  for (const Column& column : kColumns) {
    if (!line.empty()) line += ',';
    line += column.name;
  }
  return line;
}

std::string fastGasCsvRow(const FastGasResult& result) {
  std::string line;
  char text[64];
  for (const Column& column : kColumns) {
    if (!line.empty()) line += ',';
    std::snprintf(text, sizeof text, "%.10g", column.value(result));
    line += text;
  }
  return line;
}

}  // namespace quendra::fast
