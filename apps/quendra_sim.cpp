// quendra-sim: the simulator itself, started with exactly fourteen words. It
// runs in a window when a display is there and headless otherwise, on the
// same surface and with the same numbers; the result file is QUENDRA.TMP.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/printable_text.h"
#include "model/run_parameters.h"
#include "platform/run_host.h"
#include "platform/standard_streams.h"
#include "platform/terminal_keyboard.h"
#include "run/simulation.h"

int main(int argc, char** argv) {
  using namespace quendra;
  printBytesAsWritten();
  // First of all: a stop signal during start-up ends the run at its first
  // poll, with everything written, instead of killing it.
  const InterruptAsEscape stopSignals;
  const std::vector<std::string> words(argv + 1, argv + argc);
  // Words the simulator refuses end before anything is drawn: no window for them.
  const bool runnable = readRunParameters(words).status == ReadStatus::Ok;
  RunHost host(runnable, "quendra-sim");
  // A window was wanted (a display is named) and cannot be had: say why.
  if (runnable && host.window() == nullptr && displayNamed()) {
    std::fprintf(stderr, "quendra-sim: running headless: %s\n", host.headlessReason().c_str());
  }
  auto state = std::make_unique<RunState>();
  const RunOutcome outcome = runSimulation(*state, words, host.services());
  std::fputs(outcome.standardOutput.c_str(), stdout);
  // The user's words are quoted safely: control bytes escaped, long words cut.
  if (!outcome.errorLine.empty()) {
    std::fprintf(stderr, "%s\n", printableText(outcome.errorLine).c_str());
  }
  return outcome.exitStatus;
}
