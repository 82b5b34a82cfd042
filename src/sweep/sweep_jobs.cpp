/*
 * Turns a sweep plan into shell commands for another scheduler, with the files that a later
 * collect reads. printSweepJobs settles absolute paths, refuses those that would break a printed
 * line or a Slurm pattern, then makes and claims the directory and checks what it already holds.
 * Only then does printEveryJob plan one run at a time and send it to standard output, the jobs
 * file and the plan in the same pass. The files are committed only after the whole output has been
 * flushed without error.
 */
#include "sweep/sweep_jobs.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "io/atomic_file.h"
#include "model/printable_text.h"
#include "sweep/sweep_collect.h"
#include "sweep/sweep_directory.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_slurm.h"

namespace quendra {

namespace fs = std::filesystem;

// A name for a new sweep directory in the working directory, from the local time.
fs::path newSweepDirectoryName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = fs::current_path() / (std::string("quendra-sweep-") + stamp);
  fs::path name = base;
  std::error_code error;
  // Each try starts again from the base, so suffixes don't pile up: a taken name gives -2, then
  // -3. If exists() fails it returns false, which ends the search with the current name. The name
  // is only looked up here; printSweepJobs makes the directory.
  for (int k = 2; fs::exists(name, error); ++k) name = base.string() + "-" + std::to_string(k);
  return name;
}

// The front end that runs every gas: the one built beside the simulator.
std::string sweepFrontEnd(const SweepTools& tools) {
  return frontEndBeside(tools.simulator);
}

// printEveryJob takes `fast` from the launch, which reads the engine from the run's arguments.
PlannedRun plannedRunOf(const SweepRun& run, bool fast) {
  return {run.number, run.directoryName, run.packingFraction, static_cast<int>(run.seed), fast};
}

namespace {

// A line-per-job runner (GNU parallel, an array job) would run what follows
// a line break in a path outside its quotes: a job stays on one line, or is
// not printed at all. Empty, or why not.
std::string controlCharacterRefusal(const char* what, const std::string& path) {
  const auto control = std::find_if(path.begin(), path.end(), [](char c) {
    // Without the cast, a signed char would make the bytes of UTF-8 letters negative, hence below
    // 0x20, and refuse them. 0x7F is DEL, the one ASCII control character above that range.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (control == path.end()) return {};
  return std::string(what) + " holds a control character (byte " +
         std::to_string(static_cast<unsigned char>(*control)) +
         "), which would split a printed job over lines; choose a path without one";
}

// The jobs of printJobs, into the claimed `directory`; 0, or 1 with nothing written.
int printEveryJob(const SweepPlan& plan, const SweepTools& tools, const fs::path& directory,
                  const std::string& script) {
  const size_t total = sweepRunCount(plan);
  StoredPlan settings{plan.definition, {}, true, std::nullopt};
  if (plan.slurm) settings.slurm = slurmArraysOf(plan.slurmSettings, script);
  const std::string jobsFile = (directory / kSweepJobsName).string();
  PlanWriter planFiles;
  AtomicFile jobs;
  std::string failure = planFiles.open(directory, settings);
  if (failure.empty()) failure = jobs.open(jobsFile);
  if (!failure.empty()) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(failure).c_str());
    return 1;
  }
  // A closed standard output is an error to see, not a signal that ends
  // the sweep before it can take its files back.
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The action is set for the whole process, so the previous one is kept and put back once
  // printing ends.
  sigaction(SIGPIPE, &ignore, &before);
  // Output is buffered, so a reader that has gone may be noticed only some runs later, when a full
  // buffer is written.
  for (size_t k = 0; k < total && !std::ferror(stdout); ++k) {
    const SweepRun run = planSweepRun(plan, k);
    const SweepLaunch launch = sweepLaunch(run, directory.string(), tools.simulator);
    // One string feeds both standard output and the jobs file, so line k + 1 of either is the same
    // run.
    const std::string command = shellCommand(launch) + "\n";
    std::fputs(command.c_str(), stdout);
    jobs.write(command);
    planFiles.add(plannedRunOf(run, launch.fast));
  }
  // A short sweep may fit in the buffer whole and meet its first write error in this flush; ferror
  // also catches an error from an earlier write.
  const bool printed = std::fflush(stdout) == 0 && !std::ferror(stdout);
  // Saved at once, because the calls that follow may change errno before the message is made.
  const int printError = errno;
  sigaction(SIGPIPE, &before, nullptr);
  if (!printed) {
    planFiles.abandon();
    jobs.abandon();
    std::fprintf(stderr, "quendra sweep: cannot print the jobs: %s; no plan written\n",
                 std::strerror(printError));
    return 1;
  }
  // The plan goes first and each later file waits for the one before, so no script is written for
  // a jobs file that could not be committed.
  failure = planFiles.commit();
  if (failure.empty()) failure = jobs.commit();
  if (failure.empty() && plan.slurm) {
    failure = writeFileAtomically(script, slurmScript(plan.slurmSettings, *settings.slurm, total,
                                                      directory.string(), jobsFile));
    if (!failure.empty()) failure = "--slurm: " + failure;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(failure).c_str());
    return 1;
  }
  if (plan.slurm) {
    // Messages go to standard error, so that a pipe from standard output carries commands alone.
    std::fprintf(stderr, "quendra sweep: %s runs the %zu commands as Slurm job arrays:\n",
                 printableText(shellQuoted(script)).c_str(), total);
    for (const std::string& line :
         sbatchLines(*settings.slurm, total, plan.slurmSettings.throttle)) {
      std::fprintf(stderr, "  %s\n", runnableLine(line).c_str());
    }
  }
  std::fprintf(stderr,
               "quendra sweep: %zu commands, one per run, also in %s; when they have run, "
               "quendra sweep --collect %s writes the CSV and the plots\n",
               total, printableText(shellQuoted(jobsFile)).c_str(),
               printableText(shellQuoted(directory.string())).c_str());
  return 0;
}

}  // namespace

