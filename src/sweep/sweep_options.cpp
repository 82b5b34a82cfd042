#include "sweep/sweep_options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "request/frontend_options.h"
#include "request/option_values.h"
#include "sweep/sweep_launch.h"

namespace quendra {

namespace {

// A packing fraction the engine of the runs accepts: above 0 and at most its
// limit (the fast engine's checks then judge each run's start).
bool readFraction(const std::string& text, double limit, double& value) {
  char* stop = nullptr;
  value = std::strtod(text.c_str(), &stop);
  return !text.empty() && stop == text.c_str() + text.size() && std::isfinite(value) && value > 0 &&
         value <= limit;
}

double fraction(const std::string& option, const std::string& text, double limit) {
  double value = 0;
  if (!readFraction(text, limit, value)) {
    refuse(option, "a packing fraction above 0 and at most " + shortest(limit), text);
  }
  return value;
}

std::vector<double> fractionList(const std::string& text, double limit) {
  const std::string accepts = "packing fractions above 0 and at most " + shortest(limit) +
                              ", separated by commas (0.05,0.1,0.2)";
  std::vector<double> fractions;
  std::string item;
  std::istringstream stream(text);
  while (std::getline(stream, item, ',')) {
    double value = 0;
    if (!readFraction(item, limit, value)) refuse("--packing-fractions", accepts, item);
    fractions.push_back(value);
  }
  if (fractions.empty() || text.back() == ',') refuse("--packing-fractions", accepts, text);
  return fractions;
}

// True when the front-end arguments name the option, as "--name V" or "--name=V".
bool names(std::span<const std::string> arguments, std::string_view option) {
  for (const std::string& argument : arguments) {
    if (argument == option) return true;
    if (argument.size() > option.size() && argument.starts_with(option) &&
        argument[option.size()] == '=') {
      return true;
    }
  }
  return false;
}

// Front-end options that a sweep sets for each run, or that have no place in it.
struct ForbiddenOption {
  std::string_view name;
  std::string_view why;
};
constexpr ForbiddenOption kForbidden[] = {
    {"--packing-fraction",
     "the sweep sets the packing fraction of each run; give "
     "--packing-fractions LIST or --from/--to/--steps"},
    {"--volume", "the sweep sets the volume of each run from its packing fraction"},
    {"--seed", "the sweep sets the seed of each run; give --seeds K or --seed-base B"},
    {"--words", "a sweep builds the words of each run from its options"},
    {"--png", "sweep runs save no screen"},
    {"--csv", "sweep runs keep no readout log; the sweep writes its own CSV"},
    {"--gif", "sweep runs make no animation; make one with a single quendra run"},
    {"--gif-every", "sweep runs make no animation; make one with a single quendra run"},
    {"--stop-after", "a sweep run ends after its histogram updates (--updates)"},
    {"--summary", "the sweep keeps the summary of each fast run in the run's directory"},
    {"--profile", "sweep runs record no density profile; record one with a single quendra run"},
    {"--profile-png", "sweep runs record no density profile; record one with a single quendra run"},
};

// The defaults that make a sweep the lesson it is for, unless the user chose.
struct SweepDefault {
  std::string_view name;
  std::string_view value;
};
constexpr SweepDefault kSweepDefaults[] = {
    {"--boundary", "periodic"},
    {"--molecules-as", "dots"},
    {"--updates", kSweepDefaultUpdates},
};

// The front end's error line, as the sweep's.
std::string asSweepLine(std::string line) {
  const std::string_view front = "quendra: ";
  if (line.starts_with(front)) line = line.substr(front.size());
  const std::string help = "(quendra --help lists the options)";
  const size_t at = line.find(help);
  if (at != std::string::npos) {
    line.replace(at, help.size(), "(quendra sweep --help and quendra --help list the options)");
  }
  return line;
}

struct SweepTexts {
  std::string jobs;
  std::string out;
  std::string packingFractions;
  std::string from;
  std::string to;
  std::string steps;
  std::string seeds;
  std::string seedBase;
  bool printJobs = false;
  std::string slurm;
  std::string runsPerTask;
  std::string maxArraySize;
  std::string time;
  std::string memory;
  std::string throttle;
  std::vector<std::string> collect;
};

// A Slurm time limit: minutes, MM:SS, HH:MM:SS, D-HH, D-HH:MM or D-HH:MM:SS.
bool slurmTime(const std::string& text) {
  if (text.empty() || text.size() > 16 ||
      text.find_first_not_of("0123456789:-") != std::string::npos) {
    return false;
  }
  const size_t dash = text.find('-');
  if (dash != text.rfind('-') || dash == 0 || text.back() == ':' || text.back() == '-' ||
      text.find("::") != std::string::npos || text.front() == ':') {
    return false;
  }
  return std::count(text.begin(), text.end(), ':') <= 2;
}

// A Slurm memory size: a whole number with K, M, G or T (megabytes without).
bool slurmMemory(const std::string& text) {
  const size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || text.size() > 12) return false;
  return digits == std::string::npos ||
         (digits == text.size() - 1 &&
          std::string_view("KMGT").find(text.back()) != std::string_view::npos);
}

// The batch script's settings; each of its options only beside --slurm.
SlurmSettings slurmSettings(const SweepTexts& t, const CLI::App& app) {
  SlurmSettings settings;
  settings.script = t.slurm;
  for (const char* option :
       {"--runs-per-task", "--max-array-size", "--time", "--mem", "--throttle"}) {
    if (app.count(option) > 0 && t.slurm.empty()) {
      throw BadOption{std::string(option) + " sets the Slurm job arrays of --slurm FILE; give " +
                      "--print-jobs --slurm FILE too"};
    }
  }
  if (!t.runsPerTask.empty()) {
    settings.runsPerTask =
        static_cast<int>(wholeNumber("--runs-per-task", t.runsPerTask, 1, 100000,
                                     "a whole number of runs per array task from 1 to 100000"));
  }
  if (!t.maxArraySize.empty()) {
    settings.maxArraySize = wholeNumber("--max-array-size", t.maxArraySize, 2, 4000001,
                                        "the cluster's MaxArraySize, from 2 to 4000001");
  }
  if (!t.throttle.empty()) {
    settings.throttle = static_cast<int>(wholeNumber(
        "--throttle", t.throttle, 1, 1000000, "a whole number of tasks at once from 1 to 1000000"));
  }
  if (!t.time.empty()) {
    if (!slurmTime(t.time)) {
      refuse("--time", "a Slurm time limit: minutes, MM:SS, HH:MM:SS or D-HH:MM:SS", t.time);
    }
    settings.time = t.time;
  }
  if (!t.memory.empty()) {
    if (!slurmMemory(t.memory)) {
      refuse("--mem", "a Slurm memory size: a whole number with K, M, G or T (500M, 2G)", t.memory);
    }
    settings.memory = t.memory;
  }
  return settings;
}

// The front end's reading of one run's options: its words, or the one line
// that says what is wrong with the options.
FrontEndRequest frontEndRequest(const std::vector<std::string>& arguments) {
  const OptionsOutcome outcome = parseFrontEndOptions(arguments);
  if (!outcome.run) throw BadOption{asSweepLine(outcome.text)};
  return outcome.request;
}

// The plan of --collect: the directories to read, and where the results go.
SweepPlan collectPlan(const SweepTexts& t, const CLI::App& app,
                      const std::vector<std::string>& extras) {
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (option->count() > 0 && name != "--collect" && name != "--out") {
      throw BadOption{
          "--collect builds the CSV and plots from result files; of the "
          "other options it takes only --out, not " +
          name};
    }
  }
  if (!extras.empty()) {
    throw BadOption{
        "--collect builds the CSV and plots from result files; of the other "
        "options it takes only --out, not " +
        extras.front()};
  }
  SweepPlan plan;
  plan.mode = SweepMode::Collect;
  plan.collectDirectories = t.collect;
  plan.outDirectory = t.out;
  return plan;
}

