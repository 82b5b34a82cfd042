// Run control: owns every record of a run and runs the simulation loop.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "display/display.h"
#include "engine/event_list.h"
#include "model/measurements.h"
#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/run_parameters.h"
#include "run/run_time_services.h"

namespace quendra {

struct LoopState {
  double cycleInterval = 0;
  std::int16_t readoutPeriod = 0;
  std::int16_t cyclesSinceReadout = 0;
  std::int16_t histogramUpdates = 0;
  // Bookkeeping for hosts and tests; never read by the rules.
  std::int64_t countedCycles = 0;
  std::int64_t cycles = 0;
  std::int64_t events = 0;
  bool fellBackToLattice = false;
};

struct RunState {
  RunParameters parameters;
  PhysicalModel model;
  RandomGenerator random;
  MoleculeSet molecules;
  EventList events;
  Measurements measurements;
  LoopState loop;
  Display display;
};

std::int16_t readoutPeriodFor(int moleculeCount);

// Everything before the loop: constants, seeding, model, sprites, placement,
// first drawing, velocities, stepping, measurements, display set-up.
// Returns an empty string on success, otherwise the reason the run cannot start.
std::string prepareRun(RunState& state, const RunParameters& parameters, const HostServices& host);

enum class CycleOutcome { Continue, Escape, CycleLimit };

// One display cycle, L1 to L12.
CycleOutcome runCycle(RunState& state, const HostServices& host);

// The four result lines, CR LF terminated (306 bytes for finite values).
std::string resultFileText(const RunState& state);
// Writes "QUENDRA.TMP" in `directory` through the atomic writer (io/atomic_file.h).
// Returns an empty string on success, otherwise a one-line reason.
std::string writeResultFile(const RunState& state, const std::string& directory = ".");
// Why the result file could not be written in `directory` (a link, FIFO or
// device at its name, a directory that takes no file), before a run spends
// its time; empty when it can.
std::string resultFileRefusal(const std::string& directory = ".");

struct RunOutcome {
  int exitStatus = 0;
  std::string standardOutput;  // "BAD COMMAND LINE\r\n" for a bad word count
  std::string errorLine;       // one line for standard error, empty when none
};

// The whole program run from the fourteen words to the result file. The state
// is the caller's, so that a host can show its surface afterwards.
RunOutcome runSimulation(RunState& state, std::span<const std::string> words,
                         const HostServices& host, const std::string& directory = ".");

}  // namespace quendra
