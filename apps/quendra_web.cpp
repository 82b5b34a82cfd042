// quendra-web: the simulator for a web page. The page passes the front end's
// named options, then calls a frame function once per animation frame and
// shows the 640 x 480 surface of colour indices it is handed; keys go to the
// run as the window's keys do. The result file stays in memory for the page to
// offer as a download. One run at a time, in the state below.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "request/exact_run_summary.h"
#include "request/frontend_options.h"
#include "model/gas_presets.h"
#include "request/result_table.h"
#include "request/run_blocks.h"
#include "request/screen_preparation.h"
#include "platform/browser_run.h"

namespace {

using namespace quendra;

struct Page {
  BrowserRun run;
  std::string words;  // the fourteen words of the run, space-separated
  std::string text;   // the last text handed to the page
  RunBlocks blocks;   // of the current run, for the table's error bars
};

Page& page() {
  static Page instance;
  return instance;
}

const char* handOver(std::string text) {
  page().text = std::move(text);
  return page().text.c_str();
}

double secondsNow() {
  return emscripten_get_now() / 1000;
}

}  // namespace

extern "C" {

// Starts a run from the options of `quendra`, one per line ("--gas", "argon",
// ...). Returns "" when it runs, otherwise one line: the option's own message
// ("--temperature accepts ...") or the simulator's reason.
EMSCRIPTEN_KEEPALIVE const char* quendra_web_start(const char* optionLines) {
  Page& p = page();
  p.run.running = false;
  p.run.finished = false;
  std::vector<std::string> arguments;
  std::istringstream lines(optionLines);
  for (std::string line; std::getline(lines, line);) arguments.push_back(line);
  arguments.push_back("--engine");
  arguments.push_back("exact");
  const OptionsOutcome options = parseFrontEndOptions(arguments);
  if (!options.run) {
    std::string line = options.text;
    const std::string program = "quendra: ";
    if (line.rfind(program, 0) == 0) line.erase(0, program.size());
    const std::size_t accepts = line.find(" accepts ");
    const std::size_t got = line.find("; got ");
    if (line.rfind("--molecules ", 0) == 0 && accepts != std::string::npos &&
        got != std::string::npos) {
      // The page runs only the exact simulator.
      line = line.substr(0, accepts) + " accepts a whole number from 1 to " +
             std::to_string(kMaxExactMolecules) + " in the browser" + line.substr(got);
    }
    return handOver(line.empty() ? "the options were not understood" : line);
  }
  const FrontEndRequest& request = options.request;
  const ReadResult read = readRunParameters(request.words);
  if (read.status != ReadStatus::Ok) {
    return handOver(read.message.empty() ? "the fourteen words were not understood" : read.message);
  }
  p.words.clear();
  for (const std::string& word : request.words) p.words += (p.words.empty() ? "" : " ") + word;
  p.run.state = std::make_unique<RunState>();
  prepareScreen(p.run.state->display, read.parameters, theoryModelOf(read.parameters),
                request.gasName);
  p.blocks = RunBlocks{};
  p.run.afterReadout = [](const RunState& state) { recordReadout(page().blocks, state); };
  const std::string refusal = startBrowserRun(p.run, read.parameters);
  if (!refusal.empty()) return handOver("the simulator cannot run this gas: " + refusal);
  return handOver("");
}

// The names of the gas presets, one per line, in the front end's order.
EMSCRIPTEN_KEEPALIVE const char* quendra_web_gases() {
  std::string names;
  for (const GasPreset& gas : kGasPresets) names += std::string(gas.name) + "\n";
  return handOver(names);
}

// The fourteen words of the current run.
EMSCRIPTEN_KEEPALIVE const char* quendra_web_words() {
  return handOver(page().words);
}

// One animation frame at `now` (seconds), computing for at most `budget`
// seconds. Returns 1 when the surface changed, plus 2 when the run ended.
EMSCRIPTEN_KEEPALIVE int quendra_web_frame(double now, double budget) {
  const BrowserFrame frame = advanceBrowserRun(page().run, now, budget, secondsNow);
  return (frame.redraw ? 1 : 0) | (frame.ended ? 2 : 0);
}

EMSCRIPTEN_KEEPALIVE void quendra_web_key(int key) {
  pressBrowserKey(page().run, key);
}

// The 640 x 480 colour indices (0 to 15), row by row from the top.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* quendra_web_surface() {
  return page().run.state->display.surface.pixels.data();
}

// The palette as 0xRRGGBB, sixteen entries.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* quendra_web_palette() {
  return kPalette;
}

// "paused", "finished", "1x", "full speed", ...
EMSCRIPTEN_KEEPALIVE const char* quendra_web_status() {
  return handOver(browserRunStatus(page().run));
}

// Display cycles so far, and those counted (the ones that polled the keys).
EMSCRIPTEN_KEEPALIVE double quendra_web_cycles() {
  return static_cast<double>(page().run.state->loop.cycles);
}
EMSCRIPTEN_KEEPALIVE double quendra_web_counted_cycles() {
  return static_cast<double>(page().run.state->loop.countedCycles);
}

// The result file of the ended run, byte for byte (empty before the end).
EMSCRIPTEN_KEEPALIVE const char* quendra_web_result() {
  return handOver(page().run.resultText);
}

// The table `quendra` prints after a run: each quantity against theory.
EMSCRIPTEN_KEEPALIVE const char* quendra_web_table() {
  std::string reason;
  const auto result = parseResultFile(page().run.resultText, reason);
  if (!result) return handOver(reason);
  const RunErrors errors = runErrors(page().blocks, *page().run.state);
  return handOver(resultTable(*result, &errors));
}

// The run's figures as `quendra --summary FILE` writes them, a header and one
// row (empty before the end). A seed of 0 (the clock's) stays 0 here.
EMSCRIPTEN_KEEPALIVE const char* quendra_web_summary() {
  std::string reason;
  const auto result = parseResultFile(page().run.resultText, reason);
  if (!result) return handOver("");
  const RunState& state = *page().run.state;
  ExactRunSummary summary{
      *result, runErrors(page().blocks, state), state.parameters.seed, false, {}};
  summary.cutShort = state.parameters.pairCollisions == PairCollisionsOn &&
                     state.parameters.cycleLimit > 0 &&
                     state.loop.histogramUpdates < state.parameters.cycleLimit;
  return handOver(exactSummaryHeader() + '\n' + exactSummaryRow(summary) + '\n');
}

}  // extern "C"
