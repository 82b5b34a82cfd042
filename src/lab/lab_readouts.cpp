// The lab engine's measurements: the frame's quantities recorded into the
// window and the sums since the last change, and the readouts front ends ask for.
//
// Sections: recording a frame; readouts (volume, molecules, energy and
// momentum and what the exchanges say they should be, temperature, windowed
// and since-the-change estimates, histograms, profiles, trails, gaps).
#include <algorithm>
#include <cmath>

#include "lab/lab_dynamics.h"

namespace quendra::lab {

namespace detail {

// --- measurements -----------------------------------------------------------
void recordFrame(LabGas& g, double seconds, double startLength) {
  std::array<double, kQuantities> q{};
  const int bins = g.bins, slabs = g.slabs;
  std::fill(g.frameHistogram.begin(), g.frameHistogram.end(), 0.0);
  std::fill(g.frameProfile.begin(), g.frameProfile.end(), 0.0);
  std::array<double, kMaxSpecies> energy{}, speedSum{};
  std::array<int, kMaxSpecies> n{};
  // The length at the frame's end, which the slabs divide; the side walls' areas below use the
  // mean over the frame instead.
  const double length = extent(g, 0, g.now);
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    // The slab is read from r below, so r must first be the position at this moment.
    bringTo(g, i, g.now);
    const int s = g.species[i];
    const double v2 = dot(g.molecule[i].v, g.molecule[i].v);
    const double e = 0.5 * massOf(g, i) * v2;
    const double speed = std::sqrt(v2);
    energy[s] += e;
    speedSum[s] += speed;
    ++n[s];
    // Compared as a double: a speed of 10^14 bins has no int (and its cast
    // gave a negative index).
    const double place = speed / g.binWidth;
    // The last bin also takes whatever lies beyond it: with 100 bins of 10 m/s, a molecule at 2500
    // m/s has place 250 and goes into bin 99.
    const int bin = place < bins - 1 ? static_cast<int>(place) : bins - 1;
    g.frameHistogram[static_cast<std::size_t>(s) * bins + bin] += 1;
    const int slab = std::clamp(static_cast<int>(g.molecule[i].r.x / length * slabs), 0, slabs - 1);
    g.frameProfile[slab] += 1;
    // The profile has two halves of one length: molecule counts first, then the kinetic energy of
    // the same slabs, from which profiles() makes a temperature.
    g.frameProfile[slabs + slab] += e;
  }
  const int total = n[0] + n[1];
  const double ke = energy[0] + energy[1];
  // In a periodic box the total momentum is conserved, which takes three degrees of freedom: 10
  // molecules have 27, not 30. A lone molecule keeps its 3, as the divisor would otherwise be 0.
  const double dof = periodic(g) && total > 1 ? 3.0 * total - 3.0 : 3.0 * total;
  q[QTemperature] = total > 0 ? 2.0 * ke / (dof * kBoltzmann) : 0;
  q[QTemperature1] = n[0] > 0 ? 2.0 * energy[0] / (3.0 * n[0] * kBoltzmann) : 0;
  q[QTemperature2] = n[1] > 0 ? 2.0 * energy[1] / (3.0 * n[1] * kBoltzmann) : 0;
  const double vol = volume(g);
  // The piston may have moved during the frame, so the walls along x had a changing area. The mean
  // of both ends is exact for a steady speed: from 10 nm to 12 nm it counts as 11 nm.
  const double meanLength = 0.5 * (startLength + length);
  double impulse = 0, area = 0;
  for (int f = 0; f < kFaces; ++f) {
    // Faces come in pairs, two to an axis, so f / 2 is the axis the face stands across; its area
    // is the product of the other two edges.
    const int a = f / 2;
    double faceArea = 1;
    for (int b = 0; b < 3; ++b) {
      if (b != a) faceArea *= b == 0 ? meanLength : g.high[b];
    }
    q[QFacePressure0 + f] = periodic(g) ? 0 : g.frameImpulse[f] / (faceArea * seconds);
    q[QHeatFlow0 + f] = g.frameHeat[f] / seconds;
    impulse += g.frameImpulse[f];
    area += faceArea;
  }
  q[QWallPressure] = periodic(g) ? 0 : impulse / (area * seconds);
  // The virial theorem, p V = 2/3 KE + (virial sum) / (3 t). The kinetic part is taken at the
  // frame's end, the collision part is averaged over the frame.
  q[QVirialPressure] = (2.0 * ke / 3.0 + g.frameVirial / (3.0 * seconds)) / vol;
  q[QPressure] = periodic(g) ? q[QVirialPressure] : q[QWallPressure];
  std::uint64_t hits = 0;
  for (auto h : g.frameHits) hits += h;
  q[QCollisionRate] = static_cast<double>(g.frameCollisions) / seconds;
  q[QWallHitRate] = static_cast<double>(hits) / seconds;
  // A collision involves two molecules, so one molecule has 2 C / N of them in a frame: 100
  // molecules and 50 collisions make one each, and the mean time is the frame itself. Without a
  // collision it is given as 0, and the free path with it.
  q[QMeanCollisionTime] =
      g.frameCollisions > 0 ? total * seconds / (2.0 * static_cast<double>(g.frameCollisions)) : 0;
  q[QMeanFreePath] = total > 0 ? (speedSum[0] + speedSum[1]) / total * q[QMeanCollisionTime] : 0;
  q[QMolecules] = total;
  q[QMolecules1] = n[0];
  q[QMolecules2] = n[1];
  q[QVolume] = vol;
  q[QEffusionRate1] = static_cast<double>(g.frameEffused[0]) / seconds;
  q[QEffusionRate2] = static_cast<double>(g.frameEffused[1]) / seconds;
  q[QMeanSpeed1] = n[0] > 0 ? speedSum[0] / n[0] : 0;
  q[QMeanSpeed2] = n[1] > 0 ? speedSum[1] / n[1] : 0;

