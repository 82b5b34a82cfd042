/*
 * Carries one fast-engine run from the parsed request to the printed results. The request's
 * settings are copied and completed, from a saved configuration if one is named, and the memory
 * need is checked before the engine starts. The engine's result then feeds the optional files, the
 * table and the everyday figures. Results go to stdout, while progress, notices and errors go to
 * stderr. The exit status is 2 for a refused start configuration, 1 for too little memory, a
 * failed run or a file that could not be written, and 0 otherwise.
 */
#include "frontend/fast_run.h"

#include <unistd.h>

#include <cstdio>

#include "fastengine/configuration_file.h"
#include "frontend/result_file_reading.h"
#include "io/atomic_file.h"
#include "model/gas_presets.h"
#include "request/fast_run_summary.h"
#include "request/fast_run_table.h"
#include "request/physical_units.h"
#include "frontend/profile_files.h"
#include "request/progress_line.h"
#include "model/constants.h"
#include "model/printable_text.h"
#include "model/theory.h"
#include "platform/memory_limits.h"
#include "platform/terminal_keyboard.h"

namespace quendra {

// Call this once the configuration is final, since it prints the seed and the start as they stand.
// A loaded configuration takes precedence over the start arrangement in the text.
std::string fastRunHeading(const FrontEndRequest& request, const fast::FastGasConfig& c) {
  const double d = c.diameter;
  // A positive volume decides the packing fraction; without one the configured fraction is taken
  // as it is.
  const double eta = c.volume > 0 ? packingFraction(static_cast<double>(c.molecules), d, c.volume)
                                  : c.packingFraction;
  char line[320];
  std::snprintf(line, sizeof line,
                "fast engine: %lld molecules of %s at %.6g K, packing fraction %.4g, %s, %s "
                "start, seed %u; %.6g N pair collisions to settle, %.6g N counted (N pair "
                "collisions give each molecule two)\n",
                static_cast<long long>(c.molecules), request.gasName.c_str(), c.temperature, eta,
                c.boundary == fast::Boundary::Periodic ? "periodic cube" : "cube with walls",
                c.startFrom != nullptr                       ? "configuration's"
                : c.start == fast::StartArrangement::Lattice ? "lattice"
                                                             : "random",
                static_cast<unsigned>(c.seed), c.equilibrationCollisionsPerMolecule,
                c.runCollisionsPerMolecule);
  return line;
}

namespace {

// Configurations of up to some thirty million molecules.
constexpr long kLargestConfiguration = 4L << 30;

// The configuration --start-from names, read and checked, made the run's
// start; empty, or why it cannot be.
std::string startFromConfiguration(const FrontEndRequest& request, fast::Configuration& start,
                                   fast::FastGasConfig& config) {
  std::string reason;
  const std::optional<std::string> text =
      readWholeFile(request.startFromPath, reason, kLargestConfiguration);
  if (!text) return reason;
  // These values come from the requested gas and are handed to the reader as defaults, so
  // config.symbol has to be set before this function is called.
  const fast::MoleculeUnits defaults{config.diameter, config.moleculeMass, config.temperature,
                                     config.symbol};
  std::string fault = fast::readConfiguration(*text, defaults, start);
  if (!fault.empty()) return printableText(request.startFromPath) + ": " + fault;
  // The order matters from here: the settling length is worked out from the configuration after
  // the loaded state is in it, and only if the user gave none. Validation comes last so that it
  // covers the loaded values too.
  fast::takeConfiguration(config, start);
  if (!request.equilibrationGiven) {
    config.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(config);
  }
  return fast::validateFastGasConfig(config);
}

}  // namespace

int runFastFrontEnd(const FrontEndRequest& request) {
  fast::FastGasConfig config = request.fastGas;
  const GasPreset* gas = findGas(request.gasName);
  // A gas name without a preset gets the symbol X.
  config.symbol = std::string(gas != nullptr ? gas->formula : std::string_view("X"));
  // Declared outside the branch so that it stays alive through the engine run, should config refer
  // to it.
  fast::Configuration start;
  if (!request.startFromPath.empty()) {
    const std::string fault = startFromConfiguration(request, start, config);
    if (!fault.empty()) {
      std::fprintf(stderr, "quendra: --start-from: %s\n", fault.c_str());
      return 2;
    }
  }
  // This and the density profile are set before the memory estimate, so that the estimate is made
  // on the settings the run will use.
  config.keepConfiguration = !request.saveConfigurationPath.empty();
  if (request.fastSeedFromClock) config.seed = fastSeedFromClock(readLocalClock());
  config.densityProfile = wantsProfile(request);
  if (request.fastByMoleculeCount) {
    std::fprintf(stderr,
                 "quendra: %lld molecules are more than the simulator's %ld, so the fast engine "
                 "runs this gas, headless and without a screen; it ignores --molecules-as, "
                 "--histogram, --headless and --fullscreen\n",
                 static_cast<long long>(config.molecules), kMaxExactMolecules);
  }
  // Refused before anything is allocated: a gas larger than the memory at
  // hand was killed by the kernel without a word, or failed half-way.
  const std::string shortfall = memoryShortfall(fast::estimatedBytes(config), memoryLimits());
  if (!shortfall.empty()) {
    std::fprintf(stderr, "quendra: not enough memory for %lld molecules: %s\n",
                 static_cast<long long>(config.molecules), shortfall.c_str());
    return 1;
  }
  std::fputs(fastRunHeading(request, config).c_str(), stdout);
  // Without the flush, a redirected stdout could hold the heading back until the end of a long
  // run.
  std::fflush(stdout);

  ProgressLine progress;
  // Progress is shown only when stderr is a terminal, so logs do not fill with it. Otherwise the
  // callback stays unset.
  progress.enabled = isatty(STDERR_FILENO) != 0;
  fast::ProgressCallback report;
  if (progress.enabled) {
    // The callback holds progress by reference, which is sound because progress outlives the
    // engine call below.
    report = [&progress](std::uint64_t done, std::uint64_t total, double rate) {
      showFastProgress(progress, done, total, rate);
    };
  }
  // Ctrl-C, a terminate or a hang-up ends the run between two events with the
  // figures measured so far.
  const InterruptAsEscape stopSignals;
  const fast::FastGasResult result = fast::runFastGas(config, report, interruptReceived);
  // Ends the progress line, so that the next message starts on a line of its own.
  if (progress.shownOnce) std::fputs("\n", stderr);
  if (!result.ok) {
    std::fprintf(stderr, "quendra: the fast engine did not finish: %s\n", result.message.c_str());
    return 1;
  }

  // A failed write sets this to 1 but does not return, so the table is still printed when a file
  // could not be written.
  int status = 0;
  if (!request.summaryPath.empty()) {
    const std::string failure = writeFastSummary(result, request.summaryPath);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the summary is in %s\n", printableText(request.summaryPath).c_str());
    } else {
      std::fprintf(stderr, "quendra: --summary: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  if (!request.saveConfigurationPath.empty()) {
    const std::string failure =
        writeFileAtomically(request.saveConfigurationPath, result.configuration);
    const std::string path = printableText(request.saveConfigurationPath);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: the last configuration is in %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "quendra: --save-configuration: %s\n", printableText(failure).c_str());
      status = 1;
    }
  }
  if (config.densityProfile) {
    const fast::FastGasConfig& c = result.config;
    char subtitle[160];
    std::snprintf(subtitle, sizeof subtitle, "%lld molecules of %s, packing fraction %.4g, %s",
                  static_cast<long long>(c.molecules), request.gasName.c_str(),
                  result.theory.packingFraction,
                  c.boundary == fast::Boundary::Periodic ? "periodic cube" : "cube with walls");
    // The factor 1e9 turns the diameter from metres into nanometres. The last argument is true for
    // a cube with walls.
    if (writeProfileFiles(request, readProfile(result.profile), c.diameter * 1e9, subtitle,
                          c.boundary != fast::Boundary::Periodic) != 0) {
      status = 1;
    }
  }
  std::fputs(fastResultTable(result).c_str(), stdout);
  if (request.everydayUnits) {
    const fast::FastGasConfig& c = result.config;
    EverydayFigures figures;
    figures.molecules = static_cast<double>(c.molecules);
    figures.temperature = c.temperature;
    figures.diameter = c.diameter;
    // Without a given volume, it follows from the packing fraction: N spheres of volume pi/6 d^3
    // divided by that fraction. For 1000 molecules at 0.1 this gives about 5236 d^3.
    figures.volume = c.volume > 0 ? c.volume
                                  : kPi / 6 * c.diameter * c.diameter * c.diameter *
                                        figures.molecules / c.packingFraction;
    // The ideal gas law, N k T / V, with the volume just found.
    figures.idealPressure = figures.molecules * kBoltzmann * c.temperature / figures.volume;
    // The hard spheres of the table: those of this box.
    figures.hardSpherePressure = result.theory.predictedPressure;
    // This is the pressure from the virial, not the one measured at the boundary.
    figures.measuredPressure = result.pressure.value;
    figures.simulatedTime = result.simulatedTime;
    std::fputs(everydayUnitsLines(figures).c_str(), stdout);
  }
  if (request.fastSeedFromClock) {
    // The seed goes to both streams, so it can be read on the terminal even when stdout is
    // redirected. Passing it back explicitly replaces the clock's choice.
    const std::string seedLine = clockSeedLine(config.seed);
    std::fputs(seedLine.c_str(), stdout);
    std::fprintf(stderr, "quendra: %s", seedLine.c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace quendra