// Returns 2 when a path or the directory's contents are refused or the claim fails, and 1 when the
// work itself fails.
int printSweepJobs(const SweepPlan& plan, const SweepTools& tools) {
  if (tools.simulator.empty()) {
    std::fputs("quendra sweep: cannot tell where quendra-sim is\n", stderr);
    return 1;
  }
  // The commands change directory and may be started from elsewhere, so a relative --out would
  // lose its meaning.
  const fs::path directory =
      plan.outDirectory.empty() ? newSweepDirectoryName() : fs::absolute(plan.outDirectory);
  const std::string script =
      plan.slurm ? fs::absolute(plan.slurmSettings.script).string() : std::string();
  // The first refusal found is the one reported. These checks come before the directory is made,
  // so a bad path leaves nothing on disk. Without --slurm the script path is empty and passes.
  std::string refusal = controlCharacterRefusal("--out", directory.string());
  if (refusal.empty()) refusal = controlCharacterRefusal("the simulator's path", tools.simulator);
  if (refusal.empty()) refusal = controlCharacterRefusal("--slurm", script);
  // Slurm reads % and \ in an output file's name as its own patterns.
  if (refusal.empty() && plan.slurm &&
      directory.string().find_first_of("%\\\"") != std::string::npos) {
    refusal =
        "--out holds %, \\ or \", which Slurm reads in the name of the output files; "
        "choose a path without them";
  }
  if (!refusal.empty()) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(refusal).c_str());
    return 2;
  }
  std::error_code error;
  // Must be asked before create_directories, after which the answer would be yes either way.
  const bool made = !fs::exists(directory, error);
  fs::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "quendra sweep: --out: cannot make %s: %s\n",
                 printableText(directory.string()).c_str(),
                 error.message().c_str());
    return 1;
  }
  int status = 0;
  {
    // The inner block ends the claim before the directory may be removed below.
    const DirectoryClaim claim(directory);
    const EarlierSweep earlier = earlierSweepIn(directory, plan.definition);
    // A failed claim outranks what was found, since that reading counts on holding the directory.
    // An empty directory or the same sweep's plan with no run begun brings no refusal, so the jobs
    // can be printed again.
    refusal = !claim.failure().empty() ? claim.failure() : earlier.refusal;
    if (!refusal.empty()) {
      std::fprintf(stderr, "quendra sweep: --out: %s\n", printableText(refusal).c_str());
      return 2;
    }
    status = printEveryJob(plan, tools, directory, script);
  }
  if (status != 0 && made) fs::remove(directory, error);  // only when nothing is left in it
  return status;
}

}  // namespace quendra
