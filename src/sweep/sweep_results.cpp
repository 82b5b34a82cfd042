/*
 * Turns the numbers of finished runs into rows set beside hard-sphere theory, and the rows into
 * CSV text and a table for the terminal. A row comes either from the arrays of a result file or
 * from the named values of a fast run's summary, and both ways round the packing fraction alike,
 * so that runs of either kind can fall into one group. The range check is a separate step that the
 * two readers do not call themselves. Rows must be sorted before they are averaged, since the
 * averaging only joins neighbours. Nothing is kept between calls: the column tables are constants,
 * and each function works on what it is given.
 */
#include "sweep/sweep_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <tuple>

#include "frontend/result_file_reading.h"
#include "request/fast_run_summary.h"
#include "request/frontend_options.h"
#include "io/csv_table.h"
#include "model/run_parameters.h"
#include "model/statistics.h"
#include "model/theory.h"

namespace quendra {

namespace {

// The file keeps seven digits of d and V, so the packing fraction it gives is
// good to about six: five are kept, and 0.1 reads as 0.1, not 0.0999999. Runs
// of one packing fraction share N, d and V, and so this value exactly.
double fiveDigits(double value) {
  char text[32];
  // Rounding by way of decimal text gives the double nearest to the short decimal, so two values
  // that print alike come back bit for bit equal. sweepMeans compares packing fractions with ==
  // and depends on this.
  std::snprintf(text, sizeof text, "%.5g", value);
  return std::strtod(text, nullptr);
}

}  // namespace

// The indices are the layout of the result file's arrays and must change together with it. Nothing
// is checked here: a zero ideal pressure or simulated time goes straight into the divisions below,
// and sweepRowRefusal is what turns such a row away.
SweepRow sweepRowOf(const ResultFile& r) {
  SweepRow row;
  row.molecules = r.switches[0];
  row.seed = r.switches[5];
  row.updates = r.switches[6];
  row.boundary = r.switches[9];
  row.temperature = r.setUp[1];
  row.container = r.switches[3];
  row.diameter = r.setUp[2];
  row.moleculeMass = r.setUp[3];
  row.volume = r.setUp[4];
  // Needs the molecules, diameter and volume set above; the two theory values further down are
  // taken at this rounded fraction, so runs of one group share them exactly.
  row.packingFraction =
      fiveDigits(packingFraction(static_cast<int>(row.molecules), row.diameter, row.volume));
  row.idealPressure = r.theory[0];
  row.meanSpeed = r.theory[2];
  row.idealCollisionRate = r.theory[4];
  row.zTheory = hardSphereZ(row.packingFraction);
  row.enskogFactor = contactValue(row.packingFraction);
  row.wallPressure = r.measured[0];
  row.virialPressure = r.measured[1];
  row.wallHits = r.measured[2];
  row.pairCollisions = r.measured[3];
  row.simulatedTime = r.measured[4];
  row.averagedMeanSpeed = r.measured[5];
  // Z comes from the virial pressure, not the wall pressure: 1.2e5 Pa over an ideal 1.0e5 Pa gives
  // 1.2.
  row.zMeasured = row.virialPressure / row.idealPressure;
  // Must come before the ratio, which divides it again: 5000 collisions in 1e-9 s are 5e12 per
  // second, and over a dilute-gas rate of 4e12 the ratio is 1.25.
  row.collisionRate = row.pairCollisions / row.simulatedTime;
  row.collisionRatio = row.collisionRate / row.idealCollisionRate;
  return row;
}

// Only the first reason found is returned. The table is checked from top to bottom, so a bad input
// such as the volume is named before the packing fraction derived from it.
std::string sweepRowRefusal(const SweepRow& r) {
  struct Field {
    const char* name;
    double value;
    double low;  // the value must lie above this (or at it, where atLow)
    bool atLow;
  };
  // As a lower bound, minus infinity lets every finite number through, so a measured pressure or Z
  // may be negative.
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const Field fields[] = {
      {"molecules", static_cast<double>(r.molecules), 1, true},
      {"temperature", r.temperature, 0, false},
      {"diameter", r.diameter, 0, false},
      {"molecule mass", r.moleculeMass, 0, false},
      {"volume", r.volume, 0, false},
      {"packing fraction", r.packingFraction, 0, false},
      {"ideal pressure", r.idealPressure, 0, false},
      {"theory's collision rate", r.idealCollisionRate, 0, false},
      {"theory's mean speed", r.meanSpeed, 0, false},
      {"wall pressure", r.wallPressure, -kInfinity, false},
      {"virial pressure", r.virialPressure, -kInfinity, false},
      {"wall hits", r.wallHits, 0, true},
      {"pair collisions", r.pairCollisions, 0, true},
      {"simulated time", r.simulatedTime, 0, false},
      {"measured mean speed", r.averagedMeanSpeed, 0, true},
      {"Z", r.zMeasured, -kInfinity, false},
      {"collision rate", r.collisionRate, 0, true},
  };
  char text[200];
  for (const Field& f : fields) {
    // NaN fails either comparison, but plus infinity would pass as above the bound, hence the
    // separate test for a finite value. Molecules of 0 against a low of 1 give "its molecules is
    // 0, not a finite number of at least 1".
    const bool inRange = f.atLow ? f.value >= f.low : f.value > f.low;
    if (!std::isfinite(f.value) || !inRange) {
      std::snprintf(text, sizeof text, "its %s is %g, not a finite number %s %g", f.name,
                    f.value, f.atLow ? "of at least" : "above", f.low);
      return text;
    }
  }
  // No packing of spheres fills more than pi / sqrt(18) of the space.
  if (!(r.packingFraction < 0.75)) {
    // The limit lies a little above pi / sqrt(18), which is about 0.7405, so a fraction of 0.745
    // still passes here.
    std::snprintf(text, sizeof text, "its packing fraction is %g, more than spheres can fill",
                  r.packingFraction);
    return text;
  }
  if (r.molecules > 100'000'000) {
    return "its molecules are " + std::to_string(r.molecules) + ", more than any run holds";
  }
  if (r.boundary != BoundaryReflecting && r.boundary != BoundaryPeriodic) {
    return "its boundary is " + std::to_string(r.boundary) + ", not 1 (walls) or 2 (periodic)";
  }
  if (r.seed < -32768 || r.seed > 32767 || r.updates < -32768 || r.updates > 32767) {
    return "its seed or histogram updates lie outside the 16 bits the simulator keeps";
  }
  return {};
}

// The packing fraction has to stay the first key, as it brings the runs of one group together for
// sweepMeans. The doubles must not be NaN, which would leave the sort without a valid order;
// sweepRowRefusal refuses a NaN in any of these keys.
void sortSweepRows(std::vector<SweepRow>& rows) {
  auto key = [](const SweepRow& r) {
    // The tuple holds references into the row, so the lambda must take its row by reference: a
    // copy would be gone before the comparison.
    return std::tie(r.packingFraction, r.seed, r.molecules, r.temperature, r.diameter,
                    r.moleculeMass, r.boundary, r.updates);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&key](const SweepRow& a, const SweepRow& b) { return key(a) < key(b); });
}

