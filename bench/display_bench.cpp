// One redraw of all 666 molecules in each style, on a gas that moves between
// redraws as it does between events. MoveGas is the baseline: the same flights
// without the redraw, so the redraw's own cost is the difference. RedrawMolecules
// is a thin gas in a large box (discs of radius 1); RedrawMoleculesPacked is the
// default run's packing fraction of 0.05 (discs of radius 5).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "display/display.h"
#include "model/molecule_set.h"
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
  double flight = 0;  // seconds between two redraws
};

Gas makeGas(std::int16_t style, double volume = 30000.0) {
  Gas gas;
  RunParameters& p = gas.parameters;
  p = defaultRunParameters();
  p.moleculeCount = 666;
  p.volume = volume;
  p.placement = PlacementRandom;
  p.seed = 11;
  p.moleculeStyle = style;
  gas.model = makePhysicalModel(p);
  RandomGenerator random;
  seedRandom(random, p.seed);
  placeMolecules(p, gas.model, gas.molecules, random);
  drawInitialVelocities(p, gas.model, gas.molecules, random);
  deriveStepping(p, gas.molecules, gas.model);
  // A display cycle at this density holds a few tens of events.
  gas.flight = gas.model.stepDistance / gas.model.maxComponentSpeed / 30;
  return gas;
}

// Free flight with the walls folded back, so the gas stays in the view for as
// many iterations as the benchmark runs.
void fly(Gas& gas) {
  MoleculeSet& m = gas.molecules;
  const int n = gas.parameters.moleculeCount;
  const double h = gas.model.halfSize;
  moveAllMolecules(m, n, gas.flight);
  for (int i = 1; i <= n; ++i) {
    for (auto [position, velocity] : {std::pair{&m.x[i], &m.vx[i]}, std::pair{&m.y[i], &m.vy[i]},
                                      std::pair{&m.z[i], &m.vz[i]}}) {
      if (*position > h) {
        *position = 2 * h - *position;
        *velocity = -*velocity;
      } else if (*position < -h) {
        *position = -2 * h - *position;
        *velocity = -*velocity;
      }
    }
  }
}

void MoveGas(benchmark::State& state) {
  Gas gas = makeGas(MoleculesAsDots);
  for (auto _ : state) {
    fly(gas);
    benchmark::DoNotOptimize(gas.molecules.x.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * gas.parameters.moleculeCount);
}

void redraw(benchmark::State& state, double volume) {
  const auto style = static_cast<std::int16_t>(state.range(0));
  Gas gas = makeGas(style, volume);
  Display display;
  display.layout = viewLayoutOf(gas.parameters, gas.model);
  if (style == MoleculesAsDiscs) makeDiscSprites(display, gas.parameters, gas.model);
  drawMolecules(display, gas.parameters, gas.molecules);
  for (auto _ : state) {
    fly(gas);
    redrawMolecules(display, gas.parameters, gas.molecules);
    benchmark::DoNotOptimize(display.surface.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["discRadius"] = display.view.discRadius;
  state.SetItemsProcessed(state.iterations() * gas.parameters.moleculeCount);
}

void RedrawMolecules(benchmark::State& state) {
  redraw(state, 30000.0);
}

void RedrawMoleculesPacked(benchmark::State& state) {
  // 666 spheres of 0.34 nm filling 5 % of the box.
  redraw(state, 666 * 3.141592653589793 / 6 * 0.34 * 0.34 * 0.34 / 0.05);
}

BENCHMARK(MoveGas);
BENCHMARK(RedrawMolecules)->ArgName("style")->Arg(1)->Arg(2)->Arg(3);
BENCHMARK(RedrawMoleculesPacked)->ArgName("style")->Arg(1)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
