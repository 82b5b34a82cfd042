/*
 * Writes a run's readouts to a CSV file, one row for each call of record, below a settings line
 * and a header. open starts the file and sets the stored sums to zero; record then writes the
 * values as shown on the screen and the values of the last period, found by subtracting the sums
 * kept from the row before. close commits the file under its name. The stored sums belong to one
 * run, so another run needs a new call of open.
 */
#include "request/readout_log.h"

#include <cstdio>

#include "io/csv_table.h"
#include "model/run_parameters.h"
#include "run/simulation.h"

namespace quendra {

std::array<double, 6> shownReadouts(const RunState& state) {
  const Measurements& m = state.measurements;
  const double t = m.simulatedTime;
  // Of the two pressures the larger is shown, and the current mean speed stands in while the
  // averaged one is still 0. The order is fixed, as the CSV columns pick these values by index.
  return {m.virialPressure > m.wallPressure ? m.virialPressure : m.wallPressure,
          m.pairCollisionCount / t,
          m.wallHitCount / t,
          m.averagedMeanSpeed == 0 ? m.currentMeanSpeed : m.averagedMeanSpeed,
          m.currentRmsSpeed,
          t};
}

namespace {

// The first five shown values become columns; the sixth, the time, is written from simulatedTime
// instead. The period values stay 0 when no time has passed since the last row.
struct ReadoutRow {
  long long countedCycle;
  double simulatedTime;
  std::array<double, 6> shown;
  double periodWallPressure;
  double periodVirialPressure;
  double periodCollisionRate;
  double periodWallHitRate;
  double meanSpeedNow;
};

// Seventeen digits give every double back exactly. The readouts as shown are
// running averages from the start; the period_ columns hold the same
// quantities over the readout period alone, so that they show the fluctuations.
constexpr CsvColumn<ReadoutRow> kColumns[] = {
    {"counted_cycle", [](const ReadoutRow& r) { return csvInteger(r.countedCycle); }},
    {"simulated_time_s", [](const ReadoutRow& r) { return csvNumber(r.simulatedTime, 17); }},
    {"pressure_Pa", [](const ReadoutRow& r) { return csvNumber(r.shown[0], 17); }},
    {"collision_rate_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[1], 17); }},
    {"wall_hit_rate_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[2], 17); }},
    {"mean_speed_m_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[3], 17); }},
    {"rms_speed_m_per_s", [](const ReadoutRow& r) { return csvNumber(r.shown[4], 17); }},
    {"period_wall_pressure_Pa",
     [](const ReadoutRow& r) { return csvNumber(r.periodWallPressure, 17); }},
    {"period_virial_pressure_Pa",
     [](const ReadoutRow& r) { return csvNumber(r.periodVirialPressure, 17); }},
    {"period_collision_rate_per_s",
     [](const ReadoutRow& r) { return csvNumber(r.periodCollisionRate, 17); }},
    {"period_wall_hit_rate_per_s",
     [](const ReadoutRow& r) { return csvNumber(r.periodWallHitRate, 17); }},
    {"mean_speed_now_m_per_s", [](const ReadoutRow& r) { return csvNumber(r.meanSpeedNow, 17); }},
};

}  // namespace

std::string readoutLogHeader() {
  return csvHeader<ReadoutRow>(kColumns);
}

// The destructor drops the reason close may return, so a caller who needs to know of a failure
// must call close first.
ReadoutLog::~ReadoutLog() {
  close();
}

std::string readoutSettingsLine(const RunParameters& p, const std::string& gasName, int seed,
                                const std::string& words) {
  // The text is cut at 399 characters, which a long gas name or a long list of words could reach.
  char line[400];
  // The molar mass is stored in tenths of a g/mol: 280 is printed as 28.
  std::snprintf(line, sizeof line,
                "# %s: %d molecules at %.10g K, diameter %.10g nm, molar mass %.10g g/mol, %s of "
                "%.4g nm^3, %s, %s, seed %d%s; %s",
                gasName.c_str(), static_cast<int>(p.moleculeCount), p.temperature, p.diameter,
                p.molarMass / 10, p.container == ContainerSphere ? "sphere" : "cube", p.volume,
                p.boundary == BoundaryPeriodic ? "periodic boundaries" : "reflecting walls",
                p.pairCollisions == PairCollisionsOn ? "collisions on" : "no collisions", seed,
                p.seed == 0 ? " (from the clock)" : "", words.c_str());
  return line;
}

std::string ReadoutLog::open(const std::string& path, const std::string& settingsLine) {
  // A log still open is committed first, so opening a second path does not lose the first file.
  close();
  if (std::string failure = file_.open(path); !failure.empty()) return failure;
  std::string settings = settingsLine;
  // A line break in the settings would push the rest of them onto a line that reads as the header.
  for (char& c : settings) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  file_.write(settings + '\n' + readoutLogHeader() + '\n');
  // Room for a whole row is taken here, as twelve columns of about 25 characters need some 300.
  // Clearing the string keeps its room, so record can append while the gas runs without growing
  // it.
  line_.reserve(768);
  // Sums of zero make the first period reach back to the start of the run.
  lastTime_ = lastWallImpulse_ = lastVirial_ = lastCollisions_ = lastWallHits_ = 0;
  return {};
}

void ReadoutLog::record(const RunState& state) {
  if (!file_.isOpen()) return;
  const Measurements& m = state.measurements;
  // The time since the last row divides each difference: 300 collisions in 2e-12 s are 1.5e14 per
  // second.
  const double dt = m.simulatedTime - lastTime_;
  ReadoutRow row{static_cast<long long>(state.loop.countedCycles), m.simulatedTime,
                 shownReadouts(state), 0, 0, 0, 0, m.currentMeanSpeed};
  if (dt > 0) {
    row.periodWallPressure = (m.wallImpulseSum - lastWallImpulse_) * state.model.pressureFactor / dt;
    // The collisions of the period give the excess of Z over 1, hence the added 1: an excess of
    // 0.5 gives 1.5 times the ideal pressure.
    row.periodVirialPressure =
        ((m.collisionVirialSum - lastVirial_) * m.virialFactor / dt + 1) * state.model.idealPressure;
    row.periodCollisionRate = (m.pairCollisionCount - lastCollisions_) / dt;
    row.periodWallHitRate = (m.wallHitCount - lastWallHits_) / dt;
  }
  // The sums move on only after the row has used the old ones, and also when dt was 0.
  lastTime_ = m.simulatedTime;
  lastWallImpulse_ = m.wallImpulseSum;
  lastVirial_ = m.collisionVirialSum;
  lastCollisions_ = m.pairCollisionCount;
  lastWallHits_ = m.wallHitCount;
  line_.clear();
  appendCsvRow<ReadoutRow>(line_, kColumns, row);
  line_ += '\n';
  file_.write(line_);
}

std::string ReadoutLog::close() {
  // With nothing open there is no failure to report, which lets open and the destructor call this
  // without a test.
  if (!file_.isOpen()) return {};
  return file_.commit();
}

}  // namespace quendra
