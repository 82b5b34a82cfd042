// The fast engine for large gases: equal hard spheres in a periodic or
// reflecting cube, exact event-driven dynamics, with the kinetic-theory and
// hard-sphere figures set against the measurements.
//
// Usage: take defaultFastGasConfig(), change what the user asked for, show
// validateFastGasConfig()'s message if it is not empty, then runFastGas().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "model/density_profile.h"

namespace quendra::fast {

enum class Boundary { Periodic, Reflecting };
enum class StartArrangement { Lattice, Random };

inline constexpr std::int64_t kMaxFastMolecules = 100'000'000;
inline constexpr double kRandomClosePacking = 0.64;
// Random sequential placement slows down sharply beyond this and stalls well
// before its jamming limit near 0.38.
inline constexpr double kRandomPlacementLimit = 0.30;

struct Configuration;  // configuration_file.h

struct FastGasConfig {
  std::int64_t molecules = 4000;
  double temperature = 300.0;       // K
  double diameter = 3.4e-10;        // m
  double moleculeMass = 6.634e-26;  // kg
  double volume = 0.0;  // m^3; when positive it sets the density, packingFraction is ignored
  double packingFraction = 0.3;  // N pi d^3 / (6 V), used when volume is 0
  Boundary boundary = Boundary::Periodic;
  StartArrangement start = StartArrangement::Lattice;
  std::uint16_t seed =
      1;  // the generator's 16-bit seed, used as given (0 is a seed like any other)
  // Run length as pair collisions in the whole gas divided by N (each molecule
  // takes part in about twice as many), or as simulated time when runTime is positive.
  double runCollisionsPerMolecule = 100;
  double runTime = 0.0;                            // s
  double equilibrationCollisionsPerMolecule = 20;  // excluded from every average
  int blocks = 20;  // the run is cut into this many blocks for the error bars
  // Record the density profile across the box at every speed snapshot.
  bool densityProfile = false;
  // Start from these molecules (configuration_file.h, takeConfiguration) in
  // place of the lattice or the random placement; owned by the caller.
  const Configuration* startFrom = nullptr;
  // Keep the gas's last configuration as extended XYZ text in the result.
  bool keepConfiguration = false;
  std::string symbol = "Ar";  // the symbol written on its lines
};

FastGasConfig defaultFastGasConfig();

// Collisions per molecule a start of this gas needs before anything is
// counted: 20 in the periodic cube. Against walls the gas starts without the
// dense layer it forms there; the layer draws molecules out of the middle of
// the box, and the work done in the flow heats the layer and cools the middle
// by several per cent. The temperatures even out by heat conduction across
// the box, in a number of collisions that grows as the square of the edge in
// mean free paths: 2 (e L / d)^2 collisions per molecule, e the packing
// fraction and L the edge. Until then the pooled speeds are a mixture of
// warmer and cooler Maxwell-Boltzmann distributions, and the warmer layer
// hits the walls less often than its pressure says: after 0.6 (e L / d)^2 the
// speeds passed the chi-square test while the wall hits of 20,000 molecules
// at 0.45 still lay 0.6 % under the wall pressure.
double settlingCollisionsPerMolecule(const FastGasConfig& config);

// The cube of a configuration: its volume (m^3), packing fraction and edge in
// diameters, as a run derives them.
struct FastGasBox {
  double volume = 0;
  double packingFraction = 0;
  double edge = 0;
};
FastGasBox boxOf(const FastGasConfig& config);

// Empty when the configuration can be run; otherwise one line that starts with
// the name of the field at fault.
std::string validateFastGasConfig(const FastGasConfig& config);

// About the most memory a run of this gas holds at once, in bytes, from the
// sizes of its buffers; 0 for a configuration validation refuses. A caller
// compares it with the memory at hand before the run allocates anything.
std::uint64_t estimatedBytes(const FastGasConfig& config);

// A figure and its standard error from the spread of the block averages.
struct Estimate {
  double value = 0;
  double error = 0;
};

inline constexpr int kSpeedBins = 20;

// Speeds of all molecules, pooled over snapshots taken about once per
// collision per molecule through the run.
struct SpeedHistogram {
  double binWidth = 0;  // m/s; the bins cover 0 to 4 most probable speeds
  std::array<double, kSpeedBins> observed{};
  // The fixed-energy law of the gas's free velocity components, same total
  // (model/theory.h: Maxwell-Boltzmann's in a large gas).
  std::array<double, kSpeedBins> expected{};
  double overflowObserved = 0;  // speeds beyond the last bin
  double overflowExpected = 0;
  std::uint64_t snapshots = 0;
  double chiSquare = 0;  // tail bins with fewer than 5 expected are merged
  int degreesOfFreedom = 0;
  double pValue = 0;
};

// Fills in the bin width, the counts of `samples` speeds the fixed-energy law
// of `velocityComponents` free components expects (freeVelocityComponents in
// model/theory.h) and the chi-square test of the observed counts against them
// (the fast tail pooled until a group expects at least five).
void completeSpeedHistogram(SpeedHistogram& histogram, double samples, double mostProbableSpeed,
                            double velocityComponents);

struct FastGasTheory {
  double packingFraction = 0;
  double volume = 0;         // m^3
  double edge = 0;           // m
  double idealPressure = 0;  // N k T / V, Pa
  double carnahanStarlingZ = 0;
  double kolafaZ = 0;              // Kolafa-Labik-Malijevsky
  double kolafaPressure = 0;       // Pa
  double idealCollisionRate = 0;   // pair collisions per second in the whole gas, ideal gas
  double enskogCollisionRate = 0;  // the ideal rate times the contact value (model/theory.h)
  // Hits per second on the whole wall of an ideal gas; exact at any density
  // for the face crossings of the periodic cube. On reflecting walls the
  // dense gas hits more often, by the factor wall pressure / ideal pressure.
  double idealWallHitRate = 0;
  // Hard spheres in this box, the one prediction of model/box_prediction.h:
  // the bulk fluid in the periodic cube; between walls the walled-box
  // prediction, the bulk fluid in the middle and the walls' free energy
  // (docs/walled-box.md: within three standard errors in cubes of 20,000 and
  // 100,000 molecules up to packing fraction 0.45).
  double predictedZ = 0;
  double predictedPressure = 0;       // Pa, on the walls or the full pressure of the periodic cube
  double predictedCollisionRate = 0;  // pair collisions per second in the whole gas
  double predictedWallHitRate = 0;    // wall hits, or face crossings, per second
  double meanSpeed = 0;               // m/s
  double rmsSpeed = 0;
  double mostProbableSpeed = 0;
};

struct FastGasResult {
  bool ok = false;
  std::string message;  // why the run was refused or stopped, when ok is false
  FastGasConfig config;
  FastGasTheory theory;