namespace {

// The header and the rows are both made from this table, so a column's name and value cannot drift
// apart. The gnuplot script reads the resulting file, so check it when renaming or moving a
// column. The container is not written.
constexpr CsvColumn<SweepRow> kRowColumns[] = {
    {"packing_fraction", [](const SweepRow& r) { return csvNumber(r.packingFraction); }},
    {"seed", [](const SweepRow& r) { return csvInteger(r.seed); }},
    {"molecules", [](const SweepRow& r) { return csvInteger(r.molecules); }},
    {"temperature_K", [](const SweepRow& r) { return csvNumber(r.temperature); }},
    {"diameter_m", [](const SweepRow& r) { return csvNumber(r.diameter); }},
    {"molecule_mass_kg", [](const SweepRow& r) { return csvNumber(r.moleculeMass); }},
    {"volume_m3", [](const SweepRow& r) { return csvNumber(r.volume); }},
    {"boundary",
     [](const SweepRow& r) {
       // Any value other than periodic is written as walls, which relies on sweepRowRefusal having
       // let only the two boundaries through.
       return csvText(r.boundary == BoundaryPeriodic ? "periodic" : "walls");
     }},
    {"histogram_updates", [](const SweepRow& r) { return csvInteger(r.updates); }},
    {"simulated_time_s", [](const SweepRow& r) { return csvNumber(r.simulatedTime); }},
    {"ideal_pressure_Pa", [](const SweepRow& r) { return csvNumber(r.idealPressure); }},
    {"z_kolafa_labik_malijevsky", [](const SweepRow& r) { return csvNumber(r.zTheory); }},
    {"collision_rate_ideal_per_s",
     [](const SweepRow& r) { return csvNumber(r.idealCollisionRate); }},
    {"enskog_factor", [](const SweepRow& r) { return csvNumber(r.enskogFactor); }},
    {"wall_pressure_Pa", [](const SweepRow& r) { return csvNumber(r.wallPressure); }},
    {"virial_pressure_Pa", [](const SweepRow& r) { return csvNumber(r.virialPressure); }},
    {"z_measured", [](const SweepRow& r) { return csvNumber(r.zMeasured); }},
    {"pair_collisions", [](const SweepRow& r) { return csvNumber(r.pairCollisions); }},
    {"collision_rate_per_s", [](const SweepRow& r) { return csvNumber(r.collisionRate); }},
    {"collision_rate_ratio", [](const SweepRow& r) { return csvNumber(r.collisionRatio); }},
    {"wall_hits", [](const SweepRow& r) { return csvNumber(r.wallHits); }},
    {"mean_speed_theory_m_per_s", [](const SweepRow& r) { return csvNumber(r.meanSpeed); }},
    {"averaged_mean_speed_m_per_s",
     [](const SweepRow& r) { return csvNumber(r.averagedMeanSpeed); }},
};

// A group of one run has a standard error of 0 here, which means unknown and not exact; the runs
// column tells the two apart.
constexpr CsvColumn<SweepMean> kMeanColumns[] = {
    {"packing_fraction", [](const SweepMean& m) { return csvNumber(m.packingFraction); }},
    {"runs", [](const SweepMean& m) { return csvInteger(m.runs); }},
    {"z_mean", [](const SweepMean& m) { return csvNumber(m.zMean); }},
    {"z_standard_error", [](const SweepMean& m) { return csvNumber(m.zStandardError); }},
    {"z_kolafa_labik_malijevsky", [](const SweepMean& m) { return csvNumber(m.zTheory); }},
    {"enskog_factor", [](const SweepMean& m) { return csvNumber(m.enskogFactor); }},
    {"collision_ratio_mean", [](const SweepMean& m) { return csvNumber(m.collisionRatioMean); }},
    {"collision_ratio_standard_error",
     [](const SweepMean& m) { return csvNumber(m.collisionRatioStandardError); }},
};

// The row type is deduced from both arguments, so a table cannot be paired with rows of another
// type. With no rows the result is still the header line.
template <typename Row, std::size_t N>
std::string csvOf(const CsvColumn<Row> (&columns)[N], const std::vector<Row>& rows) {
  std::string csv = csvHeader<Row>(columns) + '\n';
  for (const Row& row : rows) {
    appendCsvRow<Row>(csv, columns, row);
    csv += '\n';
  }
  return csv;
}

}  // namespace

