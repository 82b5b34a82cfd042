// The lab engine's set-up, frames and actions; the dynamics are in
// lab_dynamics.cpp, the measurements in lab_readouts.cpp.
//
// Sections: set-up (validateLabSetup, setUpLab); frames (beginLabFrame,
// endLabFrame, advanceLab, markChange); actions (walls, rescale, piston,
// resize, hole, pump, placing and tagging a molecule).
#include "lab/lab_gas.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "lab/lab_bounds.h"
#include "lab/lab_dynamics.h"
#include "model/portable_math.h"

namespace quendra::lab {

namespace detail {

double pistonFloor(const LabGas& g) {
  // The piston stops before the gas it holds would pass a packing fraction of 0.5.
  const double d = largestDiameter(g);
  // The worst case is counted: all slots filled, each with the larger species, so molecules pumped
  // in later are covered too. Dividing by 0.5 turns their volume into the smallest box volume, and
  // dividing by the face gives a length. With d = 1, capacity 1000 and a 10 by 10 face: 523.6 /
  // 0.5 / 100, about 10.47.
  const double held = g.setup.capacity * kPi * d * d * d / 6.0 / 0.5;
  return std::max(3.0 * d, held / (g.high.y * g.high.z));
}

// After an action that changed velocities or molecules: books the energy and
// momentum it gave the gas, predicts every molecule anew and starts the
// averages since the change.
void finishAction(LabGas& g, double energyBefore, const Vec3& momentumBefore) {
  // Callers must take energyBefore and momentumBefore before they touch a velocity or a slot,
  // since only the difference is added to the running totals.
  g.actionEnergy += kineticEnergy(g) - energyBefore;
  const Vec3 p1 = momentum(g);
  g.actionMomentum = {g.actionMomentum.x + p1.x - momentumBefore.x,
                      g.actionMomentum.y + p1.y - momentumBefore.y,
                      g.actionMomentum.z + p1.z - momentumBefore.z};
  predictAll(g);
  publish(g);
  markChange(g);
}

}  // namespace detail

using namespace detail;

// --- set-up -----------------------------------------------------------------
std::string validateLabSetup(const LabSetup& s) {
  const bool walls = s.boundary == LabBoundary::Walls;
  if (!(s.speciesCount == 1 || s.speciesCount == 2)) return "species: 1 or 2";
  for (int k = 0; k < s.speciesCount; ++k) {
    // The tests are written as a negated "greater than" because comparisons with NaN are false:
    // NaN fails here along with zero and negative values, and isfinite stops infinity.
    if (!(s.species[k].diameter > 0 && std::isfinite(s.species[k].diameter)))
      return "diameter: must be positive";
    if (!(s.species[k].mass > 0 && std::isfinite(s.species[k].mass)))
      return "mass: must be positive";
    if (s.molecules[k] < 0) return "molecules: must not be negative";
  }
  // The 0LL makes the sum 64 bits wide, so two huge counts are added without overflow and then
  // refused by the limit below.
  const long long start = s.molecules[0] + (s.speciesCount > 1 ? s.molecules[1] : 0LL);
  if (start < 1 && s.capacity < 1) return "molecules: at least one, or room for a pump";
  if (start > 1'000'000 || s.capacity > 1'000'000) return "molecules: at most 1,000,000";
  // Capacity 0 is not an error when there are molecules: setUpLab then makes exactly as many slots
  // as there are molecules at the start. A maximum edge of 0 likewise becomes the edge.
  if (s.capacity != 0 && s.capacity < start)
    return "capacity: less than the molecules at the start";
  if (!(s.edge > 0 && std::isfinite(s.edge))) return "edge: must be positive";
  if (s.maxEdge != 0 && !(s.maxEdge >= s.edge && std::isfinite(s.maxEdge)))
    return "maximum edge: smaller than the edge";
  if (!walls && s.maxEdge > s.edge) return "maximum edge: a periodic box has no piston";
  double d = s.species[0].diameter;
  if (s.speciesCount > 1) d = std::max(d, s.species[1].diameter);
  if (s.edge < (walls ? 2.0 : 3.0) * d)
    return walls ? "edge: less than two diameters" : "edge: a periodic box needs three diameters";
  if (!(s.temperature > 0 && std::isfinite(s.temperature))) return "temperature: must be positive";
  if (s.windowFrames < 1 || s.windowFrames > 100000) return "window: 1 to 100,000 frames";
  if (s.histogramBins < 2 || s.histogramBins > 10000) return "histogram: 2 to 10,000 bins";
  if (s.profileBins < 1 || s.profileBins > 10000) return "profile: 1 to 10,000 slabs";
  if (s.maxTrails < 0 || s.trailPoints < 2 ||
      s.maxTrails * static_cast<long long>(s.trailPoints) > 10'000'000)
    return "trails: too many points";
  if (!(s.histogramMaxSpeed >= 0 && std::isfinite(s.histogramMaxSpeed)))
    return "histogram speed: must not be negative";
  // The start lattice: one site a molecule in a cube of sites a diameter apart.
  const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(start)) - 1e-9));
  // For 1000 molecules side is 10; the 1e-9 keeps a cube root rounded slightly above 10 from
  // giving 11. With d = 1 an edge of 10 is refused, as the sites would leave no gap, while 10.1
  // passes. 1001 molecules already need 11 sites a side.
  if (start > 0 && s.edge / std::max(1, side) <= d * 1.0000001)
    return "molecules: too many to place in the box";
  return labRangeFault(s);
}

