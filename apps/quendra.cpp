// quendra: the front end. Named options with units become the simulator's
// fourteen words; the screen is prepared, the gas is run in a window or
// headless, and the results are set against kinetic theory. `quendra sweep`
// runs many gases at once for the equation of state; `quendra lab SCRIPT` runs
// a live experiment (heat, compress, pump, mix) on the lab engine headless.
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend_run.h"
#include "labdriver/lab_driver.h"
#include "platform/terminal_keyboard.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_run.h"

namespace {

// The example experiments installed beside this program, or "" when it runs
// from a build and none are.
std::string installedExperiments() {
#ifdef QUENDRA_EXPERIMENTS_FROM_BIN
  const std::filesystem::path beside = quendra::simulatorBesideThisProgram();
  if (beside.empty()) return "";
  const std::filesystem::path experiments =
      (beside.parent_path() / QUENDRA_EXPERIMENTS_FROM_BIN).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_directory(experiments, error)) return experiments.string();
#endif
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a stop signal during start-up ends the run at its first
  // poll, with everything written, instead of killing it.
  const quendra::InterruptAsEscape stopSignals;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty() && arguments.front() == "sweep") {
    quendra::SweepTools tools;
    tools.simulator = quendra::simulatorBesideThisProgram();
    tools.processors = quendra::availableProcessors();
    return quendra::runSweep(std::span(arguments).subspan(1), tools);
  }
  if (!arguments.empty() && arguments.front() == "lab") {
    quendra::LabTools tools;
    tools.experiments = installedExperiments();
    return quendra::runLab(std::span(arguments).subspan(1), tools);
  }
  return quendra::runFrontEnd(arguments);
}