std::string sweepCsv(const std::vector<SweepRow>& rows) {
  return csvOf(kRowColumns, rows);
}

// Each pass takes the half-open range from start to end of equal fractions: 0.1, 0.1, 0.2 gives
// rows 0 to 2 as two runs, then row 2 to 3 as one. Unsorted rows such as 0.1, 0.2, 0.1 would give
// 0.1 two separate means. No rows give no means.
std::vector<SweepMean> sweepMeans(const std::vector<SweepRow>& rows) {
  std::vector<SweepMean> means;
  size_t start = 0;
  while (start < rows.size()) {
    size_t end = start;
    std::vector<double> z;
    std::vector<double> ratio;
    // At least the row at start, so that no value (NaN) can hold the loop.
    while (end < rows.size() &&
           (end == start || rows[end].packingFraction == rows[start].packingFraction)) {
      z.push_back(rows[end].zMeasured);
      ratio.push_back(rows[end].collisionRatio);
      ++end;
    }
    SweepMean mean;
    mean.packingFraction = rows[start].packingFraction;
    mean.runs = static_cast<int>(end - start);
    const MeanAndError zSpread = meanAndStandardError(z);
    const MeanAndError ratioSpread = meanAndStandardError(ratio);
    mean.zMean = zSpread.mean;
    mean.zStandardError = zSpread.standardError;
    mean.collisionRatioMean = ratioSpread.mean;
    mean.collisionRatioStandardError = ratioSpread.standardError;
    // Theory depends on the packing fraction alone, so it is computed once for the group and not
    // averaged.
    mean.zTheory = hardSphereZ(mean.packingFraction);
    mean.enskogFactor = contactValue(mean.packingFraction);
    means.push_back(mean);
    start = end;
  }
  return means;
}

std::string sweepMeansCsv(const std::vector<SweepMean>& means) {
  return csvOf(kMeanColumns, means);
}

