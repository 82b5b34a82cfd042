// quendra-lab-web: the lab engine for the lab page. The page loads an
// experiment script (a preset or its own set-up), advances the gas by some
// simulated time each animation frame, applies the controls' actions between
// frames, and reads the molecules, the box and the measurements to draw them.
// The script is played by the lab's one player, as `quendra lab` plays it: its
// timed actions at the same frame boundaries, the same frames measured and the
// same CSV rows, however the animation cuts the time. One gas at a time, in the
// state below. Built natively too, for the test that holds it to `quendra lab`.
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lab/lab_csv.h"
#include "lab/lab_gas.h"
#include "lab/lab_laws.h"
#include "lab/lab_player.h"
#include "lab/lab_script.h"
#include "lab/lab_stages.h"
#include "model/gas_presets.h"

namespace {

using namespace quendra::lab;

struct LabPage {
  LabGas gas;
  LabScript script;
  bool ready = false;
  LabPlayer player;
  std::string csv;               // the rows of the frames within the script's run
  LabRecord record;              // ... and the frames the stages are cut from
  std::string fault;             // the last action's refusal
  std::vector<float> molecules;  // x, y, z (m), speed (m/s), species, tagged
  std::vector<double> numbers;   // what the last readout call returned
  std::vector<float> trail;      // x, y, z (m), jump
  std::string text;
};

LabPage& page() {
  static LabPage instance;
  return instance;
}

const char* handOver(std::string text) {
  page().text = std::move(text);
  return page().text.c_str();
}

void recordRow(LabPage& p) {
  if (p.gas.now <= p.script.runTime * (1 + 1e-12)) {
    appendLabCsvRow(p.csv, p.gas);
    recordFrame(p.record, p.gas, p.gas.pistonSpeed != 0 && p.player.holdPressure == 0);
  }
}

}  // namespace

extern "C" {

// Reads an experiment script and sets up its gas. Returns "" or the fault
// ("line N: ..." or the engine's reason); the previous gas stays otherwise.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_load(const char* text) {
  LabPage& p = page();
  LabScript script;
  std::string fault = parseLabScript(text, script);
  if (!fault.empty()) return handOver(fault);
  LabGas gas;
  fault = setUpLab(gas, script.setup);
  if (!fault.empty()) return handOver(fault);
  p.gas = std::move(gas);
  p.script = std::move(script);
  p.player = LabPlayer{};
  p.csv = withSpeciesNames(labCsvHeader(p.script.setup.speciesCount) + "\n", p.script.setup);
  std::vector<double> changes;
  for (const LabAction& a : p.script.actions) {
    if (a.kind != ActionKind::Tag) changes.push_back(a.time);
  }
  planRecord(p.record, p.script.runTime, p.script.frame, std::move(changes));
  p.ready = true;
  p.fault.clear();
  return handOver("");
}

// The front end's gas presets, one a line: name, diameter (nm), molar mass (g/mol).
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_gases() {
  std::string lines;
  for (const quendra::GasPreset& gas : quendra::kGasPresets) {
    lines += std::string(gas.name) + " " + std::to_string(gas.diameterNm) + " " +
             std::to_string(gas.molarMassGPerMol) + "\n";
  }
  return handOver(lines);
}

// The script's frame: the simulated time of one row of `quendra lab`, s.
EMSCRIPTEN_KEEPALIVE double quendra_lab_frame() {
  return page().script.frame;
}
EMSCRIPTEN_KEEPALIVE double quendra_lab_run_time() {
  return page().script.runTime;
}

