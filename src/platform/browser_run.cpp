/*
 * Drives a simulator run from the animation frames of a page. Starting prepares the state and
 * resets flags and pacing; a key press then either changes a flag or the pace or enters a ring
 * buffer, which the simulator empties through its key poll during a cycle. Keys and frames have no
 * effect until a start has succeeded. Once a cycle returns an outcome other than Continue, the
 * result text is made and later frames compute nothing.
 */
#include "platform/browser_run.h"

#include <algorithm>

namespace quendra {

namespace {

int takeKey(BrowserRun& run) {
  // Escape overtakes the queued keys and is not cleared here, so later polls see it too, until the
  // next start.
  if (run.escapePressed) return kBrowserEscapeKey;
  if (run.keyStart == run.keyEnd) return 0;
  const int key = run.keys[static_cast<std::size_t>(run.keyStart)];
  run.keyStart = (run.keyStart + 1) % static_cast<int>(run.keys.size());
  return key;
}

void queueKey(BrowserRun& run, int key) {
  // Start equal to end means empty, so one slot stays unused and the 16 slots hold at most 15
  // keys.
  const int next = (run.keyEnd + 1) % static_cast<int>(run.keys.size());
  if (next == run.keyStart) return;  // a full buffer drops keys, as a keyboard does
  run.keys[static_cast<std::size_t>(run.keyEnd)] = key;
  run.keyEnd = next;
}

// One display cycle; the run ends when the simulator says so.
bool oneCycle(BrowserRun& run) {
  HostServices host;
  host.readClock = readLocalClock;
  host.pollKey = [&run] { return takeKey(run); };
  if (run.afterReadout)
    host.afterReadout = [&run](const RunState& state) { run.afterReadout(state); };
  const CycleOutcome outcome = runCycle(*run.state, host);
  if (outcome == CycleOutcome::Continue) return false;
  run.running = false;
  run.finished = true;
  run.ending = outcome;
  run.resultText = resultFileText(*run.state);
  return true;
}

}  // namespace

std::string startBrowserRun(BrowserRun& run, const RunParameters& parameters) {
  run.running = false;
  run.finished = false;
  run.paused = false;
  run.stepRequested = false;
  run.escapePressed = false;
  run.ending = CycleOutcome::Continue;
  run.resultText.clear();
  run.keyStart = run.keyEnd = 0;
  HostServices host;
  host.readClock = readLocalClock;
  const std::string refusal = prepareRun(*run.state, parameters, host);
  if (!refusal.empty()) return refusal;
  run.pacing = PacingState{};
  run.pacing.baseCyclesPerSecond =
      defaultCyclesPerSecond(run.state->model, run.state->display.layout);
  run.running = true;
  return {};
}

void pressBrowserKey(BrowserRun& run, int key) {
  if (!run.running) return;
  switch (key) {
    case kBrowserEscapeKey:
      run.escapePressed = true;
      return;
    case ' ':
      run.paused = !run.paused;
      // Dropping the schedule makes the first cycle after a pause due at once, without catching up
      // on the paused time.
      run.pacing.scheduled = false;
      return;
    case kBrowserRightKey:
      if (run.paused) run.stepRequested = true;
      return;
    case '+':
    case '=':
      changeSpeed(run.pacing, 1);
      return;
    case '-':
      changeSpeed(run.pacing, -1);
      return;
    case 'f':
    case 'F':
      toggleFullSpeed(run.pacing);
      return;
    default:
      queueKey(run, key);
  }
}

BrowserFrame advanceBrowserRun(BrowserRun& run, double now, double budget,
                               const std::function<double()>& clock) {
  BrowserFrame frame;
  if (!run.running) return frame;
  const double stopAt = now + budget;
  const auto cycle = [&] {
    ++frame.cycles;
    frame.redraw = true;
    frame.ended = oneCycle(run);
    return !frame.ended;
  };

  // Escape ends the run at the simulator's next key poll, paused or not.
  if (run.escapePressed) {
    // The clock is read after the cycle, so at least one cycle is computed however small the
    // budget is.
    while (cycle() && clock() < stopAt) {
    }
    return frame;
  }
  if (run.paused) {
    if (run.stepRequested) {
      run.stepRequested = false;
      cycle();
    }
    return frame;
  }
  if (run.pacing.fullSpeed) {
    while (cycle() && clock() < stopAt) {
    }
    return frame;
  }

  PacingState& pacing = run.pacing;
  const double period = 1 / pacedCyclesPerSecond(pacing);
  if (!pacing.scheduled || now - pacing.lastDue > kMaxLag) {
    // The first cycle is due at once; a run left behind starts afresh.
    pacing.scheduled = true;
    pacing.lastDue = now - period;
  }
  // With a period of 0.05, lastDue at 10.00 and now at 10.12 (a lag within kMaxLag), the cycles
  // due at 10.05 and 10.10 run and 0.02 carries over. Cycles cut off by the budget stay due for
  // the next frame.
  while (pacing.lastDue + period <= now) {
    pacing.lastDue += period;
    if (!cycle() || clock() >= stopAt) break;
  }
  return frame;
}

std::string browserRunStatus(const BrowserRun& run) {
  if (run.finished) return "finished";
  if (!run.running) return "not running";
  if (run.paused) return "paused";
  return paceName(run.pacing);
}

}  // namespace quendra