  Estimate compressibility;  // Z = P V / (N k T) from the collision virial
  Estimate pressure;         // Pa, from the collision virial
  // Pa, momentum delivered to the walls; with periodic boundaries the momentum
  // carried through the faces, which is the kinetic part N k T / V alone.
  Estimate wallPressure;
  // Pa, the full pressure measured at the boundary: between walls the wall
  // pressure; with periodic boundaries the momentum carried through the faces
  // plus the collision virial, block by block.
  Estimate boundaryPressure;
  Estimate collisionRate;       // pair collisions per second in the whole gas
  Estimate collisionFrequency;  // collisions per second of one molecule, 2 rate / N
  Estimate wallHitRate;         // wall hits (periodic: face crossings) per second
  Estimate meanSpeed;           // m/s
  Estimate rmsSpeed;
  SpeedHistogram histogram;
  // With densityProfile: the centres' density against the distance from the
  // nearest wall (periodic: across the box), in diameters, at the snapshots.
  DensityProfile profile;

  std::uint64_t collisions = 0;       // in the averages
  std::uint64_t totalCollisions = 0;  // equilibration included
  std::uint64_t events = 0;           // collisions, crossings, wall hits and stale predictions
  double simulatedTime = 0;           // s, averaged part
  double seconds = 0;                 // wall clock of the event loop, equilibration included
  double setupSeconds = 0;
  double collisionsPerSecond = 0;  // totalCollisions / seconds
  double energyDrift = 0;          // relative change of the kinetic energy over the run
  double momentumResidual = 0;     // |total momentum| / (N m v_rms) at the end
  double closestApproach = 0;      // diameters, at the end
  // The global bond order Q6 at the end (model/bond_order.h): about 0.5 in
  // the crystal, near 0 in the fluid.
  double bondOrder = 0;
  double bytesPerMolecule = 0;
  int blocks = 0;  // blocks measured: fewer than asked for when cut short
  std::string configuration;  // with keepConfiguration: the gas at the run's end
  // Ended early by a stop asked for: the figures are those of the part run.
  bool cutShort = false;
  std::uint64_t plannedCollisions = 0;  // equilibration included
};

// Called now and then while the gas runs, and once at the end with done = total.
// For a run by simulated time total is the Enskog estimate.
using ProgressCallback =
    std::function<void(std::uint64_t done, std::uint64_t total, double collisionsPerSecond)>;

// `stopRequested`, asked between events now and then, ends the run early: the
// figures measured so far come back with cutShort set, or, before anything was
// measured, a message.
FastGasResult runFastGas(const FastGasConfig& config, const ProgressCallback& progress = {},
                         const std::function<bool()>& stopRequested = {});

// One summary line per run under a fixed header, comma separated.
std::string fastGasCsvHeader();
std::string fastGasCsvRow(const FastGasResult& result);

}  // namespace quendra::fast