// Runs here, or their commands printed (with a Slurm script when asked).
void chooseMode(SweepPlan& plan, const SweepTexts& t, const CLI::App& app) {
  if (!t.slurm.empty() && !t.printJobs) {
    throw BadOption{
        "--slurm FILE writes the printed commands as a Slurm job array; give "
        "--print-jobs too"};
  }
  plan.slurmSettings = slurmSettings(t, app);
  if (t.printJobs) {
    plan.mode = SweepMode::PrintJobs;
    plan.slurm = !t.slurm.empty();
    if (app.count("--jobs") > 0) {
      throw BadOption{
          "--jobs has no effect with --print-jobs: whatever runs the printed "
          "commands decides how many run at once"};
    }
  }
}

void refuseForbidden(const std::vector<std::string>& extras) {
  for (const ForbiddenOption& option : kForbidden) {
    if (names(extras, option.name)) {
      throw BadOption{std::string(option.name) +
                      " cannot be given to a sweep: " + std::string(option.why)};
    }
  }
}

// The packing fractions, listed or in even steps, each at most `limit`.
std::vector<double> packingFractions(const SweepTexts& t, const CLI::App& app, double limit) {
  const bool choosesFractions = app.count("--from") + app.count("--to") + app.count("--steps") > 0;
  if (app.count("--packing-fractions") > 0 && choosesFractions) {
    throw BadOption{
        "--packing-fractions and --from/--to/--steps both choose the packing "
        "fractions; give one of them"};
  }
  if (app.count("--packing-fractions") > 0) return fractionList(t.packingFractions, limit);
  const double from = t.from.empty() ? kSweepDefaultFrom : fraction("--from", t.from, limit);
  const double to = t.to.empty() ? kSweepDefaultTo : fraction("--to", t.to, limit);
  if (!(from < to)) {
    refuse("--to", "a packing fraction above that of --from (" + shortest(from) + ")",
           t.to.empty() ? shortest(to) : t.to);
  }
  const long steps = t.steps.empty()
                         ? kSweepDefaultSteps
                         : wholeNumber("--steps", t.steps, 2, 1000,
                                       "a whole number of packing fractions from 2 to 1000");
  std::vector<double> fractions;
  for (long k = 0; k < steps; ++k) {
    // Even steps, to four decimals so that 0.15 is not 0.15000000000000002.
    const double value =
        from + (to - from) * static_cast<double>(k) / static_cast<double>(steps - 1);
    fractions.push_back(std::round(value * 1e4) / 1e4);
  }
  return fractions;
}

