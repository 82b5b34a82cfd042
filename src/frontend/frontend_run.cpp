#include "frontend/frontend_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "request/exact_run_summary.h"
#include "frontend/experiment_animation.h"
#include "frontend/fast_run.h"
#include "request/frontend_options.h"
#include "request/physical_units.h"
#include "frontend/profile_files.h"
#include "request/progress_line.h"
#include "request/readout_log.h"
#include "request/result_table.h"
#include "request/run_blocks.h"
#include "request/screen_preparation.h"
#include "io/atomic_file.h"
#include "model/printable_text.h"
#include "model/theory.h"
#include "platform/png_writer.h"
#include "platform/run_host.h"
#include "run/simulation.h"

namespace quendra {

namespace {

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string captionOf(const FrontEndRequest& request, const RunParameters& p) {
  return "Quendra: " + request.gasName + ", " + std::to_string(p.moleculeCount) + " molecules";
}

bool endsByItself(const RunParameters& p, const FrontEndRequest& request) {
  return request.stopAfter > 0 || (p.pairCollisions == PairCollisionsOn && p.cycleLimit > 0);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

struct PlannedOutput {
  std::string what;  // the option, or what the file is
  std::string path;
  bool certain = true;  // false: written only if no window opens
};

// The files the run may write, each with the option that names it.
std::vector<PlannedOutput> plannedOutputs(const FrontEndRequest& request) {
  std::vector<PlannedOutput> outputs;
  const auto add = [&outputs](const char* what, const std::string& path) {
    if (!path.empty()) outputs.push_back({what, path});
  };
  add("--profile", request.profilePath);
  add("--profile-png", request.profilePngPath);
  add("--summary", request.summaryPath);
  add("--save-configuration", request.saveConfigurationPath);
  if (request.engine == Engine::Fast) return outputs;
  add("the result file", kResultFileName);
  add("--csv", request.csvPath);
  add("--gif", request.gifPath);
  add("--png", request.pngPath);
  if (request.pngPath.empty()) {
    // Saved whenever no window opens, which a named display does not promise.
    outputs.push_back(
        {"the final screen", kDefaultScreenFile, request.headless || !displayNamed()});
  }
  return outputs;
}

// Why the files the run will write cannot be written as asked, naming the
// options; empty when each can. Two outputs naming one file are refused: one
// would be lost and both reported written. The files themselves are written
// only at the run's end.
std::string outputRefusal(const FrontEndRequest& request) {
  const std::vector<PlannedOutput> outputs = plannedOutputs(request);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    for (std::size_t j = 0; j < k; ++j) {
      const PlannedOutput& first = outputs[j];
      const PlannedOutput& second = outputs[k];
      if (!namesOneFile(first.path, second.path)) continue;
      const std::string names =
          first.path == second.path ? first.path : first.path + ", " + second.path;
      return first.what + " and " + second.what + " name one file (" + names +
             "): give each output a file of its own";
    }
  }
  for (const PlannedOutput& output : outputs) {
    if (!output.certain) continue;
    std::string refusal = refusalToReplace(output.path);
    if (refusal.empty()) {
      const std::filesystem::path directory = std::filesystem::path(output.path).parent_path();
      const std::string where = directory.empty() ? "." : directory.string();
      if (access(where.c_str(), W_OK | X_OK) != 0) {
        refusal = "cannot write " + output.path + ": " + std::strerror(errno);
      }
    }
    if (!refusal.empty()) return output.what + ": " + refusal;
  }
  return {};
}

// Prints what the options said instead of a run (help, or a refusal) and
// gives its exit status.
int reportOptions(const OptionsOutcome& options) {
  // An error line shows the user's words safely: no escape sequence reaches
  // the terminal, no line break splits it, no word runs on for pages.
  std::fputs(options.exitStatus == 0 ? options.text.c_str() : printableText(options.text).c_str(),
             options.exitStatus == 0 ? stdout : stderr);
  if (options.exitStatus != 0) std::fputs("\n", stderr);
  return options.exitStatus;
}

// The screen of a run the simulator will take, and its command line.
void announceRun(RunState& state, const FrontEndRequest& request, const RunParameters& p) {
  const PhysicalModel model = theoryModelOf(p);
  prepareScreen(state.display, p, model, request.gasName);
  std::printf("quendra-sim %s\n", joined(request.words).c_str());
  std::fflush(stdout);
}

// Says where the run shows and how it ends when nothing tells it to.
void announceHost(RunHost& host, const FrontEndRequest& request, const RunParameters& p,
                  bool runnable) {
  const GasWindow* window = host.window();
  if (window != nullptr)
    std::fputs("quendra: running in a window; H there lists its keys\n", stderr);
  if (runnable && window == nullptr && !request.headless) {
    std::fprintf(stderr, "quendra: running headless: %s\n", host.headlessReason().c_str());
  }
  if (runnable && window == nullptr && !endsByItself(p, request)) {
    std::fputs(host.keysFromTerminal()
                   ? "quendra: this run ends only on Escape or Ctrl-C\n"
                   : "quendra: this run ends only on Ctrl-C (or --stop-after)\n",
               stderr);
  }
}

// The host's services with the run's clock, its stop, its readout log, the
// blocks that give the table its error bars, and its progress line.
HostServices servicesOf(RunHost& host, const FrontEndRequest& request,
                        const ClockReading& startClock, ReadoutLog& log, RunBlocks& blocks,
                        ProgressLine& progress) {
  HostServices services = host.services();
  services.readClock = [startClock] { return startClock; };
  if (request.stopAfter > 0) services.pollKey = escapeAtPoll(request.stopAfter, services.pollKey);
  services.afterReadout = [&log, &blocks](const RunState& s) {
    if (log.isOpen()) log.record(s);
    recordReadout(blocks, s);
  };
  if (progress.enabled) {
    services.afterCycle = [&progress](const RunState& s) {
      showProgress(progress, s, secondsNow());
    };
  }
  return services;
}

// The run ran, and its result file could not be written: that file comes
// first. The animation and the readouts give up the room they took on the
// disk, and it is tried again. Returns 1 when anything was lost.
int retryResultFile(RunState& state, RunOutcome& outcome, const FrontEndRequest& request,
                    AnimationRecording& animation, ReadoutLog& log) {
  int status = 0;
  std::fprintf(stderr, "%s\n", printableText(outcome.errorLine).c_str());
  if (animation.writer.isOpen()) {
    animation.writer.abandon();
    std::fprintf(stderr, "quendra: --gif: %s not written, to make room for %s\n",
                 printableText(request.gifPath).c_str(), kResultFileName);
    status = 1;
  }
  if (log.isOpen()) {
    log.abandon();
    std::fprintf(stderr, "quendra: --csv: %s not written, to make room for %s\n",
                 printableText(request.csvPath).c_str(), kResultFileName);
    status = 1;
  }
  const std::string failure = writeResultFile(state, ".");
  if (failure.empty()) {
    std::fprintf(stderr, "quendra: %s written at the second try\n", kResultFileName);
    outcome.exitStatus = 0;
  } else {
    status = 1;
  }
  outcome.errorLine.clear();
  return status;
}

// Closes the readout log and the animation and saves the final screen;
// returns 1 when one of them could not be written.
int finishOutputs(const RunState& state, const FrontEndRequest& request, bool hasWindow,
                  ReadoutLog& log, AnimationRecording& animation) {
  int status = 0;
  const std::string logFailure = log.close();
  if (!logFailure.empty()) {
    std::fprintf(stderr, "quendra: --csv: %s\n", printableText(logFailure).c_str());
    status = 1;
  }
  if (animation.writer.isOpen()) {
    const std::string failure = finishAnimation(animation, state.display.surface);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the animation (%d frames) is in %s\n",
                   animation.writer.frameCount(), printableText(request.gifPath).c_str());
    } else {
      std::fprintf(stderr, "quendra: --gif: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  std::string screenFile = request.pngPath;
  if (screenFile.empty() && !hasWindow) screenFile = kDefaultScreenFile;
  if (!screenFile.empty()) {
    const std::string failure = writeSurfacePng(state.display.surface, screenFile);
    if (failure.empty()) {
      std::error_code ignored;
      const auto where = std::filesystem::absolute(screenFile, ignored);
      std::fprintf(stderr, "quendra: the final screen is in %s\n", where.string().c_str());
    } else {
      std::fprintf(stderr, "quendra: cannot save the final screen: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  return status;
}

// The density profile's files after an exact run; 0, or 1 when one failed.
int writeExactProfile(const RunState& state, const FrontEndRequest& request,
                      const DensityProfile& profile) {
  const RunParameters& p = state.parameters;
  const PhysicalModel& model = state.model;
  char subtitle[160];
  std::snprintf(subtitle, sizeof subtitle, "%d molecules of %s, packing fraction %.4g, %s",
                p.moleculeCount, request.gasName.c_str(),
                packingFraction(model.moleculeCountReal, model.diameter, model.volume),
                p.boundary == BoundaryPeriodic   ? "periodic cube"
                : p.container == ContainerSphere ? "sphere with walls"
                                                 : "cube with walls");
  return writeProfileFiles(request, readProfile(profile), model.diameter * 1e9, subtitle,
                           p.boundary != BoundaryPeriodic);
}

// The table of this run, from memory: the file in the working directory may
// already be another run's; before it, the summary when --summary asks for
// one. Returns 1 when the run's own file does not read or the summary cannot
// be written.
int printTable(const RunState& state, const RunBlocks& blocks, const FrontEndRequest& request,
               int askedSeed, int seed, const DensityProfile* profile) {
  std::string reason;
  const std::optional<ResultFile> result = parseResultFile(resultFileText(state), reason);
  if (!result) {
    std::fprintf(stderr, "quendra: %s\n", reason.c_str());
    return 1;
  }
  int status = 0;
  const RunErrors errors = runErrors(blocks, state);
  ProfileSummary profileFigures;
  if (profile != nullptr) {
    profileFigures =
        profileSummaryOf(readProfile(*profile), state.parameters.boundary == BoundaryReflecting,
                         state.model.diameter, result->theory[0]);
  }
  const std::optional<WallContact>& contact = profileFigures.contact;
  if (!request.summaryPath.empty()) {
    ExactRunSummary summary{*result, errors, seed, false, profileFigures};
    // A run with a limit that ended before it: Escape, --stop-after or a signal.
    summary.cutShort = state.parameters.pairCollisions == PairCollisionsOn &&
                       state.parameters.cycleLimit > 0 &&
                       state.loop.histogramUpdates < state.parameters.cycleLimit;
    const std::string failure = writeExactSummary(summary, request.summaryPath);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the summary is in %s\n", printableText(request.summaryPath).c_str());
    } else {
      std::fprintf(stderr, "quendra: --summary: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  std::fputs(resultTable(*result, &errors, contact ? &*contact : nullptr).c_str(), stdout);
  if (request.everydayUnits) {
    EverydayFigures figures;
    figures.molecules = result->setUp[0];
    figures.temperature = result->setUp[1];
    figures.diameter = result->setUp[2];
    figures.volume = result->setUp[4];
    figures.idealPressure = result->theory[0];
    // The hard spheres of the table: those of this box.
    figures.hardSpherePressure = exactTableFigures(*result).predictedPressure;
    figures.measuredPressure = result->measured[1];
    figures.simulatedTime = result->measured[4];
    std::fputs(everydayUnitsLines(figures).c_str(), stdout);
  }
  if (askedSeed == 0) {
    const std::string seedLine = clockSeedLine(seed);
    std::fputs(seedLine.c_str(), stdout);
    std::fprintf(stderr, "quendra: %s", seedLine.c_str());
  }
  return status;
}

// The exact run: the simulator in this process, with its screen, host,
// outputs and table.
int runExactFrontEnd(const FrontEndRequest& request) {
  // Words the simulator will refuse get neither a screen nor a window: the
  // simulator reports them exactly as quendra-sim does.
  const ReadResult read = readRunParameters(request.words);
  const bool runnable = read.status == ReadStatus::Ok;
  auto state = std::make_unique<RunState>();
  if (runnable) announceRun(*state, request, read.parameters);

  // Seed 0 takes the generator's seed from the clock as the run starts: read
  // it here, once, so that the CSV and the table can say which seed it gave.
  const ClockReading startClock = readLocalClock();
  const int seed = read.parameters.seed == 0 ? clockSeed(startClock) : read.parameters.seed;

  ReadoutLog log;
  if (runnable && !request.csvPath.empty()) {
    const std::string failure =
        log.open(request.csvPath, readoutSettingsLine(read.parameters, request.gasName, seed,
                                                      "quendra-sim " + joined(request.words)));
    if (!failure.empty()) {
      std::fprintf(stderr, "quendra: --csv: %s\n", printableText(failure).c_str());
      return 1;
    }
  }

  RunHost host(runnable && !request.headless, captionOf(request, read.parameters),
               WindowRequest{request.fullScreen});
  announceHost(host, request, read.parameters, runnable);
  GasWindow* window = host.window();

  ProgressLine progress;
  progress.enabled = runnable && window == nullptr && isatty(STDERR_FILENO) != 0;
  progress.startTime = secondsNow();
  auto blocks = std::make_unique<RunBlocks>();
  HostServices services = servicesOf(host, request, startClock, log, *blocks, progress);

  // The density profile: every display cycle is a snapshot of the positions.
  DensityProfile profile;
  if (runnable && wantsProfile(request)) {
    profile = exactRunProfile(read.parameters);
    services.afterCycle = [&profile, then = std::move(services.afterCycle)](const RunState& s) {
      sampleMolecules(profile, s.molecules, s.parameters.moleculeCount, s.model.diameter);
      if (then) then(s);
    };
  }

  AnimationRecording animation;
  if (runnable && !request.gifPath.empty()) {
    const std::string failure = startAnimation(animation, request.gifPath, request.gifEvery);
    if (!failure.empty()) {
      std::fprintf(stderr, "quendra: --gif: %s\n", printableText(failure).c_str());
      return 1;
    }
    services.afterCycle = recordingThen(animation, std::move(services.afterCycle));
  }

  RunOutcome outcome = runSimulation(*state, request.words, services);
  if (progress.enabled) finishProgress(progress, *state, secondsNow());
  int status = 0;
  if (runnable && outcome.exitStatus != 0 && state->loop.cycles > 0) {
    status = retryResultFile(*state, outcome, request, animation, log);
  }
  std::fputs(outcome.standardOutput.c_str(), stdout);
  if (!outcome.errorLine.empty()) {
    std::fprintf(stderr, "%s\n", printableText(outcome.errorLine).c_str());
  }
  if (!runnable || outcome.exitStatus != 0) return outcome.exitStatus;

  status |= finishOutputs(*state, request, window != nullptr, log, animation);
  if (wantsProfile(request)) status |= writeExactProfile(*state, request, profile);
  status |= printTable(*state, *blocks, request, read.parameters.seed, seed,
                       wantsProfile(request) ? &profile : nullptr);
  std::fflush(stdout);
  if (window != nullptr) window->holdFinalScreen(state->display.surface);
  return status;
}

}  // namespace

int runFrontEnd(std::span<const std::string> arguments) {
  const OptionsOutcome options = parseFrontEndOptions(arguments);
  if (!options.run) return reportOptions(options);
  const FrontEndRequest& request = options.request;
  // Every file the run will write can be written, before the run: a long run
  // is not lost at its end to a read-only directory.
  const std::string refusal = outputRefusal(request);
  if (!refusal.empty()) {
    std::fprintf(stderr, "quendra: %s\n", printableText(refusal).c_str());
    return 1;
  }
  if (request.engine == Engine::Fast) return runFastFrontEnd(request);
  return runExactFrontEnd(request);
}

}  // namespace quendra
