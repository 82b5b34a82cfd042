#include "run/simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/readouts.h"
#include "engine/collision_engine.h"
#include "start/initial_velocities.h"
#include "start/placement.h"

namespace quendra {

namespace {

constexpr int kEscape = 27;

// Seeds from the parameter, or from the clock's minutes, seconds and
// hundredths when the seed is 0; the parameter itself keeps its 0.
void startGenerator(const RunParameters& parameters, const HostServices& host,
                    RandomGenerator& random) {
  std::int16_t s = parameters.seed;
  if (s == 0) {
    const ClockReading clock = host.readClock ? host.readClock() : readLocalClock();
    s = clockSeed(clock);
  }
  seedRandom(random, s);
}

CollisionEngine engineOf(RunState& state) {
  return CollisionEngine{state.parameters, state.model,        state.molecules,
                         state.events,     state.measurements, state.loop.cycleInterval};
}

void flyAndRedraw(RunState& state, double dt) {
  moveAllMolecules(state.molecules, state.parameters.moleculeCount, dt);
  redrawMolecules(state.display, state.parameters, state.molecules);
}

}  // namespace

std::int16_t readoutPeriodFor(int moleculeCount) {
  if (moleculeCount <= 16) return 256;
  if (moleculeCount <= 32) return 128;
  if (moleculeCount <= 64) return 64;
  if (moleculeCount <= 128) return 32;
  if (moleculeCount <= 256) return 8;
  return 2;
}

namespace {

std::string reasonWith(const char* format, double first, double second) {
  char text[160];
  std::snprintf(text, sizeof text, format, first, second);
  return text;
}

// Everything but the front end's prepared screen starts afresh.
void resetRunState(RunState& state, const RunParameters& parameters) {
  state.parameters = parameters;
  state.model = PhysicalModel{};
  state.random = RandomGenerator{};
  state.molecules = MoleculeSet{};
  state.measurements = Measurements{};
  state.loop = LoopState{};
  state.display.axes = HistogramAxes{};
  state.display.histogram = SpeedHistogram{};
  state.display.view = MoleculeView{};
  if (state.display.font.glyphs[1].pixels.empty()) makeGlyphFont(state.display.font);
  reserveEvents(state.events);
  clearEvents(state.events);
}

// A molecule as wide as its container has no place in it: the placements
// would put its centre outside, beyond the view and the walls' reach.
std::string sizeRefusal(const PhysicalModel& model) {
  if (!(model.diameter < model.halfSize + model.halfSize)) {
    return reasonWith(
        "the molecules (diameter %.3g m) do not fit in the container (half size %.3g m)",
        model.diameter, model.halfSize);
  }
  // The centres keep one diameter apart within the container, so the spheres
  // fill at most the container grown by a radius all round; no space holds
  // more solid than the densest packing of equal spheres, pi / sqrt(18) of its
  // volume (N d^3 <= sqrt(2) V). A gas beyond it overlaps everywhere, and its
  // cycles pass without an event.
  const double grown = 1 + model.diameter / (model.halfSize + model.halfSize);
  const double room = model.volume * (grown * grown * grown);
  const double solid = model.moleculeCountReal * model.diameter * model.diameter * model.diameter;
  if (!(solid <= std::sqrt(2.0) * room)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the molecules cannot fit in the container: %.0f of diameter %.3g m in %.3g "
                  "m^3 are a packing fraction of %.3g, and no packing of spheres exceeds 0.74",
                  model.moleculeCountReal, model.diameter, model.volume,
                  model.pi / 6 * solid / model.volume);
    return text;
  }
  return {};
}

// Why the stepping of the placed gas cannot run, or empty.
std::string steppingRefusal(const PhysicalModel& model) {
  // A gas at rest, or one whose sizes overflow, has no finite display cycle and
  // would never get past its first cycle.
  const double cycle = model.stepDistance / model.maxComponentSpeed;
  // A molar mass so small that a molecule's mass in kilograms is (nearly) zero.
  if (!std::isfinite(model.maxComponentSpeed) || !std::isfinite(model.meanSquareSpeed)) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the molar mass is too small: a molecule's mass of %.3g kg gives it no finite "
                  "speed",
                  model.moleculeMass);
    return text;
  }
  if (!(model.maxComponentSpeed > 0) || !std::isfinite(cycle) || !(cycle > 0)) {
    return "the molecules' speeds give no usable display cycle (largest velocity component " +
           std::to_string(model.maxComponentSpeed) + " m/s, step " +
           std::to_string(model.stepDistance) + " m)";
  }
  // Nothing re-predicted within a cycle shorter than the time tolerance is
  // accepted, so such a gas never moves on; it comes only from molecules far
  // too large for their container, which the lattice may even place outside it.
  if (cycle < model.timeTolerance) {
    return reasonWith(
        "the display cycle (%.3g s) is shorter than the time resolution (%.3g s): the "
        "molecules are far too large for the container",
        cycle, model.timeTolerance);
  }
  // The rules square speeds and lengths: the largest speed a molecule can
  // reach (all the energy in one), doubled for a relative speed, times the
  // longest distance must square without overflow, as must the histogram's
  // speed scale; otherwise NaN spreads into the collisions and the drawing.
  const double fastestSquared = model.meanSquareSpeed * model.moleculeCountReal;
  const double longest = std::max(model.halfSize, model.stepDistance * 2 + model.diameter);
  if (!std::isfinite(fastestSquared * 64 * (longest * longest))) {
    return reasonWith(
        "the speeds (mean square %.3g m^2/s^2) and sizes (%.3g m) are too large to "
        "compute with",
        model.meanSquareSpeed, longest);
  }
  // A contact time comes from b^2 - (rr - d^2) vv, where d^2 drowns in rr when
  // the pair search reaches many diameters: the pair then meets off one
  // diameter by about eps (reach / d)^2, and every collision gains or loses
  // that much energy, up to flinging molecules out of the container. Refuse
  // molecules too small for their container to keep a collision within a
  // millionth of a diameter.
  const double reach = (model.stepDistance + model.stepDistance + model.diameter) / model.diameter;
  if (!(model.epsilon * 3 * reach * reach <= 1e-6)) {
    return reasonWith(
        "the molecules (diameter %.3g m) are too small for the container (half size "
        "%.3g m): their collisions cannot be resolved",
        model.diameter, model.halfSize);
  }
  return {};
}