  const int k = g.setup.windowFrames;
  // The window is a ring with its oldest frame at windowStart. Once it is full, the new frame
  // lands on the oldest and the start moves on: with k = 3, start 1 and count 3, slot 1 is
  // overwritten and the start becomes 2.
  const int at = (g.windowStart + g.windowCount) % k;
  if (g.windowCount < k)
    ++g.windowCount;
  else
    g.windowStart = (g.windowStart + 1) % k;
  g.window[at] = q;
  for (int x = 0; x < kQuantities; ++x) {
    g.sum[x] += q[x];
    g.sumSquares[x] += q[x] * q[x];
  }
  ++g.sumFrames;
  // The histograms and profiles use the same slot as the quantities, so one index finds a frame in
  // the three rings. A slot holds two species' bins here, and counts and energies below.
  std::copy(g.frameHistogram.begin(), g.frameHistogram.end(),
            g.histogramWindow.begin() + static_cast<std::ptrdiff_t>(at) * 2 * bins);
  for (std::size_t x = 0; x < g.frameHistogram.size(); ++x)
    g.histogramSum[x] += g.frameHistogram[x];
  std::copy(g.frameProfile.begin(), g.frameProfile.end(),
            g.profileWindow.begin() + static_cast<std::ptrdiff_t>(at) * 2 * slabs);
  for (std::size_t x = 0; x < g.frameProfile.size(); ++x) g.profileSum[x] += g.frameProfile[x];

  // The next frame's sums start from zero; left standing, these would be counted again in it.
  g.frameImpulse.fill(0);
  g.frameHeat.fill(0);
  g.frameHits.fill(0);
  g.frameEffused.fill(0);
  g.frameCollisions = 0;
  g.frameVirial = 0;
}

// The mean and its standard error, from a sum and a sum of squares. For the values 1 and 3 these
// are 4 and 10: the variance is (10 - 8) / 1 = 2 and the error sqrt(2 / 2) = 1. One frame has no
// spread, so no error is computed for it.
Estimate meanOf(double sum, double squares, int n) {
  Estimate e;
  e.frames = n;
  if (n == 0) return e;
  e.value = sum / n;
  if (n > 1) {
    // Nearly equal values can leave a difference just below zero by rounding, and its root would
    // be NaN.
    const double var = std::max(0.0, (squares - sum * sum / n) / (n - 1));
    e.error = std::sqrt(var / n);
  }
  return e;
}

}  // namespace detail

using namespace detail;

// --- readouts ---------------------------------------------------------------
double volume(const LabGas& g) {
  return pistonAt(g, g.now) * g.high.y * g.high.z;
}

int moleculeCount(const LabGas& g, int species) {
  int n = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i] && (species < 0 || g.species[i] == species)) ++n;
  }
  return n;
}

double kineticEnergy(const LabGas& g) {
  double e = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (g.active[i]) e += 0.5 * massOf(g, i) * dot(g.molecule[i].v, g.molecule[i].v);
  }
  return e;
}

Vec3 momentum(const LabGas& g) {
  Vec3 p;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    const double m = massOf(g, i);
    p = {p.x + m * g.molecule[i].v.x, p.y + m * g.molecule[i].v.y, p.z + m * g.molecule[i].v.z};
  }
  return p;
}

// The energy by bookkeeping: the start, plus what the actions, the pump and the faces gave, less
// what left through the hole. Comparing it with kineticEnergy shows whether the engine conserves
// energy.
double expectedEnergy(const LabGas& g) {
  double e = g.startEnergy + g.actionEnergy + g.pumpEnergy - g.holeEnergy;
  for (double f : g.faceEnergy) e += f;
  return e;
}

Vec3 expectedMomentum(const LabGas& g) {
  Vec3 p{g.startMomentum.x + g.actionMomentum.x + g.pumpMomentum.x - g.holeMomentum.x,
         g.startMomentum.y + g.actionMomentum.y + g.pumpMomentum.y - g.holeMomentum.y,
         g.startMomentum.z + g.actionMomentum.z + g.pumpMomentum.z - g.holeMomentum.z};
  for (const Vec3& f : g.faceMomentum) p = {p.x + f.x, p.y + f.y, p.z + f.z};
  return p;
}