// Validates first, so a refused set-up leaves g as it was; after that the whole state is replaced.
// The random draws come in a fixed order (sites, species, then jitter and velocity molecule by
// molecule), so moving or adding a draw changes the start that a given seed produces.
std::string setUpLab(LabGas& g, const LabSetup& setupIn) {
  if (std::string fault = validateLabSetup(setupIn); !fault.empty()) return fault;
  g = LabGas{};
  LabSetup& s = g.setup;
  s = setupIn;
  // Validation ignores the second count when there is one species, so whatever it holds is cleared
  // before the counts are added.
  if (s.speciesCount == 1) s.molecules[1] = 0;
  const int start = s.molecules[0] + s.molecules[1];
  if (s.capacity == 0) s.capacity = start;
  if (s.maxEdge == 0) s.maxEdge = s.edge;
  const int cap = s.capacity;
  // The generator's 32 bits of state from the seed's 64.
  g.random.state = static_cast<std::uint32_t>(s.seed ^ (s.seed >> 32));
  g.high = {s.edge, s.edge, s.edge};
  g.pistonLow = 0;
  g.pistonHigh = s.maxEdge;
  g.molecule.assign(cap, {});
  g.position.assign(cap, {});
  g.velocity.assign(cap, {});
  g.species.assign(cap, 0);
  g.active.assign(cap, 0);
  g.tagged.assign(cap, 0);
  g.count.assign(cap, 0);
  g.event.assign(cap, {});
  g.pending.assign(cap, {});
  g.cell.assign(cap, 0);
  // Slot 0 is a real molecule, so an empty link is -1 and not 0; the cell heads below start the
  // same way.
  g.next.assign(cap, -1);
  g.prev.assign(cap, -1);
  kit::allocateCalendar(g.calendar, cap);
  kit::buildCalendar(g.calendar);
  g.freeSlots.assign(cap, 0);
  g.scratch.assign(cap, {});
  // Cells as small as a diameter allows, down to one molecule in eight: a
  // prediction then looks at few partners, and a crossing at a layer of nine
  // cells only. Against one molecule a cell this halves the cost of a
  // collision at packing fraction 0.1 and takes a third off at 0.3.
  g.maxCellsPerAxis = std::max(3, static_cast<int>(std::cbrt(8.0 * cap)));
  fitCells(g);
  // Room for the largest grid: a periodic grid is fitted again on a resize.
  g.head.assign(static_cast<std::size_t>(g.maxCellsPerAxis) * g.maxCellsPerAxis * g.maxCellsPerAxis,
                -1);
  g.trails.assign(s.maxTrails, {});
  g.trailPoints.assign(static_cast<std::size_t>(s.maxTrails) * s.trailPoints, {});
  g.bins = s.histogramBins;
  g.slabs = s.profileBins;
  const double vp = std::sqrt(2.0 * kBoltzmann * s.temperature / s.species[0].mass);
  // Both species share one bin width, taken from the first species' most probable speed unless a
  // top speed is given. With 100 bins the default is 0.04 of that speed a bin.
  g.binWidth = (s.histogramMaxSpeed > 0 ? s.histogramMaxSpeed : 4.0 * vp) / g.bins;
  g.window.assign(s.windowFrames, {});
  g.frameHistogram.assign(static_cast<std::size_t>(2) * g.bins, 0);
  // The window arrays hold one block the size of the frame array for each frame of the window. The
  // cast comes first so that the whole product is worked out in size_t.
  g.histogramWindow.assign(static_cast<std::size_t>(2) * g.bins * s.windowFrames, 0);
  g.histogramSum.assign(static_cast<std::size_t>(2) * g.bins, 0);
  g.frameProfile.assign(static_cast<std::size_t>(2) * g.slabs, 0);
  g.profileWindow.assign(static_cast<std::size_t>(2) * g.slabs * s.windowFrames, 0);
  g.profileSum.assign(static_cast<std::size_t>(2) * g.slabs, 0);

  // Start: random sites of a cubic lattice, each molecule jittered inside its
  // site, species shuffled among the sites.
  const int side =
      std::max(1, static_cast<int>(std::ceil(std::cbrt(static_cast<double>(start)) - 1e-9)));
  const double a = s.edge / side;
  // A centre moves less than 0.245 of the gap a - d along an axis, so two neighbours approach by
  // less than 0.49 of it and cannot touch. With a = 2 and d = 1 they stay more than 1.51 apart,
  // and a centre stays more than 0.755 from a wall.
  const double jitter = 0.49 * (a - largestDiameter(g));
  std::vector<int> sites(static_cast<std::size_t>(side) * side * side);
  std::iota(sites.begin(), sites.end(), 0);
  // Shuffles from the end, swapping each entry with one at or before it. The first start entries
  // are then a random choice of distinct sites.
  for (std::size_t k = sites.size(); k > 1; --k) {
    std::swap(sites[k - 1], sites[below(g, k)]);
  }
  // The chosen sites in lattice order, so that molecules close in space are
  // close in memory.
  std::sort(sites.begin(), sites.begin() + start);
  std::vector<int> kinds(start);
  // The kinds are written in exact numbers and then shuffled, so the mixture has just the counts
  // asked for, which a random draw for each molecule would not ensure.
  for (int i = 0; i < start; ++i) kinds[i] = i < s.molecules[0] ? 0 : 1;
  for (std::size_t k = kinds.size(); k > 1; --k) std::swap(kinds[k - 1], kinds[below(g, k)]);
  for (int i = 0; i < start; ++i) {
    const int site = sites[i];
    // Undoes site = ix + side * (iy + side * iz). With side 10, site 437 is ix 7, iy 3, iz 4.
    const int ix = site % side, iy = (site / side) % side, iz = site / (side * side);
    Vec3 r{(ix + 0.5) * a, (iy + 0.5) * a, (iz + 0.5) * a};
    for (int b = 0; b < 3; ++b) r[b] += jitter * (uniform(g) - 0.5);
    const double m = s.species[kinds[i]].mass;
    Vec3 v;
    if (s.velocities == LabVelocities::Maxwell) {
      const double spread = std::sqrt(kBoltzmann * s.temperature / m);
      v = {spread * gaussian(g), spread * gaussian(g), spread * gaussian(g)};
    } else {
      // Either each molecule gets the mean thermal energy 3/2 kT, or molecule 0 gets the share of
      // all start molecules and the others rest. The total energy is the same in both cases.
      const double speed =
          s.velocities == LabVelocities::EqualSpeed
              ? std::sqrt(3.0 * kBoltzmann * s.temperature / m)
              : (i == 0 ? std::sqrt(3.0 * start * kBoltzmann * s.temperature / m) : 0.0);
      // A uniform cosine with a uniform angle about the axis spreads directions evenly over the
      // sphere. As uniform never returns 0 or 1, the square root below gets no negative number.
      const double cz = 2.0 * uniform(g) - 1.0, turns = uniform(g);
      const double sz = std::sqrt(1.0 - cz * cz);
      v = {speed * sz * cosOfTurns(turns), speed * sz * sinOfTurns(turns), speed * cz};
    }
    activate(g, i, kinds[i], r, v);
  }
  if (s.velocities == LabVelocities::Maxwell && start > 0) {
    // No wall can take up momentum in a periodic box, so a chance drift would last; it is removed
    // by subtracting one common velocity. A lone molecule is left out because this would bring it
    // to rest.
    if (periodic(g) && start > 1) {
      const Vec3 p = momentum(g);
      double mass = 0;
      for (int i = 0; i < start; ++i) mass += massOf(g, i);
      for (int i = 0; i < start; ++i) {
        g.molecule[i].v = {g.molecule[i].v.x - p.x / mass, g.molecule[i].v.y - p.y / mass,
                           g.molecule[i].v.z - p.z / mass};
      }
    }
    const double t = temperatureOf(g);
    if (t > 0) {
      // Temperature goes with the square of speed, hence the root: a drawn 290 brought to 300
      // gives f of about 1.017. This follows the drift removal because scaling keeps a zero
      // momentum at zero, while removing drift afterwards would change the energy again.
      const double f = std::sqrt(s.temperature / t);
      for (int i = 0; i < start; ++i) {
        g.molecule[i].v = {g.molecule[i].v.x * f, g.molecule[i].v.y * f, g.molecule[i].v.z * f};
      }
    }
  }
  // Filled from the top down, so the lowest free slot ends up last: capacity 5 with 3 molecules
  // gives 4, 3.
  for (int i = cap - 1; i >= start; --i) g.freeSlots[g.freeCount++] = i;
  predictAll(g);
  // The reference energy and momentum are taken after the corrections above, so those do not count
  // as a change of the gas.
  g.startEnergy = kineticEnergy(g);
  g.startMomentum = momentum(g);
  publish(g);
  return "";
}

