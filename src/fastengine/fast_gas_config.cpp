// The fast engine's configuration: its defaults and checks, the gas and the
// theory it asks for, the memory it will take and the speed histogram's test.
//
// Sections: the gas asked for (derive); the speed histogram's chi-square;
// the box, defaults and checks; the theory; the memory estimate.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fastengine/configuration_file.h"
#include "fastengine/fast_gas.h"
#include "fastengine/fast_gas_setup.h"
#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "fastengine/start_configuration.h"
#include "model/box_prediction.h"
#include "model/number_text.h"
#include "model/statistics.h"
#include "model/theory.h"

namespace quendra::fast {
namespace {

// Six significant digits keep the refusal messages short, and the widest such double fits well
// inside the 64 characters.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// NaN fails the first comparison and infinity the second, so one call turns away zero, negative
// and non-finite input.
bool positiveFinite(double value) {
  return value > 0 && std::isfinite(value);
}

}  // namespace

// The volume is settled first, given or from N sphere / packing fraction, and the packing fraction
// is then recomputed from it, so both ways of asking end in the same three figures. The volume is
// in cubic metres but the edge is in diameters. With the defaults, 4000 molecules at 0.3, the edge
// is the cube root of 4000 (pi/6) / 0.3 = 6981, about 19.1. Nothing is checked here: a packing
// fraction of 0 without a volume divides by zero.
Derived derive(const FastGasConfig& c, double pi) {
  Derived d;
  const double sphere = pi * c.diameter * c.diameter * c.diameter / 6;
  const double n = static_cast<double>(c.molecules);
  d.volume = c.volume > 0 ? c.volume : n * sphere / c.packingFraction;
  d.packingFraction = n * sphere / d.volume;
  d.edge = std::cbrt(d.volume) / c.diameter;
  return d;
}

// Taken from setConstants, so the cube derived here and the formulas that read model.pi use the
// same value.
double pi() {
  PhysicalModel model;
  setConstants(model);
  return model.pi;
}

// The observed counts and overflowObserved must be filled in beforehand: they are read here and
// left as they are. Pooling works on copies, so the histogram keeps its unpooled bins for display.
void completeSpeedHistogram(SpeedHistogram& h, double samples, double mostProbable,
                            double velocityComponents) {
  // 20 bins of 0.2 most probable speeds reach 4; the expected fractions below use the same 0.2
  // steps, so the two must change together.
  h.binWidth = mostProbable * 0.2;
  double total = 0;
  for (int k = 0; k < kSpeedBins; ++k) {
    h.expected[static_cast<std::size_t>(k)] =
        samples * fixedEnergySpeedFraction(0.2 * k, 0.2 * (k + 1), velocityComponents);
    total += h.expected[static_cast<std::size_t>(k)];
  }
  // Taking the remainder makes the expected counts add up to `samples`, bins and overflow
  // together.
  h.overflowExpected = samples - total;
  // Pool from the fast tail inwards until a group expects at least five.
  std::vector<double> observed(h.observed.begin(), h.observed.end());
  std::vector<double> expected(h.expected.begin(), h.expected.end());
  observed.push_back(h.overflowObserved);
  expected.push_back(h.overflowExpected);
  // Expected counts ending in 12, 3, 1 go to 12, 4 and then to 16, where pooling stops. The size
  // check keeps one group when the whole sample expects fewer than five. Only the fast end is
  // pooled, so a slow bin may still expect fewer than five.
  while (expected.size() > 1 && expected.back() < 5) {
    const double o = observed.back();
    const double e = expected.back();
    observed.pop_back();
    expected.pop_back();
    observed.back() += o;
    expected.back() += e;
  }
  h.chiSquare = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // A group that expects nothing is left out of the sum, which would otherwise divide by zero.
    if (expected[k] > 0)
      h.chiSquare += (observed[k] - expected[k]) * (observed[k] - expected[k]) / expected[k];
  }
  // One degree is lost because the expected counts are tied to the sample total: 21 groups without
  // pooling give 20, a single group gives 0.
  h.degreesOfFreedom = static_cast<int>(expected.size()) - 1;
  h.pValue = chiSquareTail(h.chiSquare, h.degreesOfFreedom);
}

FastGasBox boxOf(const FastGasConfig& config) {
  const Derived d = derive(config, pi());
  return {d.volume, d.packingFraction, d.edge};
}

FastGasConfig defaultFastGasConfig() {
  return FastGasConfig{};
}

// With the default density and count but reflecting walls, 0.3 times 19.11 is 5.73, and twice its
// square rounds up to 66. Below about 3.16 the formula gives less than 20 and the periodic figure
// holds as the floor. A configuration that yields no finite number gets that floor too.
double settlingCollisionsPerMolecule(const FastGasConfig& config) {
  constexpr double kPeriodic = 20;
  if (config.boundary == Boundary::Periodic) return kPeriodic;
  const Derived d = derive(config, pi());
  const double across = d.packingFraction * d.edge;
  const double settling = std::ceil(2.0 * across * across);
  return std::isfinite(settling) ? std::max(kPeriodic, settling) : kPeriodic;
}