double temperatureOf(const LabGas& g, int species) {
  double e = 0;
  int n = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i] || (species >= 0 && g.species[i] != species)) continue;
    e += 0.5 * massOf(g, i) * dot(g.molecule[i].v, g.molecule[i].v);
    ++n;
  }
  if (n == 0) return 0;
  // Three degrees of freedom go for the whole gas alone: one species' momentum is not conserved,
  // since it trades momentum with the other. recordFrame counts the same way.
  const double dof = species < 0 && periodic(g) && n > 1 ? 3.0 * n - 3.0 : 3.0 * n;
  return 2.0 * e / (dof * kBoltzmann);
}

Estimate windowed(const LabGas& g, Quantity q) {
  double sum = 0, squares = 0;
  const int k = g.setup.windowFrames;
  for (int f = 0; f < g.windowCount; ++f) {
    const double x = g.window[(g.windowStart + f) % k][q];
    sum += x;
    squares += x * x;
  }
  return meanOf(sum, squares, g.windowCount);
}

// Read from running sums, so frames the window has already overwritten still count.
Estimate sinceChange(const LabGas& g, Quantity q) {
  return meanOf(g.sum[q], g.sumSquares[q], g.sumFrames);
}

double lastFrame(const LabGas& g, Quantity q) {
  if (g.windowCount == 0) return 0;
  return g.window[(g.windowStart + g.windowCount - 1) % g.setup.windowFrames][q];
}

// The counts are summed over the frames, not averaged, so a caller comparing with a curve has to
// normalise them. The species is used as an offset and must be 0 or 1.
void speedHistogram(const LabGas& g, int species, bool sinceLastChange, std::vector<double>& out) {
  out.assign(g.bins, 0.0);
  const std::size_t offset = static_cast<std::size_t>(species) * g.bins;
  if (sinceLastChange) {
    for (int b = 0; b < g.bins; ++b) out[b] = g.histogramSum[offset + b];
    return;
  }
  for (int f = 0; f < g.windowCount; ++f) {
    const int at = (g.windowStart + f) % g.setup.windowFrames;
    const std::size_t base = static_cast<std::size_t>(at) * 2 * g.bins + offset;
    for (int b = 0; b < g.bins; ++b) out[b] += g.histogramWindow[base + b];
  }
}

void profiles(const LabGas& g, bool sinceLastChange, std::vector<double>& density,
              std::vector<double>& temperature) {
  std::vector<double> sums(static_cast<std::size_t>(2) * g.slabs, 0.0);
  int frames = 0;
  if (sinceLastChange) {
    sums.assign(g.profileSum.begin(), g.profileSum.end());
    frames = g.sumFrames;
  } else {
    for (int f = 0; f < g.windowCount; ++f) {
      const int at = (g.windowStart + f) % g.setup.windowFrames;
      for (int x = 0; x < 2 * g.slabs; ++x)
        sums[x] += g.profileWindow[static_cast<std::size_t>(at) * 2 * g.slabs + x];
    }
    frames = g.windowCount;
  }
  density.assign(g.slabs, 0.0);
  temperature.assign(g.slabs, 0.0);
  const double slabVolume = volume(g) / g.slabs;
  for (int s = 0; s < g.slabs; ++s) {
    if (frames > 0) density[s] = sums[s] / frames / slabVolume;
    // Energy over count, both summed over the frames first, so a frame with more molecules in the
    // slab weighs more. An empty slab reads 0.
    if (sums[s] > 0) temperature[s] = 2.0 * sums[g.slabs + s] / (3.0 * sums[s] * kBoltzmann);
  }
}

TrailPoint trailPoint(const LabGas& g, int trail, int i) {
  const Trail& t = g.trails[trail];
  const int per = g.setup.trailPoints;
  return g.trailPoints[static_cast<std::size_t>(trail) * per + (t.start + i) % per];
}

// The smallest distance between surfaces, molecule to molecule or to a wall; a negative value
// means an overlap. It looks at each pair, so its cost grows with the square of the capacity. With
// nothing to measure it is infinite.
double smallestGap(const LabGas& g) {
  double best = kInfinity;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i]) continue;
    const Vec3 ri = positionAt(g, i, g.now);
    const double radius = radiusOf(g, i);
    if (!periodic(g)) {
      for (int a = 0; a < 3; ++a) {
        best = std::min(best, ri[a] - radius);
        best = std::min(best, extent(g, a, g.now) - radius - ri[a]);
      }
    }
    for (int j = i + 1; j < g.setup.capacity; ++j) {
      if (!g.active[j]) continue;
      const Vec3 d = separation(g, ri, positionAt(g, j, g.now));
      best = std::min(best, std::sqrt(dot(d, d)) - radius - radiusOf(g, j));
    }
  }
  return best;
}

}  // namespace quendra::lab
