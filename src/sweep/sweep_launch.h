// How one run of a sweep is started, here or by another scheduler: the one
// place that decides which program runs it with which arguments, so that a
// larger gas can later be handed to another engine without touching the rest.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "sweep/sweep_options.h"

namespace quendra {

inline constexpr const char* kSimulatorName = "quendra-sim";
// Where a run started by the sweep leaves what its program printed.
inline constexpr const char* kRunOutputName = "quendra-sim.out";

struct SweepLaunch {
  std::vector<std::string> arguments;  // the program first; never through a shell
  std::string workingDirectory;        // absolute; one per run, so results never collide
  std::string resultFile;              // the file the run's row is read from
  bool fast = false;                   // the fast engine's summary is that file
};

// The front end built beside `simulator`: the program every run is.
std::string frontEndBeside(const std::string& simulator);

// The launch of `run` inside the sweep directory (absolute): the front end
// built beside `simulator`, which runs the gas in the simulator or the fast
// engine and leaves a summary that says whether the run had its whole length
// (a stop signal ends either as Escape does, with every file written).
SweepLaunch sweepLaunch(const SweepRun& run, const std::string& sweepDirectory,
                        const std::string& simulator);

// The launch as one self-contained command for /bin/sh: make the directory,
// enter it, and run the program without a display and without the terminal's
// keys, every word quoted where the shell would read it otherwise.
std::string shellCommand(const SweepLaunch& launch);

// The text as one shell word: as it is when that is safe, else in single quotes.
std::string shellQuoted(std::string_view text);

// Our environment without a display, so that no run opens a window.
std::vector<std::string> headlessEnvironment(char** environment);

struct StartedRun {
  pid_t pid = -1;
  std::string failure;  // why it could not start; empty when it did
};

// Starts the launch as a child process in a process group of its own (an
// interrupt at the terminal reaches only the sweep, which decides what the
// runs do), with no input and its output in kRunOutputName. The working
// directory must exist.
StartedRun startLaunch(const SweepLaunch& launch, const std::vector<std::string>& environment);

// The simulator that was built beside the program now running; empty when
// the running program cannot be found.
std::string simulatorBesideThisProgram();

}  // namespace quendra
