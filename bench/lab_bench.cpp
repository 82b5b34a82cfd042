// The lab engine: frames of simulated work per second at 500, 2,000 and
// 20,000 molecules, and the cost of a collision against the fast engine on
// the same gas, both measured in the same run (the ratio is what to quote on
// a shared machine).
//
//   lab_bench                                   everything
//   lab_bench --benchmark_filter=Frames         frames per second only
//   lab_bench --benchmark_filter=AgainstFast    cost per collision against the fast engine
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "fastengine/fast_gas.h"
#include "lab/lab_gas.h"

namespace {

using namespace quendra;
using Clock = std::chrono::steady_clock;

constexpr double kD = 3.4e-10, kM = 6.634e-26;

double edgeFor(int n, double packing) { return std::cbrt(n * 3.14159265358979 * kD * kD * kD / 6 / packing); }

lab::LabSetup labGas(int n, double packing, lab::LabBoundary boundary) {
  lab::LabSetup s;
  s.boundary = boundary;
  s.molecules = {n, 0};
  s.species[0] = {kD, kM};
  s.edge = edgeFor(n, packing);
  return s;
}

// A frame of 10 ps of argon at 300 K between walls (about a dozen collisions
// per molecule at packing fraction 0.1), the gas in one species or two.
void Frames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  lab::LabSetup s = labGas(n, 0.1, lab::LabBoundary::Walls);
  if (state.range(1) == 2) {
    s.speciesCount = 2;
    s.molecules = {n / 2, n - n / 2};
    s.species[1] = {1.2 * kD, 3 * kM};
  }
  lab::LabGas gas;
  if (!lab::setUpLab(gas, s).empty()) {
    state.SkipWithError("set-up refused");
    return;
  }
  for (int f = 0; f < 5; ++f) lab::advanceLab(gas, 10e-12);
  const auto before = gas.collisions;
  for (auto _ : state) lab::advanceLab(gas, 10e-12);
  const double collisions = static_cast<double>(gas.collisions - before);
  state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
  state.counters["collisions_per_s"] = benchmark::Counter(collisions, benchmark::Counter::kIsRate);
  state.counters["seconds_per_collision"] =
      benchmark::Counter(collisions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Frames)
    ->ArgsProduct({{500, 2000, 20000}, {1, 2}})
    ->ArgNames({"molecules", "species"})
    ->Unit(benchmark::kMillisecond);

// The same periodic gas on both engines, the lab engine run over as many
// collisions as the fast engine's timed part; the counters give each
// engine's nanoseconds per collision and their ratio.
void AgainstFast(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double packing = static_cast<double>(state.range(1)) / 100;
  double labNs = 0, fastNs = 0;
  for (auto _ : state) {
    fast::FastGasConfig config = fast::defaultFastGasConfig();
    config.molecules = n;
    config.packingFraction = packing;
    config.diameter = kD;
    config.moleculeMass = kM;
    config.runCollisionsPerMolecule = 50;
    config.equilibrationCollisionsPerMolecule = 5;
    const fast::FastGasResult reference = fast::runFastGas(config);
    if (!reference.ok) {
      state.SkipWithError(reference.message.c_str());
      return;
    }
    fastNs = 1e9 / reference.collisionsPerSecond;

    lab::LabGas gas;
    if (!lab::setUpLab(gas, labGas(n, packing, lab::LabBoundary::Periodic)).empty()) {
      state.SkipWithError("set-up refused");
      return;
    }
    const double frame = 1.0 / reference.collisionFrequency.value;  // one collision per molecule
    for (int f = 0; f < 5; ++f) lab::advanceLab(gas, frame);
    const auto before = gas.collisions;
    const auto start = Clock::now();
    while (gas.collisions - before < reference.totalCollisions) lab::advanceLab(gas, frame);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    labNs = 1e9 * seconds / static_cast<double>(gas.collisions - before);
  }
  state.counters["lab_ns_per_collision"] = labNs;
  state.counters["fast_ns_per_collision"] = fastNs;
  state.counters["lab_over_fast"] = labNs / fastNs;
}
BENCHMARK(AgainstFast)
    ->ArgsProduct({{2000, 20000}, {10, 30}})
    ->ArgNames({"molecules", "packing_percent"})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
