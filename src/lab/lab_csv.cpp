/*
 * Turns the state of a lab gas into CSV text. For a frame row, rowOf gathers last-frame values,
 * window averages and theoretical comparisons into a LabRow, and a column table picked by the
 * number of species prints it; the header comes from the same table. Names of species are put in
 * afterwards, by rewriting the header of finished text. The profile across x goes its own way,
 * with a fixed header and one line a slab.
 */
#include "lab/lab_csv.h"

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "io/csv_table.h"
#include "lab/lab_dynamics.h"
#include "lab/lab_stages.h"

namespace quendra::lab {
namespace {

// What one CSV row reports, taken from the gas after a frame.
struct LabRow {
  // SI units throughout, as the column names say; nothing is converted when a row is printed.
  double time, molecules, temperature, volume, pressure, pressureError, idealPressure;
  double virialPressure, pistonPressure, collisionRate, wallHitRate, meanFreePath, collisionTime;
  double meanSpeed, maxwellMeanSpeed;
  long long effused;
  // Filled for one species as well, but printed only by the two-species table.
  double molecules1, molecules2, temperature1, temperature2;
  long long effused1, effused2;
  // The ideal gas on the volume the centres reach and hard spheres in this box,
  // as the walls' pressure is measured; the heat into the gas through each face.
  double reachedIdealPressure, hardSpherePressure;
  std::array<double, kFaces> heat;
  // Molecules out of the holes a second, measured over the window and free-molecular.
  std::array<double, kMaxSpecies> effusionRate, freeMolecular;
};

// Reads the gas without changing it. Values from lastFrame describe the latest frame alone, while
// those from windowed are averages over the measuring window, so the two kinds in one row cover
// different spans of time.
LabRow rowOf(const LabGas& g) {
  LabRow r{};
  // Fetched once, because the value and its error bar belong to the same estimate.
  const Estimate p = windowed(g, QPressure);
  r.time = g.now;
  r.molecules = lastFrame(g, QMolecules);
  r.temperature = lastFrame(g, QTemperature);
  r.volume = lastFrame(g, QVolume);
  r.pressure = p.value;
  r.pressureError = p.error;
  // N k T / V over the whole box volume, unlike reachedIdealPressure, which uses only the part the
  // centres can reach.
  r.idealPressure = r.molecules * kBoltzmann * r.temperature / r.volume;
  r.virialPressure = windowed(g, QVirialPressure).value;
  // The quantities for the faces follow one another in face order, so adding a face's index picks
  // its own; XHigh is the piston's face. A periodic box has no walls and reports 0.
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
  // An empty gas keeps both speeds at 0 instead of dividing by zero.
  if (r.molecules > 0) {
    const double n1 = lastFrame(g, QMolecules1), n2 = lastFrame(g, QMolecules2);
    r.meanSpeed = (n1 * lastFrame(g, QMeanSpeed1) + n2 * lastFrame(g, QMeanSpeed2)) / r.molecules;
    for (int k = 0; k < g.setup.speciesCount; ++k) {
      // With 75 molecules of the first species and 25 of the second, the shares are 0.75 and 0.25.
      // Both species use the temperature of the whole gas, not their own.
      const double share = (k == 0 ? n1 : n2) / r.molecules;
      r.maxwellMeanSpeed +=
          share * std::sqrt(8 * kBoltzmann * r.temperature / (kPi * g.setup.species[k].mass));
    }
  }
  // Running counts of molecules lost through holes, not averages over the window.
  r.effused = static_cast<long long>(g.effused[0] + g.effused[1]);
  r.molecules1 = lastFrame(g, QMolecules1);
  r.molecules2 = lastFrame(g, QMolecules2);
  r.temperature1 = lastFrame(g, QTemperature1);
  r.temperature2 = lastFrame(g, QTemperature2);
  r.effused1 = static_cast<long long>(g.effused[0]);
  r.effused2 = static_cast<long long>(g.effused[1]);
  const std::array<double, kMaxSpecies> n{r.molecules1, r.molecules2},
      t{r.temperature1, r.temperature2};
  const bool walls = g.setup.boundary == LabBoundary::Walls;
  const double d = meanDiameter(g.setup, n);
  // The box now: high.x holds the piston only where it last stopped.
  const Vec3 edges{detail::pistonAt(g, g.now), g.high.y, g.high.z};
  r.reachedIdealPressure = reachedIdealPressure(edges, r.molecules, d, r.temperature, walls);
  r.hardSpherePressure = hardSpheresInLabBox(edges, g.setup, n, r.temperature).pressure;
  for (int f = 0; f < kFaces; ++f)
    r.heat[f] = windowed(g, static_cast<Quantity>(QHeatFlow0 + f)).value;
  double area = 0;
  // The holes of all faces are added up, since the free-molecular rate is given for the gas as a
  // whole and not face by face.
  for (const WallSetting& w : g.walls) area += w.holeArea;
  for (int k = 0; k < kMaxSpecies; ++k) {
    r.effusionRate[k] = windowed(g, k == 0 ? QEffusionRate1 : QEffusionRate2).value;
    // A species the gas does not have gets 0, and its missing set-up entry is not consulted.
    r.freeMolecular[k] =
        k < g.setup.speciesCount ? freeMolecularEffusion(g.setup, g.high, n, t, area, k) : 0;
  }
  return r;
}

// The field is pasted as text after "r.", so an element such as heat[XLow] works as well as a
// plain member. The lambda captures nothing, which lets it convert to the function pointer that
// CsvColumn holds.
#define LAB_NUMBER(name, field)                                 \
  CsvColumn<LabRow> {                                           \
    name, [](const LabRow& r) { return csvNumber(r.field, 9); } \
  }
#define LAB_INTEGER(name, field)                              \
  CsvColumn<LabRow> {                                         \
    name, [](const LabRow& r) { return csvInteger(r.field); } \
  }
// Shared by both tables, so these columns keep the same names and places whether the gas has one
// species or two.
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
      LAB_NUMBER("maxwell_mean_speed_m_s", maxwellMeanSpeed), LAB_INTEGER("effused", effused),     \
      LAB_NUMBER("reached_ideal_pressure_Pa", reachedIdealPressure),                               \
      LAB_NUMBER("hard_sphere_pressure_Pa", hardSpherePressure),                                   \
      LAB_NUMBER("heat_in_W_xlow", heat[XLow]), LAB_NUMBER("heat_in_W_xhigh", heat[XHigh]),        \
      LAB_NUMBER("heat_in_W_ylow", heat[YLow]), LAB_NUMBER("heat_in_W_yhigh", heat[YHigh]),        \
      LAB_NUMBER("heat_in_W_zlow", heat[ZLow]), LAB_NUMBER("heat_in_W_zhigh", heat[ZHigh])

const CsvColumn<LabRow> kOneSpecies[] = {
    LAB_COMMON_COLUMNS,
    LAB_NUMBER("effusion_rate_per_s", effusionRate[0]),
    LAB_NUMBER("free_molecular_effusion_per_s", freeMolecular[0]),
};
// The endings _1 and _2 are what withSpeciesNames looks for. A column that is not a species' own
// must not end that way, or it would be renamed too.
const CsvColumn<LabRow> kTwoSpecies[] = {
    LAB_COMMON_COLUMNS,
    LAB_NUMBER("molecules_1", molecules1),
    LAB_NUMBER("molecules_2", molecules2),
    LAB_NUMBER("temperature_K_1", temperature1),
    LAB_NUMBER("temperature_K_2", temperature2),
    LAB_INTEGER("effused_1", effused1),
    LAB_INTEGER("effused_2", effused2),
    LAB_NUMBER("effusion_rate_per_s_1", effusionRate[0]),
    LAB_NUMBER("effusion_rate_per_s_2", effusionRate[1]),
    LAB_NUMBER("free_molecular_effusion_per_s_1", freeMolecular[0]),
    LAB_NUMBER("free_molecular_effusion_per_s_2", freeMolecular[1]),
};

// Any count other than 2 gets the one-species table. The span points at a table of static
// lifetime, so it stays valid after the return.
std::span<const CsvColumn<LabRow>> columnsFor(int species) {
  if (species == 2) return kTwoSpecies;
  return kOneSpecies;
}

}  // namespace

std::string labCsvHeader(int species) {
  return csvHeader(columnsFor(species));
}

// Here k counts from 0, so the first species gives "_1". If either name is empty or both are the
// same, both species fall back to numbers, which keeps their columns distinct.
std::string speciesColumnSuffix(std::span<const std::string> names, int k) {
  const bool named =
      names.size() == 2 && !names[0].empty() && !names[1].empty() && names[0] != names[1];
  return "_" + (named ? names[static_cast<std::size_t>(k)] : std::to_string(k + 1));
}

std::string withSpeciesNames(std::string csv, const LabSetup& setup) {
  if (setup.speciesCount != 2) return csv;
  // Without a line break find returns npos, the largest size, and the minimum becomes the length
  // of the text: a header alone is handled too.
  const std::size_t end = std::min(csv.find('\n'), csv.size());
  std::string header;
  std::size_t at = 0;
  // The last column ends at `end` and sets `at` one past it, which stops the loop. The test
  // includes equality so that an empty last column is still visited.
  while (at <= end) {
    std::size_t comma = csv.find(',', at);
    if (comma == std::string::npos || comma > end) comma = end;
    std::string column = csv.substr(at, comma - at);
    for (int k = 0; k < 2; ++k) {
      const std::string numbered = "_" + std::to_string(k + 1);
      if (column.size() > numbered.size() &&
          column.compare(column.size() - numbered.size(), numbered.size(), numbered) == 0) {
        column = column.substr(0, column.size() - numbered.size()) +
                 speciesColumnSuffix(std::span(setup.speciesName.data(), 2), k);
        // Stops after one replacement: were the first species named "gas_2", "molecules_1" would
        // become "molecules_gas_2", and the next pass would take its ending for the second
        // species' number.
        break;
      }
    }
    header += column;
    if (comma < end) header += ',';
    at = comma + 1;
  }
  // The line break and the rows are carried over untouched.
  return header + csv.substr(end);
}

// The header above these rows must come from labCsvHeader with the same number of species, or the
// columns will not line up.
void appendLabCsvRow(std::string& text, const LabGas& gas) {
  appendCsvRow(text, columnsFor(gas.setup.speciesCount), rowOf(gas));
  text += '\n';
}

// Both vectors are filled by profiles and read with one index, so they must have the same length.
// With no slabs only the header is returned.
std::string labProfileCsv(const LabGas& gas) {
  std::vector<double> density, temperature;
  profiles(gas, true, density, temperature);
  std::string text = "x_nm,density_per_nm3,temperature_K\n";
  const double length = gas.high.x, slabs = static_cast<double>(density.size());
  for (std::size_t s = 0; s < density.size(); ++s) {
    // The middle of the slab, in nm: ten slabs over 20 nm give 1, 3, and so on up to 19.
    appendCsvField(text, csvNumber((s + 0.5) / slabs * length * 1e9, 9));
    text += ',';
    // From per m^3 to per nm^3: 2.5e25 becomes 0.025.
    appendCsvField(text, csvNumber(density[s] * 1e-27, 9));
    text += ',';
    appendCsvField(text, csvNumber(temperature[s], 9));
    text += '\n';
  }
  return text;
}

}  // namespace quendra::lab
