// The figures of a simulator's run as one CSV row under a header (--summary),
// in the fast engine's column names wherever the figure is the same, so that
// one reader takes the summaries of both engines.
#pragma once

#include <string>

#include "request/profile_output.h"
#include "request/result_table.h"
#include "request/run_blocks.h"

namespace quendra {

struct ExactRunSummary {
  ResultFile result;
  RunErrors errors;
  int seed = 0;  // the generator's seed, also when the clock gave it
  // Ended before its planned histogram updates (Escape, --stop-after, a signal).
  bool cutShort = false;
  // The density profile's figures, when the run recorded one (--profile).
  ProfileSummary profile;
};

// The columns: the gas, the run, each figure with its _error (nan where the
// run gave none), kinetic theory, hard spheres in this box (predicted_*, nan
// when the molecules pass through each other) and chi_square_p of the
// pooled speeds against the law of N molecules at fixed energy (nan without
// snapshots); before cut_short the density
// profile's figures, nan without a profile, as in the fast engine's summary.
std::string exactSummaryHeader();
std::string exactSummaryRow(const ExactRunSummary& summary);

// Writes the header and the row to `path` through the atomic writer. Empty on
// success, else the reason.
std::string writeExactSummary(const ExactRunSummary& summary, const std::string& path);

}  // namespace quendra