// --- frames -----------------------------------------------------------------
LabFrame beginLabFrame(LabGas& g, double seconds) {
  LabFrame frame;
  frame.start = g.now;
  frame.end = g.now + seconds;
  frame.seconds = seconds;
  // Kept now because a moving piston will have changed the length by the time endLabFrame needs
  // it.
  frame.startLength = extent(g, 0, g.now);
  runPumps(g, seconds);
  return frame;
}

// Expects the gas to have been run to frame.end already, as advanceLab does between the two calls;
// it only records and publishes.
void endLabFrame(LabGas& g, const LabFrame& frame) {
  recordFrame(g, frame.seconds, frame.startLength);
  publish(g);
}

void advanceLab(LabGas& g, double seconds) {
  // Written this way so that NaN is turned away together with zero and negative times.
  if (!(seconds > 0)) return;
  const LabFrame frame = beginLabFrame(g, seconds);
  runLabTo(g, frame.end);
  endLabFrame(g, frame);
}

// Clears only the sums since the last change. The per-frame windows are not touched here.
void markChange(LabGas& g) {
  g.sum.fill(0);
  g.sumSquares.fill(0);
  g.sumFrames = 0;
  std::fill(g.histogramSum.begin(), g.histogramSum.end(), 0.0);
  std::fill(g.profileSum.begin(), g.profileSum.end(), 0.0);
  g.changeTime = g.now;
}