std::string sweepMeansTable(const std::vector<SweepMean>& means) {
  std::string table;
  char line[160];
  std::snprintf(line, sizeof line, "%-9s %5s  %-20s %-10s  %-20s %s\n", "packing", "runs",
                "Z = PV/(NkT)", "theory", "collisions / ideal", "Enskog");
  table += line;
  std::snprintf(line, sizeof line, "%-9s %5s  %-20s %-10s  %-20s %s\n", "fraction", "", "measured",
                "(KLM)", "measured", "factor");
  table += line;
  bool single = false;
  for (const SweepMean& m : means) {
    if (m.runs < 2) {
      // One run has no spread to measure: no error bar, rather than +/- 0.
      single = true;
      // Both forms fill the 20 characters of the heading's column: here 7 + 1 + 12, and with an
      // error bar 7 + 5 + 8. Change the widths together or the columns no longer line up.
      std::snprintf(line, sizeof line, "%-9.4f %5d  %7.4f %-12s %-10.4f  %7.4f %-12s %.4f\n",
                    m.packingFraction, m.runs, m.zMean, "(one run)", m.zTheory,
                    m.collisionRatioMean, "(one run)", m.enskogFactor);
    } else {
      std::snprintf(line, sizeof line,
                    "%-9.4f %5d  %7.4f +/- %-8.4f %-10.4f  %7.4f +/- %-8.4f %.4f\n",
                    m.packingFraction, m.runs, m.zMean, m.zStandardError, m.zTheory,
                    m.collisionRatioMean, m.collisionRatioStandardError, m.enskogFactor);
    }
    table += line;
  }
  if (single) {
    // Added once below the table, however many of its lines rest on one run.
    table += "one seed gives no error bar: --seeds 2 or more measures the spread over seeds\n";
  }
  return table;
}

// On failure the reason is set by whichever step failed: reading, parsing or looking up a value.
// Only presence and finiteness are tested here; the ranges are left to sweepRowRefusal.
std::optional<SweepRow> readFastSummaryRow(const std::string& path, std::string& reason) {
  const auto text = readWholeFile(path, reason);
  if (!text) return std::nullopt;
  const auto summary = parseFastSummary(*text, reason);
  if (!summary) return std::nullopt;
  bool complete = true;
  auto value = [&](const char* name) {
    const auto found = summary->find(name);
    if (found != summary->end() && std::isfinite(found->second)) return found->second;
    // Only the first missing name is kept. The lookup then returns 0 and the rest carry on, so
    // with both volume_m3 and Z absent the reason names volume_m3, the one asked for earlier.
    if (complete) reason = "the summary has no finite " + std::string(name);
    complete = false;
    return 0.0;
  };
  SweepRow row;
  // The summary's values are doubles, so whole numbers are rounded to the nearest and not cut off:
  // 199.9999999 becomes 200.
  row.molecules = std::lround(value("molecules"));
  row.seed = std::lround(value("seed"));
  row.boundary = value("periodic") != 0 ? BoundaryPeriodic : BoundaryReflecting;
  row.updates = 0;  // no histogram: the run is counted in collisions
  row.temperature = value("temperature");
  row.diameter = value("diameter_m");
  row.moleculeMass = value("molecule_mass_kg");
  row.volume = value("volume_m3");
  row.packingFraction =
      fiveDigits(packingFraction(static_cast<int>(row.molecules), row.diameter, row.volume));
  row.idealPressure = value("ideal_pressure");
  row.meanSpeed = value("theory_mean_speed");
  row.idealCollisionRate = value("ideal_collision_rate");
  row.zTheory = hardSphereZ(row.packingFraction);
  row.enskogFactor = contactValue(row.packingFraction);
  row.wallPressure = value("wall_pressure");
  row.virialPressure = value("pressure");
  row.wallHits = value("wall_hits");
  row.pairCollisions = value("collisions");
  row.simulatedTime = value("simulated_time");
  row.averagedMeanSpeed = value("mean_speed");
  // Z and the collision rate are taken as the summary states them, where sweepRowOf derives them;
  // only the ratio is computed here.
  row.zMeasured = value("Z");
  row.collisionRate = value("collision_rate");
  row.collisionRatio = row.collisionRate / row.idealCollisionRate;
  // Has to follow the last lookup: until then the row may hold zeros put in for missing values,
  // and such a row must not be returned.
  if (!complete) return std::nullopt;
  return row;
}

}  // namespace quendra
