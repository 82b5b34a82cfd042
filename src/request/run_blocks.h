// Error bars for the simulator's runs: the sums of the measurements at the
// readouts, kept as blocks of the run, and the standard errors of the figures
// the result file reports, from the spread of the blocks. Also the speeds of
// the gas pooled now and then for the chi-square test of their law.
//
// Usage: recordReadout() from the run's readout hook, then runErrors() with
// the state the run ended in. Allocates nothing while
// the gas runs: a long run joins neighbouring blocks in pairs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "fastengine/fast_gas.h"

namespace quendra {

struct RunState;

// The measurements summed from the start of the run.
struct RunSums {
  double time = 0;                // s
  double wallPressureTime = 0;    // Pa s: the wall (or face) impulse as pressure, over time
  double virialPressureTime = 0;  // Pa s: the collision virial's part of the pressure
  double collisions = 0;
  double wallHits = 0;     // or face crossings
  double speedTime = 0;    // m: the mean speed at each readout times the time it stands for
  double speedWeight = 0;  // s: the time the mean speed stands for
  // m^2/s: the sum of r . v over the molecules, r from the container's centre
  // (the virial theorem's G over the mass).
  double positionsTimesVelocities = 0;
};

// At most this many blocks; a run that fills them joins them in pairs, so
// that a long run has between half as many and this many.
inline constexpr int kMostRunBlocks = 40;
// Fewer blocks give no error bars.
inline constexpr int kFewestRunBlocks = 5;

// The gas settles for this many pair collisions per molecule (ten collisions
// of each molecule) before anything is counted: a start with every speed
// equal, or on a lattice, is not yet the equilibrium the table sets the
// figures against.
inline constexpr double kSettlingPairCollisionsPerMolecule = 5;

struct RunBlocks {
  // marks[0] is where the counting starts: the first readout after the gas
  // settled, or the start of the run until then.
  std::array<RunSums, kMostRunBlocks + 1> marks{};
  int markCount = 1;
  int readoutsPerBlock = 1;
  int readoutsSinceMark = 0;
  RunSums latest;  // at the last readout
  // Pair collisions before the counting starts; settled once they are done
  // and the blocks begin again from there. Molecules that pass through each
  // other never settle: they are counted from the start.
  double settlingPairCollisions = 0;
  bool settled = false;
  // Speeds of every molecule, taken when the gas has had about ten collisions
  // per molecule to forget its start and then every 2 N pair collisions
  // (about four collisions of each molecule), so that a speed is not counted
  // twice while it remembers itself.
  fast::SpeedHistogram speeds;
  double nextSnapshotAt = 0;  // pair collisions
  double snapshotSpacing = 0;
  double mostProbableSpeed = 0;  // m/s, of the theory; 0 before the first readout
  // Pa s per m^2/s: m / (3 V).
  double virialTheoremFactor = 0;
};

// The sums of this state now.
RunSums runSumsOf(const RunState& state, const RunSums& previous);

// Called after every readout of the run; the first call readies the blocks
// for the run's gas.
void recordReadout(RunBlocks& blocks, const RunState& state);

// The figures of the counted part of the run, after the settling: the
// result file's, which count from the start, measured from the same sums.
struct CountedRun {
  bool settled = false;                // false: counted from the start (see RunBlocks)
  double settlingPairCollisions = 0;   // planned
  double uncountedPairCollisions = 0;  // before the counting started
  double time = 0;                     // s, counted
  double wallPressure = 0;             // Pa: the wall (or face) impulse
  double virialPressure = 0;           // Pa
  double collisions = 0;
  double wallHits = 0;   // or face crossings
  double meanSpeed = 0;  // m/s, time-averaged up to the last readout; 0 without collisions
};

// The figures of the counted run and their standard errors; each error is
// empty when the run gave fewer than kFewestRunBlocks blocks.
struct RunErrors {
  CountedRun counted;
  int blocks = 0;
  // Pa. The impulse one block's wall hits (or face crossings) lack the next
  // one's bring: by the virial theorem a block's wall pressure is its kinetic
  // and virial pressure less m dG / (3 V dt), G = sum of r . v, which the next
  // block gives back; a crossing turns r . v round as a hit does. The blocks are taken with that
  // term added, and its sum over the run, (G_end - G_start) m / (3 V T), is added to the error at
  // the size of the spread of G (counted from the start of the run, the first block, before the
  // first readout, is left out: G at the start is not known).
  std::optional<double> wallPressure;
  std::optional<double> virialPressure;  // Pa
  // Pa: with periodic boundaries the face flux plus the virial, block by
  // block, its blocks and error taken as the face flux's.
  std::optional<double> facesPlusVirialPressure;
  std::optional<double> collisionRate;  // per second
  std::optional<double> wallHitRate;    // per second
  std::optional<double> meanSpeed;      // m/s
  // The pooled speeds against the fixed-energy law of the gas (model/theory.h,
  // Maxwell-Boltzmann's in a large gas); no snapshots when the
  // molecules pass through each other or the run was too short.
  fast::SpeedHistogram speeds;
};

// The errors of a run that ended with `final` (the state after the run).
RunErrors runErrors(const RunBlocks& blocks, const RunState& final);

// The standard error of the ratio sum(x) / sum(t) from blocks that hold x
// over a time t: sqrt(sum (x_i - R t_i)^2 / (B (B - 1))) / mean t. For equal
// blocks this is the spread of the block averages over sqrt(B). Empty for
// fewer than kFewestRunBlocks blocks.
std::optional<double> ratioStandardError(const double* x, const double* t, int blocks);

}  // namespace quendra
