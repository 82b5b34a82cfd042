#include "request/run_blocks.h"

#include <algorithm>
#include <cmath>

#include "model/theory.h"
#include "run/simulation.h"

namespace quendra {

namespace {

// The first snapshot when the gas has settled, then every four collisions
// of each molecule: N pair collisions give each molecule two.
constexpr double kSnapshotPairCollisionsPerMolecule = 2;
// The long blocks of the mean speed and the wall hits: at least so many pair
// collisions per molecule each, and no fewer than this many blocks.
constexpr double kLongBlockPairCollisionsPerMolecule = 4;
constexpr int kFewestLongBlocks = 8;

void takeSpeedSnapshot(RunBlocks& blocks, const RunState& state) {
  const double binScale = 1.0 / (blocks.mostProbableSpeed * 0.2);
  for (int i = 1; i <= state.parameters.moleculeCount; ++i) {
    const double bin = std::sqrt(state.molecules.speedSquared[i]) * binScale;
    if (bin < fast::kSpeedBins) {
      blocks.speeds.observed[static_cast<std::size_t>(bin)] += 1;
    } else {
      blocks.speeds.overflowObserved += 1;
    }
  }
  ++blocks.speeds.snapshots;
}

// A snapshot of the speeds when the gas has settled and the last one is
// spaced far enough.
void takeSettledSnapshot(RunBlocks& blocks, const RunState& state) {
  if (state.parameters.pairCollisions == PairCollisionsOn &&
      state.measurements.pairCollisionCount >= blocks.nextSnapshotAt) {
    takeSpeedSnapshot(blocks, state);
    blocks.nextSnapshotAt = state.measurements.pairCollisionCount + blocks.snapshotSpacing;
  }
}

void startRunBlocks(RunBlocks& blocks, const RunState& state) {
  blocks = RunBlocks{};
  const double n = state.model.moleculeCountReal;
  blocks.settlingPairCollisions = kSettlingPairCollisionsPerMolecule * n;
  blocks.nextSnapshotAt = blocks.settlingPairCollisions;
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
  if (state.parameters.pairCollisions == PairCollisionsOn && m.simulatedTime > previous.time) {
    const double dt = m.simulatedTime - previous.time;
    sums.speedTime += m.currentMeanSpeed * dt;
    sums.speedWeight += dt;
  }
  return sums;
}

void recordReadout(RunBlocks& blocks, const RunState& state) {
  if (blocks.mostProbableSpeed == 0) startRunBlocks(blocks, state);
  blocks.latest = runSumsOf(state, blocks.latest);
  if (!blocks.settled && state.parameters.pairCollisions == PairCollisionsOn &&
      state.measurements.pairCollisionCount >= blocks.settlingPairCollisions) {
    // Settled: the counting starts here, with the blocks.
    blocks.settled = true;
    blocks.marks[0] = blocks.latest;
    blocks.markCount = 1;
    blocks.readoutsPerBlock = 1;
    blocks.readoutsSinceMark = 0;
    takeSettledSnapshot(blocks, state);
    return;
  }
  if (++blocks.readoutsSinceMark == blocks.readoutsPerBlock) {
    blocks.readoutsSinceMark = 0;
    blocks.marks[static_cast<std::size_t>(blocks.markCount++)] = blocks.latest;
    if (blocks.markCount == kMostRunBlocks + 1) {
      // Full: every second mark goes, and the blocks are twice as long.
      for (int k = 1; 2 * k <= kMostRunBlocks; ++k) {
        blocks.marks[static_cast<std::size_t>(k)] = blocks.marks[static_cast<std::size_t>(2 * k)];
      }
      blocks.markCount = kMostRunBlocks / 2 + 1;
      blocks.readoutsPerBlock *= 2;
    }
  }
  takeSettledSnapshot(blocks, state);
}

std::optional<double> ratioStandardError(const double* x, const double* t, int blocks) {
  if (blocks < kFewestRunBlocks) return std::nullopt;
  double xSum = 0;
  double tSum = 0;
  for (int k = 0; k < blocks; ++k) {
    xSum += x[k];
    tSum += t[k];
  }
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

namespace {

// The figures between the start of the counting and the end of the run.
CountedRun countedRun(const RunBlocks& blocks, const RunSums& from, const RunSums& to,
                      const RunState& final) {
  CountedRun c;
  c.settled = blocks.settled;
  c.settlingPairCollisions = blocks.settlingPairCollisions;
  c.uncountedPairCollisions = from.collisions;
  c.time = to.time - from.time;
  c.collisions = to.collisions - from.collisions;
  c.wallHits = to.wallHits - from.wallHits;
  if (c.time > 0) {
    c.wallPressure = (to.wallPressureTime - from.wallPressureTime) / c.time;
    c.virialPressure =
        final.model.idealPressure + (to.virialPressureTime - from.virialPressureTime) / c.time;
  }
  if (to.speedWeight > from.speedWeight) {
    c.meanSpeed = (to.speedTime - from.speedTime) / (to.speedWeight - from.speedWeight);
  }
  return c;
}

// How many neighbouring blocks make one long block: 0 when fewer than
// kFewestLongBlocks long blocks fit in the run.
int longBlockGroup(double collisions, double molecules, int blocks) {
  if (!(collisions > 0) || blocks <= 0) return 0;
  const double perBlock = collisions / blocks;
  const int group = std::max(
      1, static_cast<int>(std::ceil(kLongBlockPairCollisionsPerMolecule * molecules / perBlock)));
  return blocks / group >= kFewestLongBlocks ? group : 0;
}

// The ratio's standard error from blocks joined `group` at a time (the last
// long block takes what is left over).
std::optional<double> joinedStandardError(const double* x, const double* t, int blocks, int group) {
  std::array<double, kMostRunBlocks + 1> xJoined{};
  std::array<double, kMostRunBlocks + 1> tJoined{};
  int joined = 0;
  for (int k = 0; k < blocks; ++k) {
    const int j = std::min(k / group, std::max(blocks / group - 1, 0));
    xJoined[static_cast<std::size_t>(j)] += x[k];
    tJoined[static_cast<std::size_t>(j)] += t[k];
    joined = j + 1;
  }
  return ratioStandardError(xJoined.data(), tJoined.data(), joined);
}

}  // namespace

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
  errors.counted = countedRun(blocks, ends[0], ends[static_cast<std::size_t>(b)], final);
  errors.blocks = b;
  // G is known where the counting starts once the gas settled; from the start
  // of the run only from the first readout on.
  const int first = blocks.settled ? 0 : 1;
  errors.wallPressure =
      ratioStandardError(wallCorrected.data() + first, time.data() + first, b - first);
  errors.facesPlusVirialPressure =
      ratioStandardError(faces.data() + first, time.data() + first, b - first);
  if (errors.wallPressure) {
    const int values = b - first + 1;
    double mean = 0;
    for (int k = first; k <= b; ++k)
      mean += ends[static_cast<std::size_t>(k)].positionsTimesVelocities / values;
    double square = 0;
    for (int k = first; k <= b; ++k) {
      const double d = ends[static_cast<std::size_t>(k)].positionsTimesVelocities - mean;
      square += d * d / (values - 1);
    }
    const double span = ends[static_cast<std::size_t>(b)].time - ends[0].time;
    const double boundary = blocks.virialTheoremFactor * std::sqrt(2 * square) / span;
    errors.wallPressure =
        std::sqrt(*errors.wallPressure * *errors.wallPressure + boundary * boundary);
    errors.facesPlusVirialPressure = std::sqrt(
        *errors.facesPlusVirialPressure * *errors.facesPlusVirialPressure + boundary * boundary);
  }
  errors.virialPressure = ratioStandardError(virial.data(), time.data(), b);
  errors.collisionRate = ratioStandardError(collisions.data(), time.data(), b);
  // What one block's wall hits lack the next one's bring, and the mean speed
  // remembers itself for some ten collisions of each molecule between walls
  // (its heat spreads slowly through the box): both take their error from
  // long blocks, each holding eight collisions of each molecule. A run too
  // short for enough of them gives the wall hits the longest blocks it has
  // room for, and the mean speed no error bar: shorter blocks would make it
  // two or three times too small.
  const int group = longBlockGroup(errors.counted.collisions, final.model.moleculeCountReal, b);
  const int hitGroup = group > 0 ? group : std::max(1, b / kFewestLongBlocks);
  errors.wallHitRate = joinedStandardError(hits.data(), time.data(), b, hitGroup);
  if (group > 0) {
    errors.meanSpeed = joinedStandardError(speed.data(), speedWeight.data(), speedBlocks, group);
  }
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
