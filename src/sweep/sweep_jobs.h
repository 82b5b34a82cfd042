// A sweep's jobs printed for another scheduler: one shell command per run on
// standard output and in the jobs file beside the runs, the plan, and with
// --slurm the batch script, all written as the runs are planned, so that the
// first line comes at once and a million jobs need the memory of one. A
// reader that stops reading (| head) ends it with nothing written.
#pragma once

#include <filesystem>
#include <string>

#include "sweep/sweep_options.h"
#include "sweep/sweep_plan_file.h"
#include "sweep/sweep_run.h"

namespace quendra {

// The front end that runs every gas: the one built beside the simulator.
std::string sweepFrontEnd(const SweepTools& tools);

PlannedRun plannedRunOf(const SweepRun& run, bool fast);

// A name for a new sweep directory in the working directory, from the local time.
std::filesystem::path newSweepDirectoryName();

// Prints the jobs of `plan` (SweepMode::PrintJobs); returns the exit status.
int printSweepJobs(const SweepPlan& plan, const SweepTools& tools);

}  // namespace quendra
