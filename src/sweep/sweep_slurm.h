// The printed jobs of a sweep as Slurm job arrays. The script holds no
// command: array task k reads its lines of the jobs file (line k of it, or
// its M lines with --runs-per-task M), offset by the script's argument, so
// that it stays small for any number of runs, and a plan larger than the
// cluster's MaxArraySize is submitted as several arrays of one script, each
// on its own: `sbatch --array=1-1000 FILE 0`, `sbatch --array=1-500 FILE 1000`.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sweep/sweep_plan_file.h"

namespace quendra {

// What --slurm and the options beside it ask for.
struct SlurmSettings {
  std::string script;  // where the batch script goes, as given
  int runsPerTask = 1;
  long maxArraySize = 1001;      // Slurm's default: array indices 0 to 1000
  std::string time = "1:00:00";  // each task's time limit
  std::string memory = "1G";     // each task's memory
  int throttle = 0;              // tasks of an array running at once; 0 for no bound
};

// The arrays of `settings` for the script written at `script` (absolute).
SlurmArrays slurmArraysOf(const SlurmSettings& settings, const std::string& script);

// The batch script of `runs` runs whose commands are the lines of `jobsFile`,
// its output files in `sweepDirectory` (both absolute; Slurm reads %, \ and "
// in the output's name as its own, so the directory must hold none of them).
std::string slurmScript(const SlurmSettings& settings, const SlurmArrays& arrays, size_t runs,
                        const std::string& sweepDirectory, const std::string& jobsFile);

// One sbatch line per array that together submit every run.
std::vector<std::string> sbatchLines(const SlurmArrays& arrays, size_t runs, int throttle);

// The sbatch lines that submit just the tasks holding `runs` (ascending) again.
std::vector<std::string> sbatchRerunLines(const SlurmArrays& arrays, const std::vector<int>& runs);

}  // namespace quendra