// --- actions ----------------------------------------------------------------
std::string setWall(LabGas& g, int face, bool thermal, double temperature) {
  if (periodic(g)) return "walls: a periodic box has none";
  if (face < 0 || face >= kFaces) return "wall: no such face";
  if (thermal && !(temperature > 0 && std::isfinite(temperature)))
    return "wall temperature: must be positive";
  // Molecules and box stay as they are, so nothing is predicted anew; only the averages start
  // again.
  g.walls[face].thermal = thermal;
  g.walls[face].temperature = thermal ? temperature : 0;
  markChange(g);
  return "";
}

std::string rescaleTemperature(LabGas& g, double temperature, int species) {
  if (!(temperature > 0 && std::isfinite(temperature))) return "temperature: must be positive";
  if (species < -1 || species >= g.setup.speciesCount) return "temperature: no such species";
  const double t = temperatureOf(g, species);
  // An empty selection or one at rest would otherwise lead to a division by zero in f.
  if (!(t > 0)) return "temperature: the gas is at rest and has none to rescale";
  const double before = kineticEnergy(g);
  const Vec3 p0 = momentum(g);
  const double f = std::sqrt(temperature / t);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i] || (species >= 0 && g.species[i] != species)) continue;
    // Positions are worked out as r + v * (now - t), so the molecule must be brought to the
    // present before its velocity changes. With x = 1, v = 2 and 3 seconds passed it is at 7;
    // doubling v first would put it at 13.
    bringTo(g, i, g.now);
    g.molecule[i].v = {g.molecule[i].v.x * f, g.molecule[i].v.y * f, g.molecule[i].v.z * f};
    ++g.count[i];
  }
  finishAction(g, before, p0);
  return "";
}