// Runs the gas for `seconds` of simulated time, the script's actions applied
// as they fall due, and stops early once `budget` seconds of the page's own
// time are spent (0: no budget), so that an animation frame never waits long;
// the gas then lags the pace. Returns the number of actions applied.
EMSCRIPTEN_KEEPALIVE int quendra_lab_advance_within(double seconds, double budget) {
  LabPage& p = page();
  if (!p.ready || !(seconds > 0)) return 0;
  const double until = p.gas.now + seconds;
  const int before = p.player.applied;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(budget);
  const std::function<bool()> spent = [&] { return std::chrono::steady_clock::now() > deadline; };
  for (;;) {
    const LabPlay played = playLab(p.player, p.gas, p.script, until, budget > 0 ? spent : nullptr);
    if (played == LabPlay::Refused) p.fault = p.player.fault;
    if (played == LabPlay::Recorded) recordRow(p);
    if (played == LabPlay::Reached || played == LabPlay::Stopped || p.gas.now >= until) break;
    if (budget > 0 && spent()) break;
  }
  return p.player.applied - before;
}
EMSCRIPTEN_KEEPALIVE int quendra_lab_advance(double seconds) {
  return quendra_lab_advance_within(seconds, 0);
}

// 1 once the gas has reached the end of the script's run.
EMSCRIPTEN_KEEPALIVE int quendra_lab_ended() {
  const LabPage& p = page();
  return p.ready && p.gas.now >= p.script.runTime * (1 - 1e-12) ? 1 : 0;
}

// Events (collisions, wall hits, cell crossings) since the set-up: what the
// page's frames cost.
EMSCRIPTEN_KEEPALIVE double quendra_lab_events() {
  return static_cast<double>(page().gas.events);
}

// The species' names as the script gives them, one a line.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_species_names() {
  std::string lines;
  for (const std::string& name : page().script.speciesNames) lines += name + "\n";
  return handOver(lines);
}

// The measurements of every frame within the script's run so far, as
// `quendra lab --csv` writes them.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_csv() {
  return page().csv.c_str();
}

// The stages of the run so far, as `quendra lab --stages` writes them; the
// page's own actions cut them too.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_stages_csv() {
  const LabPage& p = page();
  return handOver(withSpeciesNames(
      stagesCsv(cutStages(p.record, p.script.setup), p.script.setup.speciesCount), p.script.setup));
}

// The script's law panels drawn from the stages so far: a JSON array of
// lawPlotJson's objects (lab/lab_laws.h), [] when the script names none.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_law_panels() {
  const LabPage& p = page();
  const std::vector<LabStage> stages = cutStages(p.record, p.script.setup);
  std::string json = "[";
  for (LawPanel panel : p.script.plots) {
    if (json.size() > 1) json += ',';
    json += lawPlotJson(lawPlot(panel, p.record, stages, p.script.setup, p.script.speciesNames));
  }
  return handOver(json + "]");
}

// One action of the controls, as a script line would give it (see
// lab/lab_script.h for the fields): kind is the ActionKind's number.
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_act(int kind, int face, int species, int thermal,
                                                 double value, double limit, double temperature) {
  if (!page().ready) return handOver("no gas is set up");
  LabAction action;
  action.kind = static_cast<ActionKind>(kind);
  action.face = face;
  action.species = species;
  action.thermal = thermal != 0;
  action.value = value;
  action.limit = limit;
  action.temperature = temperature;
  LabPage& p = page();
  action.time = p.gas.now;
  if (cutFrame(p.player, p.gas, p.script)) recordRow(p);
  if (action.kind != ActionKind::Tag) p.record.changes.push_back(p.gas.now);
  return handOver(applyNow(p.player, p.gas, action));
}

// The last refusal of a script's action, or "".
EMSCRIPTEN_KEEPALIVE const char* quendra_lab_fault() {
  return handOver(page().fault);
}

// The molecules: six numbers each (x, y, z in m, speed in m/s, species,
// tagged), for quendra_lab_molecule_count() molecules.
EMSCRIPTEN_KEEPALIVE const float* quendra_lab_molecules() {
  LabPage& p = page();
  const LabGas& g = p.gas;
  p.molecules.clear();
  for (std::size_t i = 0; i < g.active.size(); ++i) {
    if (g.active[i] == 0) continue;
    const Vec3& r = g.position[i];
    const Vec3& v = g.velocity[i];
    p.molecules.insert(p.molecules.end(),
                       {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z),
                        static_cast<float>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)),
                        static_cast<float>(g.species[i]), static_cast<float>(g.tagged[i])});
  }
  return p.molecules.data();
}
EMSCRIPTEN_KEEPALIVE int quendra_lab_molecule_count() {
  return static_cast<int>(page().molecules.size() / 6);
}