// Returns the first fault found, so the order matters: the plain fields are checked before derive
// divides by them, and the cube before the start arrangement that has to fit in it.
std::string validateFastGasConfig(const FastGasConfig& c) {
  if (c.molecules < 2 || c.molecules > kMaxFastMolecules) {
    return "molecules: must be between 2 and " + std::to_string(kMaxFastMolecules) + " (got " +
           std::to_string(c.molecules) + ")";
  }
  if (!positiveFinite(c.temperature)) return "temperature: must be a positive number of kelvin";
  if (!positiveFinite(c.diameter)) return "diameter: must be a positive length in metres";
  if (!positiveFinite(c.moleculeMass)) return "moleculeMass: must be a positive mass in kilograms";
  // Written as !(x >= 0) so that NaN is refused; x < 0 would let it through.
  if (!(c.volume >= 0) || !std::isfinite(c.volume)) {
    return "volume: must be a positive volume in cubic metres, or 0 to take the packing fraction";
  }
  const char* densityField = c.volume > 0 ? "volume" : "packingFraction";
  if (c.volume == 0 && !positiveFinite(c.packingFraction)) {
    return "packingFraction: must be positive when no volume is given";
  }
  if (c.boundary != Boundary::Periodic && c.boundary != Boundary::Reflecting) {
    return "boundary: must be periodic or reflecting";
  }
  if (c.start != StartArrangement::Lattice && c.start != StartArrangement::Random) {
    return "start: must be lattice or random";
  }
  if (!(c.runTime >= 0) || !std::isfinite(c.runTime)) {
    return "runTime: must be 0 (run by collisions) or a positive simulated time in seconds";
  }
  const double n = static_cast<double>(c.molecules);
  if (c.runTime == 0) {
    if (!positiveFinite(c.runCollisionsPerMolecule) || c.runCollisionsPerMolecule * n > 1e18) {
      return "runCollisionsPerMolecule: must be positive (and the run below 1e18 collisions)";
    }
  }
  if (!(c.equilibrationCollisionsPerMolecule >= 0) ||
      c.equilibrationCollisionsPerMolecule * n > 1e18) {
    return "equilibrationCollisionsPerMolecule: must be 0 or positive (and below 1e18 collisions)";
  }
  if (c.blocks < 2 || c.blocks > 10000) return "blocks: must be between 2 and 10000";
  // At least one collision per block: 4000 molecules at 0.004 make 16, too few for 20 blocks. The
  // 1e18 limit above keeps the product within llround's range.
  if (c.runTime == 0 && std::llround(c.runCollisionsPerMolecule * n) < c.blocks) {
    return "runCollisionsPerMolecule: the run has fewer collisions than blocks";
  }
  const Derived d = derive(c, pi());
  // Fields that are finite one by one can still overflow or underflow here, as when a tiny
  // diameter is cubed to zero.
  if (!positiveFinite(d.packingFraction) || !positiveFinite(d.edge)) {
    return std::string(densityField) + ": gives no finite cube";
  }
  if (d.packingFraction > kRandomClosePacking) {
    return std::string(densityField) + ": packing fraction " +
           numberApartFrom(d.packingFraction, kRandomClosePacking) +
           " is above random close packing (" + number(kRandomClosePacking) +
           "); no hard-sphere gas is that dense";
  }
  // Two molecules at 0.3 give an edge of 1.52 and are refused; at 0.1 the edge is 2.19 and passes.
  if (c.boundary == Boundary::Periodic && d.edge < 2.0) {
    return std::string(densityField) + ": the periodic cube of " + std::to_string(c.molecules) +
           " molecules is only " + number(d.edge) +
           " diameters across, and the nearest-image rule needs 2; use more molecules or a lower "
           "density";
  }
  if (c.runTime > 0) {
    // The Enskog rate gives the length of the run in collisions.
    PhysicalModel model;
    setConstants(model);
    const double kT = model.boltzmann * c.temperature;
    // The same expression as the ideal rate in theoryOf times the contact value; keep the two in
    // step.
    const double rate = std::sqrt(kT * 4 / (model.pi * c.moleculeMass)) * model.pi * c.diameter *
                        c.diameter * n * n / d.volume * contactValue(d.packingFraction);
    // The negated comparison also refuses a rate that came out as NaN.
    if (!(rate * c.runTime <= 1e18)) {
      return "runTime: " + number(c.runTime) + " s is about " + number(rate * c.runTime) +
             " collisions, beyond the 1e18 a run can count";
    }
  }
  if (c.startFrom != nullptr) {
    if (c.startFrom->molecules() != c.molecules) {
      return "molecules: the configuration holds " + std::to_string(c.startFrom->molecules()) +
             ", not " + std::to_string(c.molecules);
    }
    // Only the lattice and random placement checks are skipped; the density and run length limits
    // above hold for a given configuration as well.
    return {};  // placed already, without overlap
  }
  if (c.start == StartArrangement::Lattice) {
    const LatticeChoice lattice = chooseLattice(c.molecules, d.edge);
    if (!lattice.fits) {
      return "start: no cubic lattice holds " + std::to_string(c.molecules) +
             " molecules at packing fraction " + number(d.packingFraction) +
             " without overlap (nearest sites " + number(lattice.nearestDistance) +
             " diameters apart); choose another molecule count";
    }
  } else if (d.packingFraction > kRandomPlacementLimit) {
    return "start: random placement goes up to packing fraction " + number(kRandomPlacementLimit) +
           ", not " + numberApartFrom(d.packingFraction, kRandomPlacementLimit) +
           "; start from the lattice";
  }
  return {};
}

