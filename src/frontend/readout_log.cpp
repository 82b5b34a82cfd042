/*
 * Logs the readouts of a run as CSV, one row per call of record. Opening writes the header, each
 * record turns the state into a ReadoutRow and formats it through kColumns, and close commits the
 * file. The header and the rows come from the same column table, so they cannot disagree in order
 * or number.
 */
#include "frontend/readout_log.h"

#include "io/csv_table.h"
#include "run/simulation.h"

namespace quendra {

std::array<double, 6> shownReadouts(const RunState& state) {
  const Measurements& m = state.measurements;
  const double t = m.simulatedTime;
  // The larger of the two pressures is the one shown. The mean speed falls back to the current one
  // while the time average is still 0.
  return {m.virialPressure > m.wallPressure ? m.virialPressure : m.wallPressure,
          m.pairCollisionCount / t,
          m.wallHitCount / t,
          m.averagedMeanSpeed == 0 ? m.currentMeanSpeed : m.averagedMeanSpeed,
          m.currentRmsSpeed,
          t};
}

namespace {

struct ReadoutRow {
  long long countedCycle;
  double simulatedTime;
  std::array<double, 6> shown;
};

// Seventeen digits give every double back exactly.
constexpr CsvColumn<ReadoutRow> kColumns[] = {
    {"counted_cycle", [](const ReadoutRow& r) { return csvInteger(r.countedCycle); }},
    {"simulated_time_s", [](const ReadoutRow& r) { return csvNumber(r.simulatedTime, 17); }},
    {"pressure_Pa", [](const ReadoutRow& r) { return csvNumber(r.shown[0], 17); }},
    {"collision_rate_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[1], 17); }},
    {"wall_hit_rate_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[2], 17); }},
    {"mean_speed_m_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[3], 17); }},
    {"rms_speed_m_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[4], 17); }},
    {"time_readout_s", [](const ReadoutRow& r) { return csvNumber(r.shown[5], 17); }},
};

}  // namespace

std::string readoutLogHeader() {
  return csvHeader<ReadoutRow>(kColumns);
}

ReadoutLog::~ReadoutLog() {
  // The reason for a failed commit is lost here; a caller who needs it must call close first.
  close();
}

std::string ReadoutLog::open(const std::string& path) {
  // A log still open is committed before its file object is used for another path.
  close();
  if (std::string failure = file_.open(path); !failure.empty()) return failure;
  file_.write(readoutLogHeader() + '\n');
  line_.reserve(512);
  return {};
}

void ReadoutLog::record(const RunState& state) {
  if (!file_.isOpen()) return;
  const ReadoutRow row{static_cast<long long>(state.loop.countedCycles),
                       state.measurements.simulatedTime, shownReadouts(state)};
  // Clearing keeps the capacity reserved in open, so the same buffer serves row after row.
  line_.clear();
  appendCsvRow<ReadoutRow>(line_, kColumns, row);
  line_ += '\n';
  file_.write(line_);
}

std::string ReadoutLog::close() {
  // With no file open there is nothing to commit, and the empty string reads as success.
  if (!file_.isOpen()) return {};
  return file_.commit();
}

}  // namespace quendra