// The box and its state: high corner x, y, z (m), simulated time (s), piston
// speed (m/s), held pressure (Pa), periodic (0/1), species count, then per
// face: thermal (0/1), wall temperature (K), hole area (m^2), pump rate (/s);
// then per species: diameter (m), mass (kg).
EMSCRIPTEN_KEEPALIVE const double* quendra_lab_box() {
  LabPage& p = page();
  const LabGas& g = p.gas;
  p.numbers = {g.high.x,
               g.high.y,
               g.high.z,
               g.now,
               g.pistonSpeed,
               p.player.holdPressure,
               g.setup.boundary == LabBoundary::Periodic ? 1.0 : 0.0,
               static_cast<double>(g.setup.speciesCount)};
  for (const WallSetting& w : g.walls) {
    p.numbers.insert(p.numbers.end(),
                     {w.thermal ? 1.0 : 0.0, w.temperature, w.holeArea, w.pumpRate});
  }
  for (const LabSpecies& s : g.setup.species)
    p.numbers.insert(p.numbers.end(), {s.diameter, s.mass});
  return p.numbers.data();
}

// Every quantity over the window of the last frames: value then standard
// error, in the order of lab::Quantity.
EMSCRIPTEN_KEEPALIVE const double* quendra_lab_readouts() {
  LabPage& p = page();
  p.numbers.clear();
  for (int q = 0; q < kQuantities; ++q) {
    const Estimate e = windowed(p.gas, static_cast<Quantity>(q));
    p.numbers.push_back(e.value);
    p.numbers.push_back(e.error);
  }
  return p.numbers.data();
}
EMSCRIPTEN_KEEPALIVE int quendra_lab_quantity_count() {
  return kQuantities;
}

// The speed histogram of a species over the window: counts per bin of
// quendra_lab_bin_width() m/s, the last bin holding all faster molecules.
EMSCRIPTEN_KEEPALIVE const double* quendra_lab_histogram(int species) {
  LabPage& p = page();
  speedHistogram(p.gas, species, false, p.numbers);
  return p.numbers.data();
}
EMSCRIPTEN_KEEPALIVE int quendra_lab_bins() {
  return page().gas.bins;
}
EMSCRIPTEN_KEEPALIVE double quendra_lab_bin_width() {
  return page().gas.binWidth;
}
// Frames in the window the histogram pools.
EMSCRIPTEN_KEEPALIVE int quendra_lab_window_frames() {
  return page().gas.windowCount;
}

// The first trail: four numbers a point (x, y, z in m, 1 where the path is cut).
EMSCRIPTEN_KEEPALIVE const float* quendra_lab_trail() {
  LabPage& p = page();
  p.trail.clear();
  if (!p.gas.trails.empty() && p.gas.trails[0].slot >= 0) {
    for (int i = 0; i < p.gas.trails[0].count; ++i) {
      const TrailPoint t = trailPoint(p.gas, 0, i);
      p.trail.insert(p.trail.end(),
                     {static_cast<float>(t.position.x), static_cast<float>(t.position.y),
                      static_cast<float>(t.position.z), t.jump ? 1.0f : 0.0f});
    }
  }
  return p.trail.data();
}
EMSCRIPTEN_KEEPALIVE int quendra_lab_trail_count() {
  return static_cast<int>(page().trail.size() / 4);
}

// The tagged molecule's slot, or -1; tagging the first molecule when asked.
EMSCRIPTEN_KEEPALIVE int quendra_lab_tag_first() {
  LabGas& g = page().gas;
  for (std::size_t i = 0; i < g.active.size(); ++i) {
    if (g.tagged[i] != 0) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < g.active.size(); ++i) {
    if (g.active[i] != 0 && tagMolecule(g, static_cast<int>(i))) return static_cast<int>(i);
  }
  return -1;
}

}  // extern "C"
