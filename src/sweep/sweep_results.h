// The results of a sweep: one row per run, read from the run's result file
// and set beside hard-sphere theory, and the means over the seeds of each
// packing fraction with their standard errors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "request/result_table.h"
#include "sweep/sweep_plan_file.h"

namespace quendra {

inline constexpr const char* kSweepCsvName = "sweep.csv";
inline constexpr const char* kSweepMeansName = "sweep-means.csv";

struct SweepRow {
  double packingFraction = 0;  // from N, d and V, to five significant digits
  long seed = 0;
  long molecules = 0;
  long boundary = 0;
  long container = 1;  // cube; the fast engine's gases are always in a cube
  long updates = 0;
  double temperature = 0;   // K
  double diameter = 0;      // m
  double moleculeMass = 0;  // kg
  double volume = 0;        // m^3
  double simulatedTime = 0;
  double idealPressure = 0;
  double zTheory = 0;
  double idealCollisionRate = 0;  // 1/s, kinetic theory of the dilute gas
  double enskogFactor = 0;
  double wallPressure = 0;
  double virialPressure = 0;
  double zMeasured = 0;  // virial pressure over ideal pressure: PV/(NkT)
  double pairCollisions = 0;
  double collisionRate = 0;   // 1/s, measured
  double collisionRatio = 0;  // measured over the dilute-gas rate
  double wallHits = 0;
  double meanSpeed = 0;          // m/s, theory
  double averagedMeanSpeed = 0;  // m/s, measured
};

SweepRow sweepRowOf(const ResultFile& result);

// Why a row cannot stand in a sweep's results (a field that is not finite or
// lies outside what a run can give, naming it); empty when it can.
std::string sweepRowRefusal(const SweepRow& row);

// The sweep's row of a fast run's summary file.
std::optional<SweepRow> readFastSummaryRow(const std::string& path, std::string& reason);

// Rows by packing fraction, then seed, then the other set-up; equal rows keep
// their order.
void sortSweepRows(std::vector<SweepRow>& rows);

// The CSV of the rows, with a header line.
std::string sweepCsv(const std::vector<SweepRow>& rows);

struct SweepMean {
  double packingFraction = 0;
  int runs = 0;
  double zMean = 0;
  double zStandardError = 0;  // 0 for a single run
  double zTheory = 0;
  double enskogFactor = 0;
  double collisionRatioMean = 0;
  double collisionRatioStandardError = 0;
};

// One mean per packing fraction, of rows sorted by sortSweepRows.
std::vector<SweepMean> sweepMeans(const std::vector<SweepRow>& sortedRows);
std::string sweepMeansCsv(const std::vector<SweepMean>& means);
// The means as a table for the terminal.
std::string sweepMeansTable(const std::vector<SweepMean>& means);

// The runs of a planned sweep that did not finish: missing, cut short or failed.
struct UnfinishedSweep {
  std::string directory;
  StoredPlan plan;  // its runs left out
  size_t planned = 0;
  std::vector<int> runs;
};

struct CollectedResults {
  std::vector<SweepRow> rows;         // sorted
  std::vector<std::string> problems;  // one line each: a run without a readable result
  std::vector<UnfinishedSweep> unfinished;
};

// The result files in each directory and in its subdirectories (one run
// each): where the directory holds a sweep's plan, every run of the plan,
// each missing one named.
CollectedResults collectResults(const std::vector<std::string>& directories);

}  // namespace quendra