// The readouts' period, the accumulators and the first screen.
void startReadoutsAndDisplay(RunState& state) {
  const RunParameters& p = state.parameters;
  const PhysicalModel& model = state.model;
  state.loop.readoutPeriod = readoutPeriodFor(p.moleculeCount);
  startMeasurements(state.measurements, model);
  state.loop.cyclesSinceReadout = 0;
  state.loop.histogramUpdates = 0;
  setUpDisplay(state.display, p, model);
  binSpeeds(state.display, p, state.molecules);
  if (p.histogramStyle == HistogramCurrent) {
    drawHistogram(state.display, state.display.histogram.binCount);
  } else if (p.histogramStyle == HistogramAverage) {
    drawHistogram(state.display, state.display.histogram.binAverage);
  }
}

}  // namespace

std::string prepareRun(RunState& state, const RunParameters& parameters, const HostServices& host) {
  // The molecule and view arrays hold kMoleculeCapacity molecules.
  if (parameters.moleculeCount < 1 || parameters.moleculeCount > kMoleculeCapacity) {
    return "moleculeCount " + std::to_string(parameters.moleculeCount) + " is outside 1.." +
           std::to_string(kMoleculeCapacity);
  }
  resetRunState(state, parameters);
  const RunParameters& p = state.parameters;
  PhysicalModel& model = state.model;
  setConstants(model);
  startGenerator(p, host, state.random);
  convertUnits(p, model);
  derivePhysicalModel(p, model);
  if (std::string refusal = sizeRefusal(model); !refusal.empty()) return refusal;
  state.display.layout = viewLayoutOf(p, model);

  if (p.moleculeStyle == MoleculesAsDiscs) makeDiscSprites(state.display, p, model);
  state.loop.fellBackToLattice = !placeMolecules(p, model, state.molecules, state.random);
  drawMolecules(state.display, p, state.molecules);
  drawInitialVelocities(p, model, state.molecules, state.random);
  deriveStepping(p, state.molecules, model);
  if (std::string refusal = steppingRefusal(model); !refusal.empty()) return refusal;

  startReadoutsAndDisplay(state);
  return {};
}