// The seeds of every packing fraction: --seed-base and the K after it.
std::vector<int> seedList(const SweepTexts& t) {
  const long seeds =
      t.seeds.empty() ? kSweepDefaultSeeds
                      : wholeNumber("--seeds", t.seeds, 1, 1000,
                                    "a whole number of seeds per packing fraction from 1 to 1000");
  const long base =
      t.seedBase.empty()
          ? 1
          : wholeNumber("--seed-base", t.seedBase, 1, 32768 - seeds,
                        "a first seed from 1 to " + std::to_string(32768 - seeds) +
                            ", so that all " + std::to_string(seeds) + " seeds fit in 1 to 32767");
  std::vector<int> list;
  for (long s = 0; s < seeds; ++s) list.push_back(static_cast<int>(base + s));
  return list;
}

// The shared options, with the sweep's own defaults where the user chose none.
// A fast run draws nothing and is counted in collisions: of the defaults it
// takes the boundary alone, and names its engine.
std::vector<std::string> sharedArguments(const std::vector<std::string>& extras, bool fast) {
  std::vector<std::string> shared = extras;
  for (const SweepDefault& fallback : kSweepDefaults) {
    if (!names(extras, fallback.name) && (!fast || fallback.name == "--boundary")) {
      shared.emplace_back(fallback.name);
      shared.emplace_back(fallback.value);
    }
  }
  if (fast && !names(extras, "--engine")) shared.insert(shared.begin(), {"--engine", "fast"});
  if (!fast && !names(extras, "--headless")) shared.emplace_back("--headless");
  return shared;
}

// The molecules of every run, from the first run's request; an exact run that
// would never end by itself is refused, as it would hold the sweep for ever.
int moleculesOfSweep(const FrontEndRequest& request, bool fast) {
  if (fast) return static_cast<int>(request.fastGas.molecules);
  if (request.settings.collisions != 2) {
    throw BadOption{
        "--collisions accepts only on in a sweep: molecules that pass "
        "through each other end a run only on Escape"};
  }
  if (request.settings.updates < 1) {
    throw BadOption{
        "--updates accepts 1 to 32767 histogram updates in a sweep; got "
        "0 (until Escape)"};
  }
  return request.settings.molecules;
}

