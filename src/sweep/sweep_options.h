// The options of `quendra sweep`: which packing fractions and seeds to run,
// how many runs at once, where the results go, and the front end's options
// for the gas that every run shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sweep/sweep_slurm.h"

namespace quendra {

enum class SweepMode {
  Run,        // run every simulation here, then write the CSV and plots
  PrintJobs,  // print one shell command per run for another scheduler
  Collect,    // build the CSV and plots from result files left by those commands
};

// What differs between the runs of a sweep unless the options say otherwise:
// the lesson of a dense gas in a periodic box, drawn as dots for speed.
inline constexpr double kSweepDefaultFrom = 0.05;
inline constexpr double kSweepDefaultTo = 0.3;
inline constexpr int kSweepDefaultSteps = 6;
inline constexpr int kSweepDefaultSeeds = 4;
inline constexpr const char* kSweepDefaultUpdates = "500";

struct SweepRun {
  int number = 0;             // 1, 2, ... in the order of the plan
  std::string directoryName;  // "run-001"
  double packingFraction = 0;
  std::int16_t seed = 0;
  std::vector<std::string> frontEndArguments;  // the quendra options of this run alone
  std::vector<std::string> words;              // the simulator's fourteen words
};

struct SweepPlan {
  SweepMode mode = SweepMode::Run;
  std::vector<double> packingFractions;
  std::vector<int> seeds;
  // Every fraction with every seed, fraction first; made for SweepMode::Run
  // alone (printed jobs are made one at a time, see planSweepRun).
  std::vector<SweepRun> runs;
  std::vector<std::string> sharedArguments;  // the quendra options of every run
  bool fastEngine = false;
  int moleculeCount = 0;
  std::string outDirectory;  // as given; empty for a new timestamped one
  int jobs = 1;
  std::vector<std::string> collectDirectories;
  // The options that make the runs, quoted for the shell: the same options
  // with the same --out resume the sweep.
  std::string definition;
  bool slurm = false;  // with --print-jobs: also write a Slurm job-array script
  SlurmSettings slurmSettings;
};

struct SweepOptionsOutcome {
  bool proceed = false;  // false: print text and end with exitStatus
  int exitStatus = 0;    // 0 after --help, 2 after a bad option
  std::string text;      // help for standard output, or one error line for standard error
  SweepPlan plan;
};

// Reads the options after `quendra sweep`; `processors` is the default of --jobs.
SweepOptionsOutcome parseSweepOptions(std::span<const std::string> arguments, int processors);

// The number of runs of `plan`: every packing fraction with every seed.
size_t sweepRunCount(const SweepPlan& plan);

// Run `index` (from 0) of `plan`, made now: its directory, options and words.
SweepRun planSweepRun(const SweepPlan& plan, size_t index);

// The processors this process may run on.
int availableProcessors();

}  // namespace quendra
