// The fast engine's run: the gas started, equilibrated and measured in
// blocks, and the result set against the theory.
//
// Sections: block sums; starting the gas; the plan of the run; snapshots and
// the virial; the averaged run; runFastGas.
#include "fastengine/fast_gas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "fastengine/configuration_file.h"
#include "fastengine/fast_gas_setup.h"
#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "fastengine/start_configuration.h"
#include "model/box_prediction.h"
#include "model/number_text.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/statistics.h"
#include "model/theory.h"

namespace quendra::fast {
namespace {

using Clock = std::chrono::steady_clock;

// Sums of one block of the averaged run, in engine units.
struct BlockSums {
  double collisions = 0;
  double virial = 0;
  double time = 0;
  double wallHits = 0;
  double wallImpulse = 0;
  double snapshots = 0;
  double meanSpeed = 0;  // sum over snapshots
  double rmsSpeed = 0;
  double virialG = 0;  // the sum of r . v at the block's end (positionsTimesVelocities)
};

Estimate blockEstimate(const std::vector<double>& values, double central) {
  return {central, meanAndStandardError(values).standardError};
}

std::string memoryFigure(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

// Sizes every buffer, places the molecules, draws their velocities (whose
// kinetic energy goes to startEnergy) and starts the events and the driver.
// Empty, or why the gas cannot run.
std::string startGas(const FastGasConfig& config, const Derived& derived, GasState& gas,
                     GasDriver& driver, double& startEnergy) {
  GasLayout layout;
  layout.molecules = static_cast<std::int32_t>(config.molecules);
  layout.edge = derived.edge;
  layout.periodic = config.boundary == Boundary::Periodic;
  const EngineTuning tuning = tuningFor(config.molecules, derived.packingFraction);
  layout.minimumCellWidth = tuning.minimumCellWidth;
  std::string message;
  try {
    if (config.startFrom != nullptr) layout.edge = config.startFrom->edge;  // exactly its own
    message = prepareGas(layout, gas);
    if (!message.empty()) return message;
    RandomGenerator random;
    seedRandom(random, static_cast<std::int16_t>(config.seed));
    if (config.startFrom != nullptr) {
      placeConfiguration(gas, *config.startFrom);
    } else {
      message = config.start == StartArrangement::Lattice ? placeOnLattice(gas)
                                                          : placeAtRandom(gas, random);
      if (!message.empty()) return message;
      drawVelocities(gas, random);
    }
    startEnergy = kineticEnergy(gas);
    startEvents(gas);
    startDriver(driver, gas, tuning);
  } catch (const std::bad_alloc&) {
    return "not enough memory for " + std::to_string(config.molecules) +
           " molecules (they need about " + memoryFigure(estimatedBytes(config)) + ")";
  }
  return {};
}

// Equilibration, then the blocks, in engine units.
struct RunPlan {
  std::uint64_t equilibrationCollisions = 0;
  std::uint64_t runCollisions = 0;  // for a run by time, the Enskog estimate
  bool byTime = false;
  double runTime = 0;
  std::uint64_t snapshotInterval = 1;
};

RunPlan planRun(const FastGasConfig& config, const FastGasTheory& theory, double timeUnit) {
  const double n = static_cast<double>(config.molecules);
  RunPlan plan;
  plan.equilibrationCollisions =
      static_cast<std::uint64_t>(std::llround(config.equilibrationCollisionsPerMolecule * n));
  plan.byTime = config.runTime > 0;
  plan.runTime = config.runTime / timeUnit;
  const double enskogPerTime = theory.enskogCollisionRate * timeUnit;
  plan.runCollisions =
      plan.byTime ? static_cast<std::uint64_t>(std::llround(enskogPerTime * plan.runTime))
                  : static_cast<std::uint64_t>(std::llround(config.runCollisionsPerMolecule * n));
  const double perBlock = static_cast<double>(plan.runCollisions) / config.blocks;
  // Snapshots of the speeds far enough apart to be independent: a molecule's
  // speed keeps some memory over its next few collisions, and pooled snapshots
  // taken closer than that would count the same speeds again and inflate the
  // chi-square of the histogram. 2 N pair collisions are about four collisions
  // of every molecule; a short run still gets one snapshot per block.
  plan.snapshotInterval =
      static_cast<std::uint64_t>(std::max(1.0, std::min(2 * n, std::floor(perBlock))));
  return plan;
}

// Why the gas stopped before its run was done; empty when it did not.
std::string stopMessage(StopReason reason, const GasState& gas) {
  if (reason == StopReason::NoEvents) return "the gas stopped: no molecule has an event left";
  if (reason == StopReason::Stuck) {
    return "the gas stopped colliding: " + std::to_string(gas.stuckLimit) +
           " events in a row without a collision; the paths miss each other";
  }
  return {};
}

// Every molecule's speed into the histogram and the block's speed sums.
void takeSnapshot(const GasState& gas, SpeedHistogram& histogram, BlockSums& sums) {
  const double n = static_cast<double>(gas.n);
  const double binScale = 1.0 / (std::sqrt(2.0) * 0.2);
  double speedSum = 0;
  double squareSum = 0;
  for (const Molecule& mol : liveMolecules(gas)) {
    const double s2 = mol.vx * mol.vx + mol.vy * mol.vy + mol.vz * mol.vz;
    const double s = std::sqrt(s2);
    speedSum += s;
    squareSum += s2;
    const double bin = s * binScale;
    if (bin < kSpeedBins) {
      histogram.observed[static_cast<std::size_t>(bin)] += 1;
    } else {
      histogram.overflowObserved += 1;
    }
  }
  ++histogram.snapshots;
  sums.snapshots += 1;
  sums.meanSpeed += speedSum / n;
  sums.rmsSpeed += std::sqrt(squareSum / n);
}

// Every centre, at the current time, into the density profile.
void sampleProfile(const GasState& gas, DensityProfile& profile) {
  const double half = gas.edge / 2;
  for (const Molecule& mol : liveMolecules(gas)) {
    const double dt = gas.now - mol.t;
    addCentre(profile, mol.vx * dt + mol.x - half, mol.vy * dt + mol.y - half,
              mol.vz * dt + mol.z - half);
  }
  endSample(profile);
}

// Between walls, the sum over the molecules of r . v now, r from the centre
// of the cube: the virial theorem's G over the mass. It grows by 3 N k T / m
// a unit of time, jumps by -L |v_n| at each wall hit and by the virial term
// at each collision. The molecules are not moved: each is taken where it
// would be now.
double positionsTimesVelocities(const GasState& gas) {
  const double half = gas.edge / 2;
  double g = 0;
  for (const Molecule& m : liveMolecules(gas)) {
    const double dt = gas.now - m.t;
    g += (m.vx * dt + m.x - half) * m.vx + (m.vy * dt + m.y - half) * m.vy +
         (m.vz * dt + m.z - half) * m.vz;
  }
  return g;
}

// The averaged run: its blocks, from the tally and clock at its start to its end.
struct AveragedRun {
  std::vector<BlockSums> blocks;
  bool cutShort = false;  // a stop was asked for: the blocks are those measured
  GasTally start;
  double startTime = 0;
  double endTime = 0;
  double startG = 0;  // positionsTimesVelocities at the start
};

// Runs the blocks after the equilibration. Empty, or why the gas stopped.
std::string runBlocks(GasDriver& driver, const RunPlan& plan, AveragedRun& run,
                      SpeedHistogram& histogram, DensityProfile* profile) {
  GasState& gas = *driver.gas;
  const auto blockCount = static_cast<int>(run.blocks.size());
  run.start = gas.tally;
  run.startTime = elapsedTime(gas);
  run.startG = positionsTimesVelocities(gas);
  GasTally blockStart = gas.tally;
  double blockStartTime = run.startTime;
  std::uint64_t nextSnapshot = gas.tally.collisions + plan.snapshotInterval;
  for (int b = 0; b < blockCount; ++b) {
    BlockSums& sums = run.blocks[static_cast<std::size_t>(b)];
    const std::uint64_t blockEnd =
        plan.byTime
            ? ~std::uint64_t{0}
            : run.start.collisions + plan.runCollisions * static_cast<std::uint64_t>(b + 1) /
                                         static_cast<std::uint64_t>(blockCount);
    const double blockEndTime =
        plan.byTime ? run.startTime + plan.runTime * (b + 1) / blockCount : kNever;
    for (;;) {
      const StopReason reason = driveTo(driver, std::min(blockEnd, nextSnapshot), blockEndTime);
      std::string stopped = stopMessage(reason, gas);
      if (!stopped.empty()) return stopped;
      if (reason == StopReason::Interrupted) {
        run.cutShort = true;
        break;
      }
      if (reason == StopReason::CollisionLimit && gas.tally.collisions >= nextSnapshot) {
        nextSnapshot = gas.tally.collisions + plan.snapshotInterval;
        takeSnapshot(gas, histogram, sums);
        if (profile != nullptr) sampleProfile(gas, *profile);
      }
      if (reason == StopReason::TimeLimit || gas.tally.collisions >= blockEnd) break;
    }
    const double endTime = plan.byTime && !run.cutShort ? blockEndTime : elapsedTime(gas);
    sums.collisions = static_cast<double>(gas.tally.collisions - blockStart.collisions);
    sums.virial = gas.tally.virialSum - blockStart.virialSum;
    sums.time = endTime - blockStartTime;
    sums.wallHits = static_cast<double>(gas.tally.wallHits - blockStart.wallHits);
    sums.wallImpulse = gas.tally.wallImpulse - blockStart.wallImpulse;
    sums.virialG = positionsTimesVelocities(gas);
    blockStart = gas.tally;
    blockStartTime = endTime;
    if (run.cutShort) {
      // The blocks never begun count for nothing; the one cut short counts
      // with what it measured.
      run.blocks.resize(static_cast<std::size_t>(sums.time > 0 ? b + 1 : b));
      break;
    }
  }
  run.endTime = blockStartTime;
  return {};
}

// The figures of the whole averaged run, with error bars from the spread of
// its blocks, in SI units.
void measure(const AveragedRun& run, const GasState& gas, double edge, double timeUnit,
             double speedUnit, FastGasResult& result) {
  const double n = static_cast<double>(gas.n);
  const FastGasTheory& theory = result.theory;
  const double time = run.endTime - run.startTime;
  result.simulatedTime = time * timeUnit;
  auto zOf = [&](double virial, double t) { return 1.0 + virial / (3.0 * n * t); };
  auto wallZOf = [&](double impulse, double t) { return impulse * edge / (3.0 * n * t); };
  std::vector<double> z, wallZ, boundaryZ, collisionRate, wallRate, meanSpeed, rmsSpeed;
  const bool periodic = result.config.boundary == Boundary::Periodic;
  auto boundaryZOf = [&](double impulse, double virial, double t) {
    return periodic ? wallZOf(impulse, t) + (zOf(virial, t) - 1.0) : wallZOf(impulse, t);
  };
  // Between walls the impulse one block's wall hits lack, the next one's
  // bring: by the virial theorem a block's momentum on the walls is 3 N k T t
  // plus its collision virial less the change of G = sum of r . v
  // (positionsTimesVelocities), which the next block gives back. The blocks
  // are taken with dG / (3 N t) added, and what that adds over the whole run,
  // (G_end - G_start) / (3 N T), is counted in the error at the size of the
  // spread of G. In the periodic cube G taken in the cube jumps at every
  // collision across a face as well, and adding its change inflates the
  // blocks of a dense gas: there the blocks are taken as measured.
  std::vector<double> gs{run.startG};
  double g = run.startG;
  double virial = 0, impulse = 0, snapshots = 0, meanSum = 0, rmsSum = 0;
  for (const BlockSums& s : run.blocks) {
    const double dG = s.virialG - g;
    g = s.virialG;
    gs.push_back(g);
    if (s.time > 0) {
      const double theorem = periodic ? 0.0 : dG / (3.0 * n * s.time);
      z.push_back(zOf(s.virial, s.time));
      wallZ.push_back(wallZOf(s.wallImpulse, s.time) + theorem);
      boundaryZ.push_back(boundaryZOf(s.wallImpulse, s.virial, s.time) + theorem);
      collisionRate.push_back(s.collisions / s.time);
      wallRate.push_back(s.wallHits / s.time);
    }
    if (s.snapshots > 0) {
      meanSpeed.push_back(s.meanSpeed / s.snapshots);
      rmsSpeed.push_back(s.rmsSpeed / s.snapshots);
    }
    virial += s.virial;
    impulse += s.wallImpulse;
    snapshots += s.snapshots;
    meanSum += s.meanSpeed;
    rmsSum += s.rmsSpeed;
  }
  auto scaled = [](Estimate est, double factor) {
    est.value *= factor;
    est.error *= factor;
    return est;
  };
  result.compressibility = blockEstimate(z, zOf(virial, time));
  result.pressure = scaled(result.compressibility, theory.idealPressure);
  double runEnds = 0;
  if (!periodic) {
    const double spreadOfG =
        meanAndStandardError(gs).standardError * std::sqrt(static_cast<double>(gs.size()));
    runEnds = std::sqrt(2.0) * spreadOfG / (3.0 * n * time);
  }
  auto withRunEnds = [runEnds](Estimate est) {
    est.error = std::hypot(est.error, runEnds);
    return est;
  };
  result.wallPressure =
      scaled(withRunEnds(blockEstimate(wallZ, wallZOf(impulse, time))), theory.idealPressure);
  result.boundaryPressure =
      scaled(withRunEnds(blockEstimate(boundaryZ, boundaryZOf(impulse, virial, time))),
             theory.idealPressure);
  const double collisionsTotal = static_cast<double>(result.collisions);
  result.collisionRate =
      scaled(blockEstimate(collisionRate, collisionsTotal / time), 1.0 / timeUnit);
  result.collisionFrequency = scaled(result.collisionRate, 2.0 / n);
  result.wallHitRate = scaled(
      blockEstimate(wallRate, static_cast<double>(gas.tally.wallHits - run.start.wallHits) / time),
      1.0 / timeUnit);
  if (snapshots > 0) {
    result.meanSpeed = scaled(blockEstimate(meanSpeed, meanSum / snapshots), speedUnit);
    result.rmsSpeed = scaled(blockEstimate(rmsSpeed, rmsSum / snapshots), speedUnit);
  }
  SpeedHistogram& histogram = result.histogram;
  // The total momentum is kept at zero in the periodic cube.
  completeSpeedHistogram(histogram, n * static_cast<double>(histogram.snapshots),
                         theory.mostProbableSpeed, freeVelocityComponents(n, periodic));
}

}  // namespace

FastGasResult runFastGas(const FastGasConfig& config, const ProgressCallback& progress,
                         const std::function<bool()>& stopRequested) {
  FastGasResult result;
  result.config = config;
  result.blocks = config.blocks;
  result.message = validateFastGasConfig(config);
  if (!result.message.empty()) return result;
  const Clock::time_point setupStart = Clock::now();

  PhysicalModel model;
  setConstants(model);
  const Derived derived = derive(config, model.pi);
  result.theory = theoryOf(config, derived, model);
  // Engine units: d, m and kT are one.
  const double speedUnit = std::sqrt(model.boltzmann * config.temperature / config.moleculeMass);
  const double timeUnit = config.diameter / speedUnit;

  GasState gas;
  GasDriver driver;
  double startEnergy = 0;
  result.message = startGas(config, derived, gas, driver, startEnergy);
  if (!result.message.empty()) return result;
  result.bytesPerMolecule = bytesPerMolecule(gas);
  const RunPlan plan = planRun(config, result.theory, timeUnit);
  const std::uint64_t plannedTotal = plan.equilibrationCollisions + plan.runCollisions;
  result.plannedCollisions = plannedTotal;
  driver.stopRequested = stopRequested;

  const Clock::time_point loopStart = Clock::now();
  result.setupSeconds = std::chrono::duration<double>(loopStart - setupStart).count();
  Clock::time_point lastReport = loopStart;
  if (progress) {
    driver.tick = [&]() {
      const Clock::time_point now = Clock::now();
      if (now - lastReport < std::chrono::milliseconds(200)) return;
      lastReport = now;
      const double s = std::chrono::duration<double>(now - loopStart).count();
      const double rate = s > 0 ? static_cast<double>(gas.tally.collisions) / s : 0.0;
      progress(gas.tally.collisions, std::max(plannedTotal, gas.tally.collisions), rate);
    };
  }

  const StopReason settled = driveTo(driver, plan.equilibrationCollisions, kNever);
  if (settled == StopReason::Interrupted) {
    result.cutShort = true;
    result.message = "stopped by a signal while the gas settled, before anything was measured";
    return result;
  }
  result.message = stopMessage(settled, gas);
  if (!result.message.empty()) return result;
  AveragedRun run;
  run.blocks.resize(static_cast<std::size_t>(config.blocks));
  if (config.densityProfile) {
    result.profile = makeDensityProfile(
        config.boundary == Boundary::Periodic ? ProfileBox::PeriodicCube : ProfileBox::WalledCube,
        derived.edge, static_cast<double>(config.molecules));
  }
  result.message = runBlocks(driver, plan, run, result.histogram,
                             config.densityProfile ? &result.profile : nullptr);
  if (!result.message.empty()) return result;
  if (run.cutShort) {
    result.cutShort = true;
    result.blocks = static_cast<int>(run.blocks.size());
    if (run.blocks.empty()) {
      result.message = "stopped by a signal before anything was measured";
      return result;
    }
  }

  const Clock::time_point loopEnd = Clock::now();
  result.seconds = std::chrono::duration<double>(loopEnd - loopStart).count();
  result.totalCollisions = gas.tally.collisions;
  result.collisions = gas.tally.collisions - run.start.collisions;
  result.events = gas.tally.events;
  result.collisionsPerSecond =
      result.seconds > 0 ? static_cast<double>(result.totalCollisions) / result.seconds : 0.0;
  if (progress) progress(gas.tally.collisions, gas.tally.collisions, result.collisionsPerSecond);

  measure(run, gas, derived.edge, timeUnit, speedUnit, result);
  const double n = static_cast<double>(config.molecules);
  result.energyDrift = (kineticEnergy(gas) - startEnergy) / startEnergy;
  const auto p = totalMomentum(gas);
  result.momentumResidual =
      std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) / (n * std::sqrt(3.0));
  result.closestApproach = closestApproach(gas);
  if (config.keepConfiguration) {
    result.configuration = configurationText(
        gas, {config.diameter, config.moleculeMass, config.temperature, config.symbol});
  }
  result.bondOrder = globalBondOrder(gas);
  result.ok = true;
  return result;
}

}  // namespace quendra::fast