std::string setPiston(LabGas& g, double speed, double limit, bool markAsChange) {
  if (periodic(g)) return "piston: a periodic box has none";
  if (!std::isfinite(speed)) return "piston speed: not a number";
  // Length and time are moved to the present together, before the speed changes; otherwise
  // pistonAt would apply the new speed to time already past.
  g.high.x = pistonAt(g, g.now);
  g.pistonTime = g.now;
  g.pistonLow = pistonFloor(g);
  g.pistonHigh = g.setup.maxEdge;
  // A limit can only raise the floor. With the piston at 10 and a floor of 3, limit 6 gives 6 and
  // limit 2 leaves 3, while limit 12 is cut to 10 and refused below as no way is left.
  if (speed < 0 && limit > g.pistonLow) g.pistonLow = std::min(limit, g.high.x);
  if (speed > 0 && limit > g.setup.maxEdge * (1 + 1e-12))
    return "piston limit: beyond the largest edge the box was set up for";
  if (speed > 0 && limit > 0) g.pistonHigh = std::max(g.high.x, std::min(limit, g.setup.maxEdge));
  // Speed 0 passes both of these tests, so a piston can be stopped wherever it stands.
  if (speed < 0 && g.high.x <= g.pistonLow) return "piston: already as far in as it may go";
  if (speed > 0 && g.high.x >= g.pistonHigh) return "piston: already as far out as the box allows";
  g.pistonSpeed = speed;
  refit(g);
  publish(g);
  if (markAsChange) markChange(g);
  return "";
}

// Scales the three edges and all centres by one factor, the cube root of the volume ratio: eight
// times the volume doubles each edge. Diameters stay the same, so shrinking can make molecules
// overlap; the new state is therefore built, tested and put back if it fails.
std::string resizeBox(LabGas& g, double newVolume) {
  if (!(newVolume > 0 && std::isfinite(newVolume))) return "volume: must be positive";
  const double old = volume(g);
  const double f = std::cbrt(newVolume / old);
  Vec3 high{pistonAt(g, g.now) * f, g.high.y * f, g.high.z * f};
  const double d = largestDiameter(g);
  for (int a = 0; a < 3; ++a) {
    if (high[a] > g.setup.maxEdge * (1 + 1e-12))
      return "volume: larger than the box was set up for";
    if (high[a] < (periodic(g) ? 3.0 : 2.0) * d) return "volume: smaller than the molecules allow";
  }
  const Vec3 oldHigh{pistonAt(g, g.now), g.high.y, g.high.z};
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    bringTo(g, i, g.now);
    // Saved after bringTo, so the copy is the position at the present time and can be restored
    // without touching the molecule's own time.
    g.scratch[i] = g.molecule[i].r;
    const double radius = radiusOf(g, i);
    for (int a = 0; a < 3; ++a) {
      double x = g.molecule[i].r[a] * f;
      // A molecule touching a wall would be scaled into it: radius 0.5 at x = 0.5 with f = 0.8
      // lands at 0.4 and is set back to 0.5. The edge check above keeps the lower bound under the
      // upper one.
      if (!periodic(g)) x = std::clamp(x, radius, high[a] - radius);
      g.molecule[i].r[a] = x;
    }
  }
  g.high = high;
  g.pistonTime = g.now;
  g.pistonSpeed = 0;
  fitCells(g);
  rebuildCells(g);
  bool overlap = false;
  for (int i = 0; i < g.setup.capacity && !overlap; ++i) {
    if (g.active[i]) overlap = overlapsAny(g, i, g.molecule[i].r, radiusOf(g, i));
  }
  if (overlap) {
    for (int i = 0; i < g.setup.capacity; ++i) {
      if (g.active[i]) g.molecule[i].r = g.scratch[i];
    }
    // oldHigh holds the piston's length at the present, which matches the pistonTime set above.
    g.high = oldHigh;
    refit(g);
    publish(g);
    return "volume: molecules would overlap; the gas is too dense to resize at once (use the "
           "piston)";
  }
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) ++g.count[i];
  }
  // Velocities have not changed, so there is no energy or momentum to book and finishAction is not
  // used.
  predictAll(g);
  publish(g);
  markChange(g);
  return "";
}