// Every packing fraction with every seed, fraction first. The runs are made
// here for a sweep that runs them; printed jobs are made one by one as they
// are printed (planSweepRun), so that a plan of a million runs needs the
// memory of one. Either way every packing fraction is tried here, before
// anything is printed or run: a refusal depends on the fraction, not the seed.
void addRuns(SweepPlan& plan, std::vector<std::string> shared, bool fast) {
  plan.sharedArguments = std::move(shared);
  plan.fastEngine = fast;
  for (size_t f = 0; f < plan.packingFractions.size(); ++f) {
    const FrontEndRequest request =
        frontEndRequest(planSweepRun(plan, f * plan.seeds.size()).frontEndArguments);
    if (f == 0) plan.moleculeCount = moleculesOfSweep(request, fast);
  }
  if (plan.mode != SweepMode::Run) return;
  const size_t total = sweepRunCount(plan);
  for (size_t k = 0; k < total; ++k) plan.runs.push_back(planSweepRun(plan, k));
}

// The options that make exactly these runs: the packing fractions and seeds
// spelt out, then the gas's options as given.
std::string definitionOf(const SweepPlan& plan, const std::vector<std::string>& extras) {
  std::string fractions;
  for (double fraction : plan.packingFractions) {
    fractions += (fractions.empty() ? "" : ",") + shortest(fraction);
  }
  std::string text = "--packing-fractions " + fractions + " --seeds " +
                     std::to_string(plan.seeds.size()) + " --seed-base " +
                     std::to_string(plan.seeds.front());
  for (const std::string& extra : extras) {
    // A line break would split the stored plan's one line of options.
    if (std::any_of(extra.begin(), extra.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
      throw BadOption{"the options of a sweep hold no control character; " + extra + " does"};
    }
    text += " " + shellQuoted(extra);
  }
  return text;
}

SweepPlan plan(const SweepTexts& t, const CLI::App& app, const std::vector<std::string>& extras,
               int processors) {
  if (!t.collect.empty()) return collectPlan(t, app, extras);
  SweepPlan plan;
  chooseMode(plan, t, app);
  refuseForbidden(extras);

  // The gas alone tells the engine of every run: more than 666 molecules, or
  // --engine fast, run on the fast engine, which has its own density limits.
  const bool fast = frontEndRequest(extras).engine == Engine::Fast;
  const double limit = fast ? fast::kRandomClosePacking : kMaxPackingFraction;
  plan.packingFractions = packingFractions(t, app, limit);
  plan.seeds = seedList(t);

  plan.jobs = t.jobs.empty()
                  ? processors
                  : static_cast<int>(wholeNumber("--jobs", t.jobs, 1, 1024,
                                                 "a whole number of runs at once from 1 to 1024"));
  plan.outDirectory = t.out;
  if (!t.out.empty()) {
    std::error_code error;
    if (std::filesystem::exists(t.out, error) && !std::filesystem::is_directory(t.out, error)) {
      refuse("--out", "a new or empty directory, so that no earlier result is overwritten", t.out);
    }
  }
  addRuns(plan, sharedArguments(extras, fast), fast);
  plan.definition = definitionOf(plan, extras);
  return plan;
}

}  // namespace

size_t sweepRunCount(const SweepPlan& plan) {
  return plan.packingFractions.size() * plan.seeds.size();
}

SweepRun planSweepRun(const SweepPlan& plan, size_t index) {
  const size_t width = std::max<size_t>(3, std::to_string(sweepRunCount(plan)).size());
  SweepRun run;
  run.number = static_cast<int>(index) + 1;
  const std::string number = std::to_string(run.number);
  run.directoryName = "run-" + std::string(width - number.size(), '0') + number;
  run.packingFraction = plan.packingFractions[index / plan.seeds.size()];
  run.seed = static_cast<std::int16_t>(plan.seeds[index % plan.seeds.size()]);
  run.frontEndArguments = plan.sharedArguments;
  run.frontEndArguments.insert(run.frontEndArguments.end(),
                               {"--packing-fraction", shortest(run.packingFraction), "--seed",
                                std::to_string(run.seed)});
  run.words = frontEndRequest(run.frontEndArguments).words;
  return run;
}

int availableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

