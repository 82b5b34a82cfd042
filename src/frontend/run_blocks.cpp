#include "frontend/run_blocks.h"

#include <cmath>

#include "model/theory.h"
#include "run/simulation.h"

namespace quendra {

namespace {

// Ten collisions per molecule before the first snapshot: N pair collisions
// give each molecule two.
constexpr double kSettlingPairCollisionsPerMolecule = 5;
constexpr double kSnapshotPairCollisionsPerMolecule = 2;

void takeSpeedSnapshot(RunBlocks& blocks, const RunState& state) {
  // Bins are a fifth of the most probable speed wide: a molecule at 1.3 times that speed gives 6.5
  // and is counted in bin 6.
  const double binScale = 1.0 / (blocks.mostProbableSpeed * 0.2);
  for (int i = 1; i <= state.parameters.moleculeCount; ++i) {
    const double bin = std::sqrt(state.molecules.speedSquared[i]) * binScale;
    // The comparison is made on the double, before the cast, because casting a value too large for
    // the index type would be undefined.
    if (bin < fast::kSpeedBins) {
      blocks.speeds.observed[static_cast<std::size_t>(bin)] += 1;
    } else {
      blocks.speeds.overflowObserved += 1;
    }
  }
  ++blocks.speeds.snapshots;
}

void startRunBlocks(RunBlocks& blocks, const RunState& state) {
  blocks = RunBlocks{};
  const double n = state.model.moleculeCountReal;
  blocks.nextSnapshotAt = kSettlingPairCollisionsPerMolecule * n;
  blocks.snapshotSpacing = kSnapshotPairCollisionsPerMolecule * n;
  // The most probable speed sqrt(2 k T / m) is sqrt(2/3) of the rms speed.
  blocks.mostProbableSpeed = std::sqrt(2.0 / 3.0 * state.model.meanSquareSpeed);
  // Both containers: the surface A the centres reach, times the distance R
  // of the wall from the centre along its normal, is 3 V. A crossing of a
  // periodic boundary turns r . v round as a wall hit does, from R |v_n| to
  // -R |v_n|, and counts |v_n| as a hit counts it.
  if (state.model.volume > 0) {
    blocks.virialTheoremFactor = state.model.moleculeMass / (3 * state.model.volume);
  }
}

}  // namespace

// All sums but the two for the speed are computed afresh from the state. The speed sums extend
// those of the previous readout, so calls must follow the readouts in order.
RunSums runSumsOf(const RunState& state, const RunSums& previous) {
  const Measurements& m = state.measurements;
  const PhysicalModel& model = state.model;
  RunSums sums;
  sums.time = m.simulatedTime;
  sums.wallPressureTime = m.wallImpulseSum * model.pressureFactor;
  sums.virialPressureTime = m.collisionVirialSum * m.virialFactor * model.idealPressure;
  sums.collisions = m.pairCollisionCount;
  sums.wallHits = m.wallHitCount;
  const MoleculeSet& molecules = state.molecules;
  for (int i = 1; i <= state.parameters.moleculeCount; ++i) {
    sums.positionsTimesVelocities += molecules.x[i] * molecules.vx[i] +
                                     molecules.y[i] * molecules.vy[i] +
                                     molecules.z[i] * molecules.vz[i];
  }
  // The time-averaged mean speed weighs each readout's mean speed by the time
  // since the one before, as the simulator's average does.
  sums.speedTime = previous.speedTime;
  sums.speedWeight = previous.speedWeight;
  // A second readout at the same time adds no weight. With collisions off the weight stays zero,
  // which later leaves the mean speed without an error bar.
  if (state.parameters.pairCollisions == PairCollisionsOn && m.simulatedTime > previous.time) {
    const double dt = m.simulatedTime - previous.time;
    sums.speedTime += m.currentMeanSpeed * dt;
    sums.speedWeight += dt;
  }
  return sums;
}

void recordReadout(RunBlocks& blocks, const RunState& state) {
  // A most probable speed of zero marks blocks not yet started. The start clears the latest sums
  // too, so it has to come before they are updated.
  if (blocks.mostProbableSpeed == 0) startRunBlocks(blocks, state);
  blocks.latest = runSumsOf(state, blocks.latest);
  // The block length is counted in readouts, not in seconds, so blocks may cover unequal times;
  // the ratio estimator takes each block's time into account.
  if (++blocks.readoutsSinceMark == blocks.readoutsPerBlock) {
    blocks.readoutsSinceMark = 0;
    blocks.marks[static_cast<std::size_t>(blocks.markCount++)] = blocks.latest;
    if (blocks.markCount == kMostRunBlocks + 1) {
      // Full: every second mark goes, and the blocks are twice as long.
      for (int k = 1; 2 * k <= kMostRunBlocks; ++k) {
        // Mark 2 moves to 1, 4 to 2, and so on up to 40 to 20. The source is ahead of the target,
        // so no mark is overwritten before it is read, and mark 0 stays as the start.
        blocks.marks[static_cast<std::size_t>(k)] = blocks.marks[static_cast<std::size_t>(2 * k)];
      }
      // The newest mark survives as number 20, so the next, longer block begins exactly at this
      // readout. With 40 blocks of one readout, 20 blocks of two remain.
      blocks.markCount = kMostRunBlocks / 2 + 1;
      blocks.readoutsPerBlock *= 2;
    }
  }
  if (state.parameters.pairCollisions == PairCollisionsOn &&
      state.measurements.pairCollisionCount >= blocks.nextSnapshotAt) {
    takeSpeedSnapshot(blocks, state);
    // Counting from the present total keeps the full spacing when a readout comes late: due at
    // 500, taken at 560, the next is due at 760 with a spacing of 200.
    blocks.nextSnapshotAt = state.measurements.pairCollisionCount + blocks.snapshotSpacing;
  }
}

// Five blocks of unit time holding 1, 2, 3, 4 and 5 have ratio 3 and squared residuals adding up
// to 10, so the error is sqrt(10 / 20), about 0.71.
std::optional<double> ratioStandardError(const double* x, const double* t, int blocks) {
  if (blocks < kFewestRunBlocks) return std::nullopt;
  double xSum = 0;
  double tSum = 0;
  for (int k = 0; k < blocks; ++k) {
    xSum += x[k];
    tSum += t[k];
  }
  // Written as a negation so that a NaN sum is turned away along with zero and negative ones.
  if (!(tSum > 0)) return std::nullopt;
  const double ratio = xSum / tSum;
  double square = 0;
  for (int k = 0; k < blocks; ++k) {
    const double residual = x[k] - ratio * t[k];
    square += residual * residual;
  }
  const double meanTime = tSum / blocks;
  return std::sqrt(square / (static_cast<double>(blocks) * (blocks - 1))) / meanTime;
}

RunErrors runErrors(const RunBlocks& blocks, const RunState& final) {
  // The marks, and the part after the last one up to the end of the run.
  std::array<RunSums, kMostRunBlocks + 2> ends{};
  int count = blocks.markCount;
  for (int k = 0; k < count; ++k)
    ends[static_cast<std::size_t>(k)] = blocks.marks[static_cast<std::size_t>(k)];
  const RunSums last = runSumsOf(final, blocks.latest);
  // The simulator averages the mean speed up to its last readout alone.
  RunSums end = last;
  end.speedTime = blocks.latest.speedTime;
  end.speedWeight = blocks.latest.speedWeight;
  if (end.time > ends[static_cast<std::size_t>(count - 1)].time)
    ends[static_cast<std::size_t>(count++)] = end;

  const int b = count - 1;
  std::array<double, kMostRunBlocks + 1> time{};
  std::array<double, kMostRunBlocks + 1> wall{};
  std::array<double, kMostRunBlocks + 1> virial{};
  std::array<double, kMostRunBlocks + 1> faces{};
  std::array<double, kMostRunBlocks + 1> collisions{};
  std::array<double, kMostRunBlocks + 1> hits{};
  std::array<double, kMostRunBlocks + 1> speed{};
  std::array<double, kMostRunBlocks + 1> speedWeight{};
  std::array<double, kMostRunBlocks + 1> wallCorrected{};
  int speedBlocks = 0;
  for (int k = 0; k < b; ++k) {
    const RunSums& from = ends[static_cast<std::size_t>(k)];
    const RunSums& to = ends[static_cast<std::size_t>(k + 1)];
    const auto i = static_cast<std::size_t>(k);
    time[i] = to.time - from.time;
    wall[i] = to.wallPressureTime - from.wallPressureTime;
    virial[i] = to.virialPressureTime - from.virialPressureTime;
    wallCorrected[i] = wall[i] + blocks.virialTheoremFactor *
                                     (to.positionsTimesVelocities - from.positionsTimesVelocities);
    faces[i] = wallCorrected[i] + virial[i];
    collisions[i] = to.collisions - from.collisions;
    hits[i] = to.wallHits - from.wallHits;
    if (to.speedWeight > from.speedWeight) {
      const auto j = static_cast<std::size_t>(speedBlocks++);
      speed[j] = to.speedTime - from.speedTime;
      speedWeight[j] = to.speedWeight - from.speedWeight;
    }
  }
  RunErrors errors;
  errors.blocks = b;
  errors.wallPressure = ratioStandardError(wallCorrected.data() + 1, time.data() + 1, b - 1);
  errors.facesPlusVirialPressure = ratioStandardError(faces.data() + 1, time.data() + 1, b - 1);
  if (errors.wallPressure) {
    double mean = 0;
    for (int k = 1; k <= b; ++k)
      mean += ends[static_cast<std::size_t>(k)].positionsTimesVelocities / b;
    double square = 0;
    for (int k = 1; k <= b; ++k) {
      const double d = ends[static_cast<std::size_t>(k)].positionsTimesVelocities - mean;
      square += d * d / (b - 1);
    }
    const double span = ends[static_cast<std::size_t>(b)].time;
    const double boundary = blocks.virialTheoremFactor * std::sqrt(2 * square) / span;
    errors.wallPressure =
        std::sqrt(*errors.wallPressure * *errors.wallPressure + boundary * boundary);
    errors.facesPlusVirialPressure = std::sqrt(
        *errors.facesPlusVirialPressure * *errors.facesPlusVirialPressure + boundary * boundary);
  }
  errors.virialPressure = ratioStandardError(virial.data(), time.data(), b);
  errors.collisionRate = ratioStandardError(collisions.data(), time.data(), b);
  errors.wallHitRate = ratioStandardError(hits.data(), time.data(), b);
  errors.meanSpeed = ratioStandardError(speed.data(), speedWeight.data(), speedBlocks);
  errors.speeds = blocks.speeds;
  if (errors.speeds.snapshots > 0) {
    // The velocities start with no momentum as a whole, which periodic
    // boundaries keep (walls do not).
    fast::completeSpeedHistogram(
        errors.speeds, final.model.moleculeCountReal * static_cast<double>(errors.speeds.snapshots),
        blocks.mostProbableSpeed,
        freeVelocityComponents(final.model.moleculeCountReal,
                               final.parameters.boundary == BoundaryPeriodic));
  }
  return errors;
}

}  // namespace quendra
