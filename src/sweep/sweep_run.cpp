#include "sweep/sweep_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "frontend/result_file_reading.h"
#include "request/fast_run_summary.h"
#include "io/atomic_file.h"
#include "model/printable_text.h"
#include "platform/terminal_keyboard.h"
#include "sweep/sweep_collect.h"
#include "sweep/sweep_directory.h"
#include "sweep/sweep_jobs.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_plots.h"
#include "sweep/sweep_progress.h"
#include "sweep/sweep_results.h"
#include "sweep/sweep_slurm.h"

extern char** environ;

namespace quendra {

namespace {

namespace fs = std::filesystem;

constexpr int kInterruptedStatus = 130;

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string writeTextFile(const fs::path& path, const std::string& text) {
  return writeFileAtomically(path.string(), text);
}

std::string firstLine(const fs::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// "200 molecules, d = 0.34 nm, T = 300 K, periodic boundaries" when every run shares them.
std::string gasDescription(const std::vector<SweepRow>& rows) {
  if (rows.empty()) return "";
  const SweepRow& first = rows.front();
  for (const SweepRow& row : rows) {
    if (row.molecules != first.molecules || row.diameter != first.diameter ||
        row.temperature != first.temperature || row.boundary != first.boundary) {
      return "";
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, "%ld molecules, d = %.4g nm, T = %.4g K, %s", first.molecules,
                first.diameter * 1e9, first.temperature,
                first.boundary == 2 ? "periodic boundaries" : "reflecting walls");
  return text;
}

// The CSV files, the script and the plots in `directory`; the table of means
// on standard output. Returns the exit status this part earns.
int writeSweepResults(const fs::path& directory, const std::vector<SweepRow>& rows,
                      const SweepTools& tools) {
  const std::vector<SweepMean> means = sweepMeans(rows);
  const std::string script = gnuplotScript(gasDescription(rows), walledSweepOf(rows));
  for (const auto& [name, text] :
       {std::pair{kSweepCsvName, sweepCsv(rows)}, std::pair{kSweepMeansName, sweepMeansCsv(means)},
        std::pair{kSweepScriptName, script}}) {
    const std::string failure = writeTextFile(directory / name, text);
    if (!failure.empty()) {
      std::fprintf(stderr, "quendra sweep: %s\n", printableText(failure).c_str());
      return 1;
    }
  }
  std::fputs(sweepMeansTable(means).c_str(), stdout);
  std::fflush(stdout);

  const std::string where = directory.string();
  std::fprintf(stderr, "quendra sweep: every run in %s/%s, the means in %s\n", printableText(where).c_str(),
               kSweepCsvName, kSweepMeansName);
  std::vector<PlotFile> made;
  for (const char* plot : {kPressurePlotName, kCollisionPlotName}) {
    for (const char* kind : {".png", ".svg"}) {
      const std::string name = std::string(plot) + kind;
      made.push_back({name, "", (directory / name).string()});
    }
  }
  const PlotResult plots = drawPlotsSafely(
      where, {{kSweepCsvName, sweepCsv(rows), ""}, {kSweepMeansName, sweepMeansCsv(means), ""}},
      script, tools.gnuplot, made, (directory / kGnuplotLogName).string());
  switch (plots.outcome) {
    case PlotOutcome::Made:
      std::fprintf(stderr, "quendra sweep: plots %s.png, %s.png (and .svg) in %s\n",
                   kPressurePlotName, kCollisionPlotName, printableText(where).c_str());
      return 0;
    case PlotOutcome::NoGnuplot:
      std::fprintf(stderr,
                   "quendra sweep: no plots, as gnuplot is not installed (%s); install it "
                   "(apt-get install gnuplot-nox), then: cd %s && gnuplot %s\n",
                   plots.reason.c_str(), shellQuoted(where).c_str(), kSweepScriptName);
      return 0;
    case PlotOutcome::Failed:
      break;
  }
  std::fprintf(stderr, "quendra sweep: %s; the script is %s/%s\n", printableText(plots.reason).c_str(),
               printableText(where).c_str(), kSweepScriptName);
  return 1;
}

// Why the collected CSV and plots cannot go into `directory` (made here when
// it is missing), or empty.
std::string outputDirectoryRefusal(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return "cannot make the directory: " + error.message();
  if (!fs::is_directory(directory, error)) return "is not a directory";
  if (access(directory.c_str(), W_OK | X_OK) != 0) {
    return std::string("cannot write in the directory: ") + std::strerror(errno);
  }
  return {};
}

// The runs of each planned sweep that did not finish, and the lines that run
// just those again.
void reportUnfinished(const std::vector<UnfinishedSweep>& unfinished, const SweepTools& tools) {
  for (const UnfinishedSweep& sweep : unfinished) {
    std::fprintf(stderr,
                 "quendra sweep: %zu of the %zu runs of %s did not finish; to run just those "
                 "again, one of:\n",
                 sweep.runs.size(), sweep.planned, printableText(sweep.directory).c_str());
    for (const std::string& line :
         rerunLines(fs::absolute(sweep.directory).string(), sweep.plan, sweep.runs,
                    sweepFrontEnd(tools))) {
      std::fprintf(stderr, "  %s\n", runnableLine(line).c_str());
    }
  }
}

int collectSweep(const SweepPlan& plan, const SweepTools& tools) {
  // Every directory to read is there before anything is made: a misspelt
  // one makes no directory.
  for (const std::string& directory : plan.collectDirectories) {
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
      std::fprintf(stderr, "quendra sweep: --collect %s: %s\n", printableText(directory).c_str(),
                   fs::exists(directory, error) ? "not a directory" : "no such directory");
      return 1;
    }
  }
  // Where the results go is checked first: nothing is read for a place that
  // cannot take them.
  const bool outGiven = !plan.outDirectory.empty();
  const fs::path directory =
      fs::path(outGiven ? plan.outDirectory : plan.collectDirectories.front());
  if (const std::string refusal = outputDirectoryRefusal(directory); !refusal.empty()) {
    std::fprintf(stderr, "quendra sweep: %s%s: %s\n", outGiven ? "--out " : "",
                 printableText(directory.string()).c_str(), printableText(refusal).c_str());
    return 1;
  }
  const CollectedResults collected = collectResults(plan.collectDirectories);
  for (const std::string& problem : collected.problems) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(problem).c_str());
  }
  reportUnfinished(collected.unfinished, tools);
  if (collected.rows.empty()) {
    std::fprintf(stderr, "quendra sweep: no result to collect\n");
    return 1;
  }
  const int status = writeSweepResults(directory, collected.rows, tools);
  return collected.problems.empty() ? status : 1;
}

struct RunningChild {
  pid_t pid = -1;
  size_t run = 0;
  int pidfd = -1;  // readable once the process has ended; -1 where the system has none
};

constexpr int kProgressTickMs = 1000;

// Through the system call itself: not every C library declares it for C++.
int pidfdOf(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The next run to end, reaped, with its status; 0 when none ended within a
// tick (so the bar's clock goes on), -1 with errno on an interrupt or error.
pid_t reapNextRun(const std::vector<RunningChild>& running, int& status) {
  std::vector<pollfd> ends;
  for (const RunningChild& child : running) {
    if (child.pidfd < 0) {
      // Without a descriptor to wait on: a look that does not wait, then a
      // tick's pause, so that an interrupt is seen even while every run is
      // held still (a blocking wait restarted after the signal and waited
      // for a run that never ended).
      const pid_t ended = waitpid(-1, &status, WNOHANG);
      if (ended != 0) return ended;
      poll(nullptr, 0, kProgressTickMs);
      return 0;
    }
    ends.push_back({child.pidfd, POLLIN, 0});
  }
  const int ready = poll(ends.data(), ends.size(), kProgressTickMs);
  if (ready <= 0) return ready;
  for (size_t k = 0; k < ends.size(); ++k) {
    if (ends[k].revents != 0) return waitpid(running[k].pid, &status, 0);
  }
  return 0;
}

std::string describe(const SweepRun& run) {
  return describePlannedRun(plannedRunOf(run, false));
}

// Every run of a sweep has the same engine, and so the same program: empty
// when it can be run, otherwise why not.
std::string simulatorRefusal(const std::vector<SweepLaunch>& launches, const SweepTools& tools) {
  if (tools.simulator.empty()) {
    return std::string("cannot run the simulator quendra-sim: ") + std::strerror(ENOENT);
  }
  const std::string& program = launches.front().arguments.front();
  if (::access(program.c_str(), X_OK) == 0) return {};
  const int why = errno;
  return "cannot run the simulator " + program + ": " + std::strerror(why);
}

// "24 runs (6 packing fractions x 4 seeds, 200 molecules), 4 at a time, in DIR"
void announceSweep(const SweepPlan& plan, int jobs, const fs::path& directory) {
  const int total = static_cast<int>(plan.runs.size());
  std::fprintf(stderr,
               "quendra sweep: %d runs (%zu packing fraction%s x %zu seed%s, %d molecules), %d at "
               "a time, in %s\n",
               total, plan.packingFractions.size(), plan.packingFractions.size() == 1 ? "" : "s",
               plan.seeds.size(), plan.seeds.size() == 1 ? "" : "s", plan.moleculeCount, jobs,
               printableText(directory.string()).c_str());
}

// The densest gases take longest: starting them first keeps every job busy to the end.
std::vector<size_t> densestFirst(const SweepPlan& plan, std::vector<size_t> order) {
  std::stable_sort(order.begin(), order.end(), [&plan](size_t a, size_t b) {
    return plan.runs[a].packingFraction > plan.runs[b].packingFraction;
  });
  return order;
}

// A sweep under way: the runs going on, the next to start, and what the
// ended ones gave.
struct SweepProgression {
  std::vector<RunningChild> running;
  std::vector<SweepRow> rows;
  std::vector<std::string> failures;
  size_t next = 0;
  int finished = 0;
  bool interrupted = false;
};

// Starts runs in `order` until `jobs` run at once; a run that cannot start
// is a failure, and counts as finished.
void startRuns(SweepProgression& sweep, const SweepPlan& plan,
               const std::vector<SweepLaunch>& launches, const std::vector<size_t>& order,
               int jobs, const std::vector<std::string>& environment) {
  while (!sweep.interrupted && static_cast<int>(sweep.running.size()) < jobs &&
         sweep.next < order.size()) {
    const size_t k = order[sweep.next++];
    const SweepLaunch& launch = launches[k];
    std::error_code error;
    fs::create_directory(launch.workingDirectory, error);
    const StartedRun started =
        error ? StartedRun{-1, "cannot make " + launch.workingDirectory + ": " + error.message()}
              : startLaunch(launch, environment);
    if (started.pid < 0) {
      sweep.failures.push_back(describe(plan.runs[k]) + ": " + started.failure);
      ++sweep.finished;
      continue;
    }
    sweep.running.push_back({started.pid, k, pidfdOf(started.pid)});
  }
}

// Books the run that ended as process `pid` with `status`: its row, or why
// it gave none. A run stopped by the sweep's interrupt leaves nothing.
void takeEndedRun(SweepProgression& sweep, const SweepPlan& plan,
                  const std::vector<SweepLaunch>& launches, pid_t pid, int status) {
  const auto child = std::find_if(sweep.running.begin(), sweep.running.end(),
                                  [pid](const RunningChild& c) { return c.pid == pid; });
  if (child == sweep.running.end()) return;
  const size_t k = child->run;
  if (child->pidfd >= 0) ::close(child->pidfd);
  sweep.running.erase(child);
  const SweepLaunch& launch = launches[k];
  const fs::path output = fs::path(launch.workingDirectory) / kRunOutputName;
  std::error_code error;
  if (sweep.interrupted && WIFSIGNALED(status)) {
    // Stopped before its end: nothing of it may pass for a result.
    fs::remove_all(launch.workingDirectory, error);
    return;
  }
  ++sweep.finished;
  std::string reason;
  std::optional<SweepRow> result;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const CollectedRun run = collectRun(launch.workingDirectory, launch.fast);
    result = run.row;
    reason = run.reason;
  } else if (WIFEXITED(status)) {
    reason = launch.arguments.front() + " ended with status " +
             std::to_string(WEXITSTATUS(status)) + ": " + firstLine(output);
  } else {
    reason = launch.arguments.front() + " was ended by signal " + std::to_string(WTERMSIG(status));
  }
  if (result) {
    sweep.rows.push_back(*result);
  } else {
    sweep.failures.push_back(describe(plan.runs[k]) + ": " + reason);
  }
  if (fs::file_size(output, error) == 0 && !error) fs::remove(output, error);
}

// Runs every run of the plan, `jobs` at once, until all have ended or an
// interrupt stopped those still going.
SweepProgression runEvery(const SweepPlan& plan, const std::vector<SweepLaunch>& launches,
                          const std::vector<size_t>& runs, int jobs, SweepProgress& progress) {
  const std::vector<size_t> order = densestFirst(plan, runs);
  const std::vector<std::string> environment = headlessEnvironment(environ);
  const int total = static_cast<int>(runs.size());
  SweepProgression sweep;
  while (true) {
    startRuns(sweep, plan, launches, order, jobs, environment);
    showSweepProgress(progress, sweep.finished, static_cast<int>(sweep.running.size()), total,
                      secondsNow());
    if (sweep.running.empty()) break;

    int status = 0;
    const pid_t pid = reapNextRun(sweep.running, status);
    if (interruptReceived() && !sweep.interrupted) {
      sweep.interrupted = true;
      for (const RunningChild& child : sweep.running) kill(child.pid, SIGKILL);
    }
    if (pid == 0) continue;
    if (pid < 0) {
      if (errno == EINTR) continue;
      break;
    }
    takeEndedRun(sweep, plan, launches, pid, status);
  }
  return sweep;
}

// A new sweep writes its plan before any run starts; one that resumes keeps
// the runs that finished and clears the others to run them again. Gives the
// rows kept and the runs to run, or why the plan could not be written.
std::string keepOrPlan(const SweepPlan& plan, const std::vector<SweepLaunch>& launches,
                       const fs::path& directory, const EarlierSweep& earlier,
                       std::vector<SweepRow>& kept, std::vector<size_t>& runs) {
  if (earlier.earlier == Earlier::Nothing) {
    PlanWriter planFiles;
    std::string failure = planFiles.open(directory, {plan.definition, {}, false, std::nullopt});
    if (!failure.empty()) return failure;
    for (size_t k = 0; k < plan.runs.size(); ++k) {
      planFiles.add(plannedRunOf(plan.runs[k], launches[k].fast));
      runs.push_back(k);
    }
    return planFiles.commit();
  }
  for (size_t k = 0; k < plan.runs.size(); ++k) {
    const CollectedRun run = collectRun(launches[k].workingDirectory, launches[k].fast);
    if (run.row) {
      kept.push_back(*run.row);
      continue;
    }
    std::error_code error;
    fs::remove_all(launches[k].workingDirectory, error);
    if (error) return "cannot clear " + launches[k].workingDirectory + ": " + error.message();
    runs.push_back(k);
  }
  return {};
}

int runAll(const SweepPlan& plan, const SweepTools& tools) {
  const fs::path directory =
      plan.outDirectory.empty() ? newSweepDirectoryName() : fs::absolute(plan.outDirectory);
  std::vector<SweepLaunch> launches;
  for (const SweepRun& run : plan.runs) {
    launches.push_back(sweepLaunch(run, directory.string(), tools.simulator));
  }
  const std::string refusal = simulatorRefusal(launches, tools);
  if (!refusal.empty()) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(refusal).c_str());
    return 1;
  }
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) {
    std::fprintf(stderr, "quendra sweep: cannot make %s: %s\n", printableText(directory.string()).c_str(),
                 error.message().c_str());
    return 1;
  }
  // Two sweeps into one directory both passed the "new or empty" check, made
  // before the directory was, and mixed their rows: the directory is claimed
  // by a lock, and checked once it is.
  const DirectoryClaim claim(directory);
  const EarlierSweep earlier = earlierSweepIn(directory, plan.definition);
  const std::string taken = !claim.failure().empty()               ? claim.failure()
                            : earlier.earlier == Earlier::Other ? earlier.refusal
                                                                  : std::string();
  if (!taken.empty()) {
    std::fprintf(stderr, "quendra sweep: --out: %s\n", printableText(taken).c_str());
    return 2;
  }
  std::vector<SweepRow> kept;
  std::vector<size_t> runs;
  if (const std::string failure = keepOrPlan(plan, launches, directory, earlier, kept, runs);
      !failure.empty()) {
    std::fprintf(stderr, "quendra sweep: %s\n", printableText(failure).c_str());
    return 1;
  }
  const int total = static_cast<int>(plan.runs.size());
  const int jobs = std::max(1, std::min(plan.jobs, static_cast<int>(runs.size())));
  announceSweep(plan, jobs, directory);
  if (earlier.earlier != Earlier::Nothing) {
    std::fprintf(stderr, "quendra sweep: resuming: %zu of the %d runs have their results; "
                 "running the other %zu\n", kept.size(), total, runs.size());
  }

  // An interrupt at the terminal reaches the sweep alone: it stops the runs
  // still going, whose results would be those of shorter runs.
  const InterruptAsEscape interrupts;
  SweepProgress progress;
  progress.enabled = isatty(STDERR_FILENO) != 0;
  progress.startTime = secondsNow();
  SweepProgression sweep = runEvery(plan, launches, runs, jobs, progress);
  finishSweepProgress(progress);
  sweep.rows.insert(sweep.rows.end(), kept.begin(), kept.end());

  if (sweep.interrupted) {
    std::fprintf(stderr,
                 "quendra sweep: interrupted after %d of %d runs; the finished ones are in %s, "
                 "quendra sweep --collect %s makes the CSV and the plots from them, and the "
                 "same command resumes the sweep: %s\n",
                 static_cast<int>(sweep.rows.size()), total,
                 printableText(directory.string()).c_str(),
                 printableText(shellQuoted(directory.string())).c_str(),
                 runnableLine(resumeCommand(sweepFrontEnd(tools), plan.definition,
                                            directory.string()))
                     .c_str());
    return kInterruptedStatus;
  }
  for (const std::string& failure : sweep.failures) {
    std::fprintf(stderr, "quendra sweep: no result from %s\n", printableText(failure).c_str());
  }
  std::fprintf(stderr, "quendra sweep: %zu of %d runs gave a result in %.1f s\n",
               sweep.rows.size(), total, secondsNow() - progress.startTime);
  if (sweep.rows.empty()) return 1;
  sortSweepRows(sweep.rows);
  const int status = writeSweepResults(directory, sweep.rows, tools);
  return sweep.failures.empty() ? status : 1;
}

}  // namespace

int runSweep(std::span<const std::string> arguments, const SweepTools& tools) {
  const SweepOptionsOutcome options = parseSweepOptions(arguments, tools.processors);
  if (!options.proceed) {
    std::fputs(options.exitStatus == 0 ? options.text.c_str() : printableText(options.text).c_str(),
               options.exitStatus == 0 ? stdout : stderr);
    if (options.exitStatus != 0) std::fputs("\n", stderr);
    return options.exitStatus;
  }
  switch (options.plan.mode) {
    case SweepMode::PrintJobs:
      return printSweepJobs(options.plan, tools);
    case SweepMode::Collect:
      return collectSweep(options.plan, tools);
    case SweepMode::Run:
      break;
  }
  return runAll(options.plan, tools);
}

}  // namespace quendra