std::string setHole(LabGas& g, int face, double area) {
  if (periodic(g)) return "hole: a periodic box has no walls";
  if (face < 0 || face >= kFaces) return "hole: no such face";
  if (!(area >= 0 && std::isfinite(area))) return "hole area: must not be negative";
  // Faces come in pairs by axis: 0 and 1 are x, 2 and 3 are y, 4 and 5 are z.
  const int a = face / 2;
  double smallest = kInfinity;
  for (int b = 0; b < 3; ++b) {
    if (b != a) smallest = std::min(smallest, extent(g, b, g.now));
  }
  // The hole is measured as a square that must fit the face's shorter edge. On a 10 by 4 face an
  // area of 16 fits, but 25 is refused although the face has 40.
  if (std::sqrt(area) > smallest) return "hole area: larger than the face";
  g.walls[face].holeArea = area;
  markChange(g);
  return "";
}

std::string setPump(LabGas& g, int face, double rate, int species, double temperature) {
  if (periodic(g)) return "pump: a periodic box has no walls";
  if (face < 0 || face >= kFaces) return "pump: no such face";
  if (!(rate >= 0 && std::isfinite(rate))) return "pump rate: must not be negative";
  if (species < 0 || species >= g.setup.speciesCount) return "pump: no such species";
  if (rate > 0 && !(temperature > 0 && std::isfinite(temperature)))
    return "pump temperature: must be positive";
  WallSetting& w = g.walls[face];
  w.pumpRate = rate;
  w.pumpSpecies = species;
  w.pumpTemperature = temperature;
  // Nothing owed under the former rate or species is carried into the new setting.
  w.pumpOwed = 0;
  markChange(g);
  return "";
}

// Puts a molecule into a free slot or replaces the one there, with r taken as its position at the
// present time. All checks come before the first change, so a refusal leaves the gas as it was.
std::string placeMolecule(LabGas& g, int slot, int species, const Vec3& r, const Vec3& v) {
  if (slot < 0 || slot >= g.setup.capacity) return "molecule: no such slot";
  if (species < 0 || species >= g.setup.speciesCount) return "molecule: no such species";
  const double radius = 0.5 * g.setup.species[species].diameter;
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(r[a]) || !std::isfinite(v[a])) return "molecule: not a number";
    const double lo = periodic(g) ? 0.0 : radius;
    const double hi = periodic(g) ? extent(g, a, g.now) : extent(g, a, g.now) - radius;
    if (r[a] < lo || r[a] > hi) return "molecule: outside the box";
  }
  if (overlapsAny(g, slot, r, radius)) return "molecule: overlaps another";
  // Taken while a molecule to be replaced still counts, so finishAction books the net change:
  // replacing energy 3 by 5 adds 2.
  const double before = kineticEnergy(g);
  const Vec3 p0 = momentum(g);
  if (g.active[slot]) {
    // The old molecule has to leave its cell and the calendar before activate writes the new one
    // over the slot.
    unlinkCell(g, slot);
    unschedule(g, slot);
  } else {
    // Take the slot off the free list.
    for (int k = 0; k < g.freeCount; ++k) {
      if (g.freeSlots[k] == slot) {
        // The last entry fills the gap, so the list stays dense but does not keep its order.
        g.freeSlots[k] = g.freeSlots[--g.freeCount];
        break;
      }
    }
  }
  activate(g, slot, species, r, v);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) ++g.count[i];
  }
  finishAction(g, before, p0);
  return "";
}

bool tagMolecule(LabGas& g, int slot) {
  if (slot < 0 || slot >= g.setup.capacity || !g.active[slot]) return false;
  // Returning early keeps a molecule tagged twice from taking a second trail.
  if (g.tagged[slot]) return true;
  g.tagged[slot] = 1;
  for (Trail& t : g.trails) {
    // A negative slot marks a trail as unused. If none is left the molecule is still tagged and
    // the result is still true; it just has no trail.
    if (t.slot < 0) {
      t = {slot, 0, 0};
      bringTo(g, slot, g.now);
      recordTrail(g, slot, false);
      break;
    }
  }
  return true;
}

}  // namespace quendra::lab
