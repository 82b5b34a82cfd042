// The plan a sweep leaves in its directory before any run starts, so that a
// run that never began is missed by name, not dropped: sweep-plan.csv lists
// every run (its directory, packing fraction, seed and engine), and
// sweep-options.txt holds the options that made them, one line, and how the
// printed jobs run (the jobs file, the Slurm arrays). A later sweep with the
// same options resumes the sweep; --collect reads the plan to tell every run
// that did not finish and the line that runs just those again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

inline constexpr const char* kSweepPlanName = "sweep-plan.csv";
inline constexpr const char* kSweepOptionsName = "sweep-options.txt";
// With --print-jobs: line k is the shell command of run k.
inline constexpr const char* kSweepJobsName = "sweep-jobs.txt";

struct PlannedRun {
  int number = 0;             // 1, 2, ...
  std::string directoryName;  // "run-001"
  double packingFraction = 0;
  int seed = 0;
  bool fast = false;  // the fast engine's summary is its result, else QUENDRA.TMP
};

// How the printed jobs run as Slurm job arrays: task k of the array submitted
// with offset F runs the runs of task F + k, `runsPerTask` of them each.
struct SlurmArrays {
  std::string script;  // absolute
  int runsPerTask = 1;
  int tasksPerArray = 1000;  // the cluster's MaxArraySize less one
};

struct StoredPlan {
  std::string options;  // the sweep's options that make its runs, quoted for the shell
  std::vector<PlannedRun> runs;
  bool jobsPrinted = false;  // the directory holds kSweepJobsName
  std::optional<SlurmArrays> slurm;
};

std::string sweepPlanHeader();  // with its line break
std::string sweepPlanRow(const PlannedRun& run);
std::string sweepOptionsText(const StoredPlan& plan);  // the runs aside

// The plan stored in `directory`; nothing with an empty reason when there is
// none, nothing with the reason when it does not read (naming file and line).
std::optional<StoredPlan> readStoredPlan(const std::string& directory, std::string& reason);

// "3,7-9,12": run numbers, ascending, as ranges, with these marks between
// them, in a range and after each.
std::string numberRanges(const std::vector<int>& numbers, std::string_view between = ",",
                         std::string_view to = "-", std::string_view after = "");

}  // namespace quendra
