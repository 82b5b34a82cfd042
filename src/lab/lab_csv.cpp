#include "lab/lab_csv.h"

#include <cmath>
#include <span>

#include "io/csv_table.h"

namespace quendra::lab {
namespace {

// What one CSV row reports, taken from the gas after a frame.
struct LabRow {
  double time, molecules, temperature, volume, pressure, pressureError, idealPressure;
  double virialPressure, pistonPressure, collisionRate, wallHitRate, meanFreePath, collisionTime;
  double meanSpeed, maxwellMeanSpeed;
  long long effused;
  double molecules1, molecules2, temperature1, temperature2;
  long long effused1, effused2;
};

LabRow rowOf(const LabGas& g) {
  LabRow r{};
  const Estimate p = windowed(g, QPressure);
  r.time = g.now;
  r.molecules = lastFrame(g, QMolecules);
  r.temperature = lastFrame(g, QTemperature);
  r.volume = lastFrame(g, QVolume);
  r.pressure = p.value;
  r.pressureError = p.error;
  r.idealPressure = r.molecules * kBoltzmann * r.temperature / r.volume;
  r.virialPressure = windowed(g, QVirialPressure).value;
  r.pistonPressure = g.setup.boundary == LabBoundary::Walls
                         ? windowed(g, static_cast<Quantity>(QFacePressure0 + XHigh)).value
                         : 0.0;
  r.collisionRate = windowed(g, QCollisionRate).value;
  r.wallHitRate = windowed(g, QWallHitRate).value;
  r.meanFreePath = windowed(g, QMeanFreePath).value;
  r.collisionTime = windowed(g, QMeanCollisionTime).value;
  // The mean speed against the Maxwell-Boltzmann mean sqrt(8 k T / (pi m))
  // at the gas's temperature, each species weighted by its molecules.
  r.meanSpeed = 0;
  r.maxwellMeanSpeed = 0;
  if (r.molecules > 0) {
    const double n1 = lastFrame(g, QMolecules1), n2 = lastFrame(g, QMolecules2);
    r.meanSpeed = (n1 * lastFrame(g, QMeanSpeed1) + n2 * lastFrame(g, QMeanSpeed2)) / r.molecules;
    for (int k = 0; k < g.setup.speciesCount; ++k) {
      const double share = (k == 0 ? n1 : n2) / r.molecules;
      r.maxwellMeanSpeed +=
          share * std::sqrt(8 * kBoltzmann * r.temperature / (kPi * g.setup.species[k].mass));
    }
  }
  r.effused = static_cast<long long>(g.effused[0] + g.effused[1]);
  r.molecules1 = lastFrame(g, QMolecules1);
  r.molecules2 = lastFrame(g, QMolecules2);
  r.temperature1 = lastFrame(g, QTemperature1);
  r.temperature2 = lastFrame(g, QTemperature2);
  r.effused1 = static_cast<long long>(g.effused[0]);
  r.effused2 = static_cast<long long>(g.effused[1]);
  return r;
}

#define LAB_NUMBER(name, field)                                 \
  CsvColumn<LabRow> {                                           \
    name, [](const LabRow& r) { return csvNumber(r.field, 9); } \
  }
#define LAB_INTEGER(name, field)                              \
  CsvColumn<LabRow> {                                         \
    name, [](const LabRow& r) { return csvInteger(r.field); } \
  }
#define LAB_COMMON_COLUMNS                                                                         \
  LAB_NUMBER("time_s", time), LAB_NUMBER("molecules", molecules),                                  \
      LAB_NUMBER("temperature_K", temperature), LAB_NUMBER("volume_m3", volume),                   \
      LAB_NUMBER("pressure_Pa", pressure), LAB_NUMBER("pressure_error_Pa", pressureError),         \
      LAB_NUMBER("ideal_pressure_Pa", idealPressure),                                              \
      LAB_NUMBER("virial_pressure_Pa", virialPressure),                                            \
      LAB_NUMBER("piston_pressure_Pa", pistonPressure),                                            \
      LAB_NUMBER("collision_rate_per_s", collisionRate),                                           \
      LAB_NUMBER("wall_hit_rate_per_s", wallHitRate),                                              \
      LAB_NUMBER("mean_free_path_m", meanFreePath),                                                \
      LAB_NUMBER("mean_collision_time_s", collisionTime), LAB_NUMBER("mean_speed_m_s", meanSpeed), \
      LAB_NUMBER("maxwell_mean_speed_m_s", maxwellMeanSpeed), LAB_INTEGER("effused", effused)

const CsvColumn<LabRow> kOneSpecies[] = {LAB_COMMON_COLUMNS};
const CsvColumn<LabRow> kTwoSpecies[] = {
    LAB_COMMON_COLUMNS,
    LAB_NUMBER("molecules_1", molecules1),
    LAB_NUMBER("molecules_2", molecules2),
    LAB_NUMBER("temperature_K_1", temperature1),
    LAB_NUMBER("temperature_K_2", temperature2),
    LAB_INTEGER("effused_1", effused1),
    LAB_INTEGER("effused_2", effused2),
};

std::span<const CsvColumn<LabRow>> columnsFor(int species) {
  if (species == 2) return kTwoSpecies;
  return kOneSpecies;
}

}  // namespace

std::string labCsvHeader(int species) {
  return csvHeader(columnsFor(species));
}

void appendLabCsvRow(std::string& text, const LabGas& gas) {
  appendCsvRow(text, columnsFor(gas.setup.speciesCount), rowOf(gas));
  text += '\n';
}

}  // namespace quendra::lab
