/*
 * Turns directories of sweep runs into result rows and a list of problems, and builds the commands
 * that repeat the runs that gave no row. A directory with a stored plan is walked run by run along
 * that plan; one without is searched for runs in itself and its immediate subdirectories. Each
 * candidate goes through the same judgement, which yields either a row or a reason, never both.
 * Planned runs without a row are also kept by number with their plan's settings, from which the
 * rerun lines can be made.
 */
#include "sweep/sweep_collect.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "request/fast_run_summary.h"
#include "frontend/result_file_reading.h"
#include "model/printable_text.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_slurm.h"

namespace quendra {

namespace {

namespace fs = std::filesystem;

// Looks at the name itself, so a link whose target is gone still counts as present.
bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

CollectedRun notFinished(RunEnd end, std::string reason) {
  return {end, std::nullopt, std::move(reason)};
}

// True when the summary at `path` says that a signal cut its run short; the
// reason when it does not read. Summaries written before the column existed
// are of whole runs.
std::optional<bool> cutShortIn(const fs::path& path, std::string& reason) {
  const std::optional<std::string> text = readWholeFile(path.string(), reason);
  if (!text) return std::nullopt;
  const auto summary = parseFastSummary(*text, reason);
  if (!summary) return std::nullopt;
  const auto cutShort = summary->find("cut_short");
  return cutShort != summary->end() && cutShort->second != 0;
}

}  // namespace

// The checks go from the outside in (directory, main file, summary, figures), and the first that
// fails gives the reason.
CollectedRun collectRun(const std::string& directory, std::optional<bool> plannedFast) {
  const fs::path run(directory);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(run, error);
  if (!fs::exists(status)) {
    return notFinished(RunEnd::Missing,
                       directory +
                           ": no directory (the run never began: cancelled while it "
                           "waited, or its job failed before it started)");
  }
  // The status is the link's own, so the directory test below would refuse a link too; this case
  // gives it a more exact reason.
  if (fs::is_symlink(status)) {
    return notFinished(RunEnd::Failed, directory + ": a symbolic link, not a run's own directory");
  }
  if (!fs::is_directory(status))
    return notFinished(RunEnd::Failed, directory + ": not a directory");

  const fs::path result = run / kResultFileName;
  const fs::path summary = run / kFastSummaryName;
  // Without a plan the result file wins when both files are there; when neither is, the run counts
  // as exact and the message names the result file.
  const bool fast = plannedFast.value_or(!present(result) && present(summary));
  const fs::path& file = fast ? summary : result;
  if (!present(file)) {
    return notFinished(RunEnd::Missing, directory + ": no " + file.filename().string() +
                                            " (has its command run to the end?)");
  }
  // An exact run of the sweep writes its summary after its result file: the
  // summary says whether the run had its whole length.
  const bool summaryRequired = plannedFast.has_value();
  std::string reason;
  // Settled before any figures are read, so that a run cut short never becomes a row.
  if (present(summary)) {
    const std::optional<bool> cutShort = cutShortIn(summary, reason);
    if (!cutShort) return notFinished(RunEnd::Failed, summary.string() + ": " + reason);
    if (*cutShort) {
      return notFinished(RunEnd::CutShort,
                         summary.string() +
                             ": the run was cut short by a signal (scancel, a time limit, an "
                             "interrupt): its figures are not those of a whole run");
    }
  } else if (summaryRequired) {
    // A planned exact run alone ends here: for a fast one the summary is the main file, found
    // present above.
    return notFinished(RunEnd::Missing, directory + ": no " + kFastSummaryName +
                                            " beside its result (has its command run to the end?)");
  }
  std::optional<SweepRow> row;
  if (fast) {
    row = readFastSummaryRow(file.string(), reason);
  } else if (const std::optional<ResultFile> read = readResultFile(file.string(), reason)) {
    row = sweepRowOf(*read);
  }
  // A row that reads can still be refused for its figures; one that does not read keeps its
  // reader's reason.
  if (row) reason = sweepRowRefusal(*row);
  if (!row || !reason.empty()) return notFinished(RunEnd::Failed, file.string() + ": " + reason);
  return {RunEnd::Finished, row, ""};
}

std::string describePlannedRun(const PlannedRun& run) {
  char text[96];
  // A long directory name loses the end of the text at 95 characters instead of overrunning the
  // buffer.
  std::snprintf(text, sizeof text, "%s (packing fraction %g, seed %d)", run.directoryName.c_str(),
                run.packingFraction, run.seed);
  return text;
}

CollectedResults collectResults(const std::vector<std::string>& directories) {
  CollectedResults collected;
  auto take = [&collected](const CollectedRun& run, const std::string& prefix) {
    if (run.row) {
      collected.rows.push_back(*run.row);
    } else {
      collected.problems.push_back(prefix + run.reason);
    }
  };
  for (const std::string& directory : directories) {
    std::error_code error;
    // Links are followed here, unlike for the runs inside.
    if (!fs::is_directory(directory, error)) {
      collected.problems.push_back(directory + ": not a directory");
      continue;
    }
    std::string reason;
    std::optional<StoredPlan> plan = readStoredPlan(directory, reason);
    if (plan) {
      // The planned total is taken now, because the plan's runs are cleared before it is stored.
      UnfinishedSweep unfinished{directory, {}, plan->runs.size(), {}};
      for (const PlannedRun& run : plan->runs) {
        const CollectedRun got =
            collectRun((fs::path(directory) / run.directoryName).string(), run.fast);
        take(got, describePlannedRun(run) + ": ");
        if (!got.row) unfinished.runs.push_back(run.number);
      }
      if (!unfinished.runs.empty()) {
        plan->runs.clear();
        unfinished.plan = std::move(*plan);
        collected.unfinished.push_back(std::move(unfinished));
      }
      continue;
    }
    // A plan that does not read is reported, and the directory is still searched as one without a
    // plan.
    if (!reason.empty()) collected.problems.push_back(reason);
    // No plan: a directory of runs, or of one run, as another scheduler left it.
    if (present(fs::path(directory) / kResultFileName) ||
        present(fs::path(directory) / kFastSummaryName)) {
      take(collectRun(directory, std::nullopt), "");
    }
    std::vector<fs::path> runs;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
      // This test follows links, so a linked subdirectory is listed and then refused by collectRun
      // with a reason.
      if (entry.is_directory(error)) runs.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting keeps the problems in the same order each
    // time.
    std::sort(runs.begin(), runs.end());
    for (const fs::path& run : runs) take(collectRun(run.string(), std::nullopt), "");
  }
  sortSweepRows(collected.rows);
  return collected;
}

std::string runnableLine(const std::string& line) {
  const bool plain = std::none_of(line.begin(), line.end(), [](char c) {
    // The cast matters where char is signed: byte 0xC3 of a UTF-8 name would be -61 there and pass
    // for a control byte.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  return plain ? line : printableText(line);
}

std::string resumeCommand(const std::string& frontEnd, const std::string& options,
                          const std::string& directory) {
  // The options go in unquoted, since quoting would join them into one word; they must already be
  // valid shell text.
  return shellQuoted(frontEnd) + " sweep " + options + " --out " + shellQuoted(directory);
}

std::vector<std::string> rerunLines(const std::string& directory, const StoredPlan& plan,
                                    const std::vector<int>& runs, const std::string& frontEnd) {
  std::vector<std::string> lines;
  lines.push_back(resumeCommand(frontEnd, plan.options, directory));
  if (plan.jobsPrinted) {
    // sed prints lines 3 and 7 to 9 for "3p;7,9p".
    const std::string lineSelection = numberRanges(runs, ";", ",", "p");
    // With -n sed prints just the selected lines, so line N of the jobs file must belong to run N;
    // parallel takes each as one command.
    lines.push_back("sed -n '" + lineSelection + "' " +
                    shellQuoted((fs::path(directory) / kSweepJobsName).string()) +
                    " | parallel --will-cite");
  }
  if (plan.slurm) {
    for (const std::string& line : sbatchRerunLines(*plan.slurm, runs)) lines.push_back(line);
  }
  return lines;
}

}  // namespace quendra