SweepOptionsOutcome parseSweepOptions(std::span<const std::string> arguments, int processors) {
  SweepTexts t;
  CLI::App app{
      "quendra sweep: many independent runs over a range of packing fractions, a few seeds\n"
      "each, to set the measured pressure of hard spheres against the ideal gas and the\n"
      "Kolafa-Labik-Malijevsky equation of state. Writes a CSV of every run, the means\n"
      "over the seeds, and plots of Z = PV/(NkT) and of the collision rate (PNG and SVG,\n"
      "by gnuplot).",
      "quendra sweep"};
  app.get_formatter()->column_width(34);
  app.allow_extras();
  app.footer(
      "Every other option is one of quendra's (quendra --help) and describes the gas of\n"
      "every run: --gas, --molecules, --temperature, --container, --start, ... Unless told\n"
      "otherwise a sweep runs with --boundary periodic, --molecules-as dots and --updates " +
      std::string(kSweepDefaultUpdates) +
      ";\n"
      "it sets the volume and the seed of each run itself. Each run is quendra ... --summary\n"
      "FILE in a directory of its own; with more than 666 molecules (or --engine fast) on the\n"
      "fast engine, with its options (--run-length, --equilibration) and periodic boundaries\n"
      "unless told.\n\n"
      "The sweep's directory holds its plan (sweep-plan.csv, sweep-options.txt) from the\n"
      "start: --collect lists every run that did not finish, and the line that runs just\n"
      "those again; the same command with the same --out resumes a sweep that was stopped.");

  const std::string which = "Which runs";
  addTextOptions(
      app, which,
      {
          {"--packing-fractions", &t.packingFractions,
           "the packing fractions, separated by commas (at most 0.3 each; 0.64 on the "
           "fast engine)",
           "LIST"},
          {"--from", &t.from, "the first packing fraction of even steps [0.05]", "E"},
          {"--to", &t.to, "the last packing fraction [0.3]", "E"},
          {"--steps", &t.steps, "how many packing fractions from --from to --to [6]", "N"},
          {"--seeds", &t.seeds, "runs per packing fraction, with seeds 1 to K, for error bars [4]",
           "K"},
          {"--seed-base", &t.seedBase, "the first seed; the seeds are B to B+K-1 [1]", "B"},
      });

  const std::string how = "How and where";
  addTextOptions(
      app, how,
      {
          {"--jobs", &t.jobs,
           "runs at once, each a quendra process [" + std::to_string(processors) +
               ": the processors]",
           "N"},
          {"--out", &t.out,
           "new or empty directory for the runs, or this sweep's own to resume it "
           "[quendra-sweep-DATE-TIME]",
           "DIR"},
      });
  app.add_flag("--print-jobs", t.printJobs,
               "print a shell command per run, for GNU parallel or an array job")
      ->group(how);
  app.add_option("--slurm", t.slurm,
                 "with --print-jobs, also write a Slurm job-array script here; the sweep "
                 "prints the sbatch line of each array")
      ->type_name("FILE")
      ->group(how);
  const std::string slurm = "Slurm job arrays (with --slurm)";
  addTextOptions(
      app, slurm,
      {
          {"--runs-per-task", &t.runsPerTask, "runs one after another in each array task [1]", "M"},
          {"--max-array-size", &t.maxArraySize,
           "the cluster's MaxArraySize (scontrol show config); a larger plan is split into "
           "arrays of one task fewer [1001]",
           "N"},
          {"--time", &t.time, "each task's time limit [1:00:00]", "T"},
          {"--mem", &t.memory, "each task's memory [1G]", "SIZE"},
          {"--throttle", &t.throttle, "tasks of an array running at once [no bound]", "K"},
      });
  app.add_option("--collect", t.collect,
                 "make the CSV and plots from the results the printed commands left")
      ->type_name("DIR")
      ->expected(1, -1)
      ->group(how);

  SweepOptionsOutcome outcome;
  // The sweep's own options and, passed on to every run, quendra's.
  std::vector<KnownOption> known = knownOptions(app);
  for (KnownOption& option : frontEndOptions()) {
    const bool shared = std::any_of(known.begin(), known.end(),
                                    [&](const KnownOption& k) { return k.name == option.name; });
    if (!shared) known.push_back(std::move(option));
  }
  if (const auto fault = checkCommandLine(arguments, known, "quendra sweep --help")) {
    outcome.exitStatus = 2;
    outcome.text = "quendra sweep: " + *fault;
    return outcome;
  }
  const ParsedOptions parsed = parseOptions(app, "quendra sweep", arguments, [&] {
    outcome.plan = plan(t, app, app.remaining(), processors);
  });
  outcome.proceed = parsed.proceed;
  outcome.exitStatus = parsed.exitStatus;
  outcome.text = parsed.text;
  return outcome;
}

}  // namespace quendra