CycleOutcome runCycle(RunState& state, const HostServices& host) {
  const RunParameters& p = state.parameters;
  const PhysicalModel& model = state.model;
  Measurements& m = state.measurements;
  LoopState& loop = state.loop;
  const int n = p.moleculeCount;
  ++loop.cycles;

  // Predict every event of the cycle.
  clearEvents(state.events);
  loop.cycleInterval = model.stepDistance / model.maxComponentSpeed;
  CollisionEngine engine = engineOf(state);
  predictWallEvents(engine);
  if (p.pairCollisions == PairCollisionsOn) {
    if (p.boundary == BoundaryReflecting) {
      searchPairEvents(engine);
    } else if (p.boundary == BoundaryPeriodic) {
      searchPeriodicPairEvents(engine);
    }
  }

  // A cycle without events is a free flight and is not counted.
  if (state.events.count == 0) {
    moveAllMolecules(state.molecules, n, engine.cycleInterval);
    m.simulatedTime = engine.cycleInterval + m.simulatedTime;
    redrawMolecules(state.display, p, state.molecules);
    loop.cycleInterval = engine.cycleInterval;
    if (host.afterCycle) host.afterCycle(state);
    // No key is polled here, so that the polls still count the counted
    // cycles; a stop asked for meanwhile ends the run all the same.
    if (host.stopRequested && host.stopRequested()) return CycleOutcome::Escape;
    return CycleOutcome::Continue;
  }

  // Consume the events in time order, flying the whole gas to each.
  while (state.events.count > 0) {
    if (state.events.count > 1) dropStaleEvents(state.events);
    const double dt = advanceEvents(state.events);
    flyAndRedraw(state, dt);
    m.simulatedTime = dt + m.simulatedTime;
    engine.cycleInterval = engine.cycleInterval - dt;
    if (p.boundary == BoundaryReflecting) {
      respondToEvent(engine);
    } else {
      respondPeriodic(engine);
    }
    removeFirstEvent(state.events);
    ++loop.events;
  }
  loop.cycleInterval = engine.cycleInterval;

  // The rest of the cycle.
  flyAndRedraw(state, loop.cycleInterval);
  m.simulatedTime = loop.cycleInterval + m.simulatedTime;
  if (host.afterCycle) host.afterCycle(state);

  const int key = host.pollKey ? host.pollKey() : 0;
  if (key == kEscape) return CycleOutcome::Escape;

  ++loop.countedCycles;
  loop.cyclesSinceReadout = static_cast<std::int16_t>(loop.cyclesSinceReadout + 1);
  updatePressures(m, model);
  if (loop.cyclesSinceReadout % loop.readoutPeriod != 0) return CycleOutcome::Continue;

  loop.cyclesSinceReadout = 0;
  showReadouts(m, p, model, state.molecules, state.display);
  if (host.afterReadout) host.afterReadout(state);
  if (p.pairCollisions == PairCollisionsOff) return CycleOutcome::Continue;

  binSpeeds(state.display, p, state.molecules);
  restorePlot(state.display);
  if (p.histogramStyle == HistogramCurrent) {
    drawHistogram(state.display, state.display.histogram.binCount);
  }
  updateAverages(m, p, state.display);

  if (p.cycleLimit > 0) {
    loop.histogramUpdates = static_cast<std::int16_t>(loop.histogramUpdates + 1);
    if (loop.histogramUpdates == p.cycleLimit) return CycleOutcome::CycleLimit;
  }
  return CycleOutcome::Continue;
}

RunOutcome runSimulation(RunState& state, std::span<const std::string> words,
                         const HostServices& host, const std::string& directory) {
  RunOutcome outcome;
  const ReadResult read = readRunParameters(words);
  if (read.status == ReadStatus::BadWordCount) {
    outcome.standardOutput = "BAD COMMAND LINE\r\n";
    return outcome;
  }
  if (read.status != ReadStatus::Ok) {
    outcome.exitStatus = 1;
    outcome.errorLine = read.message;
    return outcome;
  }
  const std::string refusal = prepareRun(state, read.parameters, host);
  if (!refusal.empty()) {
    outcome.exitStatus = 1;
    outcome.errorLine = "quendra-sim: cannot run: " + refusal;
    return outcome;
  }
  const std::string unwritable = resultFileRefusal(directory);
  if (!unwritable.empty()) {
    outcome.exitStatus = 1;
    outcome.errorLine = "quendra-sim: " + unwritable;
    return outcome;
  }
  while (runCycle(state, host) == CycleOutcome::Continue) {
  }
  const std::string failure = writeResultFile(state, directory);
  if (!failure.empty()) {
    outcome.exitStatus = 1;
    outcome.errorLine = "quendra-sim: " + failure;
  }
  return outcome;
}

}  // namespace quendra