// The kinetic-theory and hard-sphere figures of the gas asked for.
FastGasTheory theoryOf(const FastGasConfig& config, const Derived& derived,
                       const PhysicalModel& model) {
  const double kB = model.boltzmann;
  const double n = static_cast<double>(config.molecules);
  const double T = config.temperature;
  const double m = config.moleculeMass;
  const double d = config.diameter;
  const double V = derived.volume;
  const double e = derived.packingFraction;
  const bool periodic = config.boundary == Boundary::Periodic;
  FastGasTheory theory;
  theory.packingFraction = e;
  theory.volume = V;
  // In metres, unlike derived.edge, which is in diameters and goes to the box prediction as it is.
  theory.edge = std::cbrt(V);
  const double kT = kB * T;
  theory.idealPressure = n * kB * T / V;
  theory.carnahanStarlingZ = carnahanStarlingZ(e);
  theory.kolafaZ = kolafaLabikMalijevskyZ(e);
  theory.kolafaPressure = theory.kolafaZ * theory.idealPressure;
  // Half of N, times the mean relative speed sqrt(16 kT / (pi m)), times the cross-section pi d^2
  // and the density N / V; the half turns 16 into 4 and counts each pair once.
  theory.idealCollisionRate = std::sqrt(kT * 4 / (model.pi * m)) * model.pi * d * d * n * n / V;
  theory.enskogCollisionRate = theory.idealCollisionRate * contactValue(e);
  const double wallArea = theory.edge * theory.edge * 6;
  theory.idealWallHitRate = theory.idealPressure * wallArea / std::sqrt(model.pi * m * kB * T * 2);
  // The walls cut the collision shell and move molecules out of the middle;
  // Z and the wall hits follow the collision rate (docs/walled-box.md).
  const BoxPrediction prediction =
      hardSpheresInThisBox(!periodic, {WalledShape::Cube, derived.edge, n}, e);
  theory.predictedZ = prediction.z;
  theory.predictedPressure = theory.predictedZ * theory.idealPressure;
  theory.predictedCollisionRate = theory.enskogCollisionRate * prediction.collisionFactor;
  // At a given temperature the mean momentum per hit is fixed, so hits against walls grow with the
  // pressure; face crossings do not depend on density corrections.
  theory.predictedWallHitRate =
      periodic ? theory.idealWallHitRate : theory.idealWallHitRate * theory.predictedZ;
  theory.meanSpeed = std::sqrt(kT * 8 / (model.pi * m));
  theory.rmsSpeed = std::sqrt(kT * 3 / m);
  theory.mostProbableSpeed = std::sqrt(kT * 2 / m);
  return theory;
}

// Validation comes first because derive and the tuning need a usable density.
std::uint64_t estimatedBytes(const FastGasConfig& config) {
  if (!validateFastGasConfig(config).empty()) return 0;
  const Derived derived = derive(config, pi());
  const EngineTuning tuning = tuningFor(config.molecules, derived.packingFraction);
  const double n = static_cast<double>(config.molecules);
  // A molecule's record, its event, its calendar key with the summaries above.
  double perMolecule = sizeof(Molecule) + sizeof(EventRecord) + 1.25 * sizeof(double);
  if (tuning.skin > 0) {
    // A list's stride: its capacity rounded up to even, or the lines it may take.
    const double words = tuning.listCapacity > 0 ? (tuning.listCapacity + 1) / 2 * 2
                                                 : tuning.listLines * kListLineWords;
    // Added only when the tuning has a positive skin, since the neighbour lists and their centres
    // are counted only then.
    perMolecule += words * sizeof(std::uint32_t) + sizeof(ListCentre) + sizeof(std::int32_t);
  }
  // The cells, padded to whole bricks of four a side and a layer against walls.
  const double across = std::floor(derived.edge / std::max(1.0, tuning.minimumCellWidth));
  // The 2 is a layer on either side, the 3 the most that rounding up to a multiple of four can
  // add: 10 cells across are counted as 15.
  const double side = std::min<double>(kMaxCellsPerSide, std::max(1.0, across)) + 2 + 3;
  // Computed in double, so the cube of the side cannot overflow an integer.
  const double cells = side * side * side * kCellSlots * sizeof(std::int32_t);
  // A tenth more for what the run takes beside its buffers, and the program.
  constexpr double kProgramBytes = 16e6;
  // The tenth is added to the buffers alone, the fixed program share after it.
  return static_cast<std::uint64_t>((n * perMolecule + cells) * 1.1 + kProgramBytes);
}

}  // namespace quendra::fast
