// Cycle-start pair search: the search over all pairs against the grid-narrowed
// search, on gases placed and started as a run places and starts them. Both run
// in the same program; the table at the end gives plain time / fast time.
// Run with --benchmark_repetitions=5 for medians on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/collision_engine.h"
#include "engine/reference_pair_search.h"
#include "model/measurements.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "start/initial_velocities.h"
#include "start/placement.h"

namespace {

using namespace quendra;

struct Gas {
  RunParameters parameters;
  PhysicalModel model;
  MoleculeSet molecules;
  EventList events;
  Measurements measurements;
  double cycleInterval = 0;
};

// Argon at 300 K in a cube whose volume gives the packing fraction, random
// start positions and Gaussian velocities, seed 1.
Gas makeGas(int n, double packingFraction, std::int16_t boundary) {
  Gas gas;
  RunParameters& p = gas.parameters;
  p = defaultRunParameters();
  p.moleculeCount = static_cast<std::int16_t>(n);
  p.diameter = 0.34;
  p.molarMass = 399.5;
  p.volume = n * 3.141592653589793 * p.diameter * p.diameter * p.diameter / (6 * packingFraction);
  p.placement = PlacementRandom;
  p.boundary = boundary;
  RandomGenerator random;
  setConstants(gas.model);
  seedRandom(random, p.seed);
  convertUnits(p, gas.model);
  derivePhysicalModel(p, gas.model);
  placeMolecules(p, gas.model, gas.molecules, random);
  drawInitialVelocities(p, gas.model, gas.molecules, random);
  deriveStepping(p, gas.molecules, gas.model);
  gas.cycleInterval = gas.model.stepDistance / gas.model.maxComponentSpeed;
  reserveEvents(gas.events);
  return gas;
}

void searchOnce(Gas& gas, bool fast) {
  CollisionEngine engine{gas.parameters, gas.model,        gas.molecules,
                         gas.events,     gas.measurements, gas.cycleInterval};
  clearEvents(gas.events);
  if (gas.parameters.boundary == BoundaryPeriodic) {
    fast ? searchPeriodicPairEvents(engine) : searchPeriodicPairEventsReference(engine);
  } else {
    fast ? searchPairEvents(engine) : searchPairEventsReference(engine);
  }
}

void pairSearch(benchmark::State& state, int n, double packingFraction, std::int16_t boundary,
                bool fast) {
  Gas gas = makeGas(n, packingFraction, boundary);
  for (auto _ : state) {
    searchOnce(gas, fast);
    benchmark::DoNotOptimize(gas.events.count);
  }
  state.counters["events"] = gas.events.count;
  state.counters["pairs"] = n * (n - 1) / 2.0;
}

// One molecule against all after a response, as a measure of what the full
// search costs next to the re-predictions of the events of a cycle.
void reprediction(benchmark::State& state, int n, double packingFraction, std::int16_t boundary) {
  Gas gas = makeGas(n, packingFraction, boundary);
  CollisionEngine engine{gas.parameters, gas.model,        gas.molecules,
                         gas.events,     gas.measurements, gas.cycleInterval};
  int m = 0;
  for (auto _ : state) {
    m = m % n + 1;
    clearEvents(gas.events);
    if (boundary == BoundaryPeriodic) {
      repredictPeriodicPairEvents(engine, m);
    } else {
      repredictPairEvents(engine, m);
    }
    benchmark::DoNotOptimize(gas.events.count);
  }
}

std::string caseName(std::int16_t boundary, int n, double packingFraction) {
  char text[64];
  std::snprintf(text, sizeof text, "%s/N=%d/packing=%.2f",
                boundary == BoundaryPeriodic ? "periodic" : "reflecting", n, packingFraction);
  return text;
}

// The console table as usual, and the real time of every benchmark kept for the
// ratios: the median when repetitions are asked for, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(reports);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int counts[] = {100, 300, 666};
  const double packings[] = {0.05, 0.3};
  const std::int16_t boundaries[] = {BoundaryReflecting, BoundaryPeriodic};
  std::vector<std::string> cases;
  for (std::int16_t boundary : boundaries) {
    for (int n : counts) {
      for (double packing : packings) {
        const std::string name = caseName(boundary, n, packing);
        cases.push_back(name);
        for (bool fast : {false, true}) {
          benchmark::RegisterBenchmark((name + (fast ? "/fast" : "/plain")).c_str(), pairSearch, n,
                                       packing, boundary, fast)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  for (std::int16_t boundary : boundaries) {
    for (double packing : packings) {
      benchmark::RegisterBenchmark((caseName(boundary, 666, packing) + "/reprediction").c_str(),
                                   reprediction, 666, packing, boundary)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\ncase,plain_us,fast_us,plain_over_fast\n");
  for (const std::string& name : cases) {
    const auto plain = reporter.times.find(name + "/plain");
    const auto fast = reporter.times.find(name + "/fast");
    if (plain == reporter.times.end() || fast == reporter.times.end()) continue;
    std::printf("%s,%.2f,%.2f,%.2f\n", name.c_str(), plain->second, fast->second,
                plain->second / fast->second);
  }
  return 0;
}
