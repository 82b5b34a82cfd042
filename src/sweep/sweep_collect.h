// What one run of a sweep left: a whole result, nothing (it never began, or
// was killed before its end), a run cut short by a signal (scancel, a time
// limit: the program writes its files as on Escape), or files that do not
// read. And the lines that run again just the runs of a planned sweep that
// did not finish.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_plan_file.h"
#include "sweep/sweep_results.h"

namespace quendra {

enum class RunEnd { Finished, Missing, CutShort, Failed };

struct CollectedRun {
  RunEnd end = RunEnd::Missing;
  std::optional<SweepRow> row;  // with Finished alone
  std::string reason;           // why not, naming the directory or file
};

// The run in `directory`. A run of a stored plan has a known engine, and an
// exact one must have left its summary (which says whether it was cut
// short); an unplanned directory is taken by what it holds, and a summary
// beside its result file is heeded where there is one. Links are not
// followed: neither a run's directory nor its files may be one.
CollectedRun collectRun(const std::string& directory, std::optional<bool> plannedFast);

// "run-003 (packing fraction 0.1, seed 3)"
std::string describePlannedRun(const PlannedRun& run);

// The command that runs (or resumes) the sweep of these options in `directory`.
std::string resumeCommand(const std::string& frontEnd, const std::string& options,
                          const std::string& directory);

// A line to run, as it is when it holds no control byte (however long its
// words: it must run as printed), else made printable.
std::string runnableLine(const std::string& line);

// The lines that run just `runs` of the planned sweep in `directory` again:
// the sweep itself resuming here (`frontEnd` is the quendra program), the
// printed jobs through GNU parallel, and the Slurm arrays, where each was
// made.
std::vector<std::string> rerunLines(const std::string& directory, const StoredPlan& plan,
                                    const std::vector<int>& runs, const std::string& frontEnd);

}  // namespace quendra
