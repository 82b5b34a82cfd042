/*
 * Records an experiment frame by frame, then cuts it at its changes into stages and sets averages
 * with errors beside hard-sphere and ideal-gas values. planRecord resets the record and so comes
 * first; recordFrame appends a row whose span is counted from the row before, so frames must
 * arrive in time order. cutStages drops driven frames and a settling time and passes the remaining
 * frames to stageOf, which averages them and calls the theory functions here. The stages are
 * written out as CSV in SI units or as a text table in nm, ns and kPa.
 */
#include "lab/lab_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/box_prediction.h"
#include "model/statistics.h"
#include "model/theory.h"

namespace quendra::lab {

void planRecord(LabRecord& r, double runTime, double frame, std::vector<double> changes) {
  r = LabRecord{};
  std::sort(changes.begin(), changes.end());
  r.changes = std::move(changes);
  if (frame > 0 && runTime > 0) {
    // A 10 ns run with 10 ps frames reserves 1000 places, plus room for an extra frame at each
    // change. The cap keeps a tiny frame from asking for huge memory; a longer record still fits
    // by growing.
    r.frames.reserve(static_cast<std::size_t>(std::min(runTime / frame, 1e6)) + r.changes.size() +
                     2);
  }
  // Each snapshot time is four times the one before, so the early part of the run is covered more
  // closely: a 10 ns run gives 0.156, 0.625, 2.5 and 10 ns.
  for (double share : {1.0 / 64, 1.0 / 16, 1.0 / 4, 1.0})
    r.snapshotTimes.push_back(share * runTime);
  r.snapshots.reserve(r.snapshotTimes.size());
}

// Mean fourth power over squared mean square, pooled over the three velocity components of species
// 0. A large Maxwell gas gives 3, components all of one magnitude give 1. No mean velocity is
// taken off, so a drift of the gas counts too. Slots may be empty, hence the loop over the whole
// capacity; with no molecules or no motion the result is 0.
double velocityKurtosis(const LabGas& g) {
  double second = 0, fourth = 0, n = 0;
  for (int i = 0; i < g.setup.capacity; ++i) {
    if (!g.active[i] || g.species[i] != 0) continue;
    for (int a = 0; a < 3; ++a) {
      const double v2 = g.velocity[i][a] * g.velocity[i][a];
      second += v2;
      fourth += v2 * v2;
    }
    n += 3;
  }
  if (!(second > 0)) return 0;
  return fourth / n / ((second / n) * (second / n));
}

// The kurtosis expected when dof components share a fixed total energy. It tends to 3 for many
// components and is lower for few: with dof = 3 it is 9 / 5 = 1.8.
double maxwellKurtosis(double dof) {
  return 3 * dof / (dof + 2);
}

void recordFrame(LabRecord& r, const LabGas& g, bool driven) {
  StageFrame f;
  f.time = g.now;
  // The first frame is counted from time 0.
  f.span = g.now - (r.frames.empty() ? 0.0 : r.frames.back().time);
  for (int q = 0; q < kQuantities; ++q) f.value[q] = lastFrame(g, static_cast<Quantity>(q));
  f.edges = g.high;
  // The frame's tallies are cleared once it is measured; its rate is kept.
  f.effused = {std::round(f.value[QEffusionRate1] * f.span),
               std::round(f.value[QEffusionRate2] * f.span)};
  for (const WallSetting& w : g.walls) f.holeArea += w.holeArea;
  f.kurtosis = velocityKurtosis(g);
  f.driven = driven;
  r.frames.push_back(f);
  const std::size_t next = r.snapshots.size();
  // At most one snapshot is taken per frame, at the first frame to reach the planned time; if two
  // are due, the second waits for the next frame. The 1e-9 forgives a clock that rounding left
  // just short.
  if (next < r.snapshotTimes.size() && g.now >= r.snapshotTimes[next] * (1 - 1e-9)) {
    SpeedSnapshot snap;
    snap.time = g.now;
    snap.binWidth = g.binWidth;
    snap.temperature = f.value[QTemperature1];
    speedHistogram(g, 0, false, snap.counts);
    r.snapshots.push_back(std::move(snap));
  }
}

// The volume open to the molecules' centres. A wall keeps a centre d / 2 away, so each edge loses
// d: a 20 nm cube with d = 0.34 nm leaves 19.66^3 = 7599 of 8000 nm^3. Clamping each edge by
// itself keeps two negative edges from multiplying into a positive volume.
double reachableVolume(const Vec3& e, double d, bool walls) {
  if (!walls) return e.x * e.y * e.z;
  return std::max(e.x - d, 0.0) * std::max(e.y - d, 0.0) * std::max(e.z - d, 0.0);
}

double reachedIdealPressure(const Vec3& e, double n, double d, double t, bool walls) {
  const double v = reachableVolume(e, d, walls);
  if (!(v > 0)) return 0;
  const double ideal = n * kBoltzmann * t / v;
  if (!walls) return ideal;
  // The lab spreads the force over the whole faces; the centres press on less.
  const double ax = e.x - d, ay = e.y - d, az = e.z - d;
  // For a cube of edge L this comes to n k T / (L^2 (L - d)).
  return ideal * (ax * ay + ay * az + az * ax) / (e.x * e.y + e.y * e.z + e.z * e.x);
}

// Z of a bulk mixture of hard spheres, Boublik-Mansoori-Carnahan-Starling-
// Leland: xi_k = (pi/6) sum n_i d_i^k, Z = 1/(1 - xi3) + 3 xi1 xi2 / (xi0
// (1 - xi3)^2) + (3 - xi3) xi2^3 / (xi0 (1 - xi3)^3); one species gives the
// Carnahan-Starling Z.
double mixtureZ(const LabSetup& s, const std::array<double, kMaxSpecies>& n, double v) {
  std::array<double, 4> xi{};
  for (int i = 0; i < s.speciesCount; ++i) {
    for (int k = 0; k < 4; ++k) xi[k] += kPi / 6 * n[i] / v * std::pow(s.species[i].diameter, k);
  }
  // Needs xi[3] below 1 and some molecules, since xi[0] divides; hardSpheresInLabBox calls this
  // only with both species present. One species at packing 0.1 gives 1.1111 + 0.3704 + 0.0398 =
  // 1.5213.
  const double gap = 1 - xi[3];
  return 1 / gap + 3 * xi[1] * xi[2] / (xi[0] * gap * gap) +
         (3 - xi[3]) * xi[2] * xi[2] * xi[2] / (xi[0] * gap * gap * gap);
}

// Predicts Z and pressure by treating the gas as spheres of one mean diameter, with the packing
// fraction taken over the reachable volume, not the whole box. Without reachable volume or
// molecules the default prediction is returned.
HardSpherePrediction hardSpheresInLabBox(const Vec3& e, const LabSetup& s,
                                         const std::array<double, kMaxSpecies>& molecules,
                                         double t) {
  HardSpherePrediction p;
  const bool walls = s.boundary == LabBoundary::Walls;
  const double d = meanDiameter(s, molecules);
  const double n = molecules[0] + (s.speciesCount == 2 ? molecules[1] : 0);
  p.reachableVolume = reachableVolume(e, d, walls);
  if (!(p.reachableVolume > 0) || !(n > 0)) return p;
  const double eta = packingFraction(n, d, p.reachableVolume);
  // A box of unequal edges as the cube of the same surface over volume, the
  // share of the gas the walls reach.
  const double ax = e.x - d, ay = e.y - d, az = e.z - d;
  // The edge is passed in units of d, as the harmonic mean of the reachable edges: 10, 10 and 40
  // nm act as a cube of 3 / 0.225 = 13.3 nm.
  const WalledBox cube{WalledShape::Cube, walls ? 3 / (1 / ax + 1 / ay + 1 / az) / d : 0, n};
  p.z = hardSpheresInThisBox(walls, cube, eta).z;
  if (s.speciesCount == 2 && molecules[0] > 0 && molecules[1] > 0) {
    // The mixture's own Z, cut by the walls as one species of its packing fraction is.
    p.z = walledZ(mixtureZ(s, molecules, p.reachableVolume),
                  walls ? walledCollisionFactor(cube, eta) : 1.0);
  }
  // A periodic cube keeps its momentum: T counts 3N - 3 components, and the
  // molecules' motion presses as N - 1 of them do.
  if (!walls) p.z -= 1 / n;
  // Z multiplies the same reference pressure that stageOf divides the measured pressure by, so
  // measured and predicted Z can be compared directly.
  p.pressure = p.z * reachedIdealPressure(e, n, d, t, walls);
  return p;
}

// Molecules of species k leaving per second through a hole of this area: density times sqrt(kT /
// (2 pi m)), with the density raised to its value at the wall. A closed hole, zero temperature or
// no reachable volume gives 0.
double freeMolecularEffusion(const LabSetup& s, const Vec3& e,
                             const std::array<double, kMaxSpecies>& n,
                             const std::array<double, kMaxSpecies>& t, double area, int k) {
  const bool walls = s.boundary == LabBoundary::Walls;
  const double dk = s.species[k].diameter, vk = reachableVolume(e, dk, walls);
  if (!(vk > 0 && t[k] > 0 && area > 0)) return 0;
  double contact = 1;
  // The crowding at the wall, to first order in density. For one species the sum is four times the
  // packing fraction, so 1 % packing gives a contact factor of 1.04.
  for (int j = 0; j < s.speciesCount; ++j) {
    const double dj = s.species[j].diameter, vj = reachableVolume(e, dj, walls);
    if (vj > 0) contact += n[j] / vj * kPi * dj * dj * (1.5 * (dk + dj) - dj) / 3;
  }
  return area * n[k] / vk * contact * std::sqrt(kBoltzmann * t[k] / (2 * kPi * s.species[k].mass));
}

// The diameter whose cube is the average cube, so that as many equal spheres fill the same volume
// as the mixture. Equal numbers of diameters 1 and 2 give cbrt(4.5) = 1.65. An empty box falls
// back on the first species, which avoids 0 / 0.
double meanDiameter(const LabSetup& s, const std::array<double, kMaxSpecies>& n) {
  double cubes = 0, all = 0;
  for (int k = 0; k < s.speciesCount; ++k) {
    cubes += n[k] * std::pow(s.species[k].diameter, 3);
    all += n[k];
  }
  return all > 0 ? std::cbrt(cubes / all) : s.species[0].diameter;
}

namespace {

// The frames [first, last) of a stage, cut into blocks.
struct Blocks {
  // Held by reference, so a Blocks must not outlive the record.
  const std::vector<StageFrame>& frames;
  std::size_t first, count;
  int blocks;

  // Averages a readout within each block, weighted by frame span, then takes the mean and standard
  // error of the block means. Neighbouring frames are correlated, so the scatter of blocks is a
  // fairer error than the scatter of frames.
  template <typename F>
  Estimate estimate(F value) const {
    std::vector<double> means;
    for (int b = 0; b < blocks; ++b) {
      // Integer division covers every frame once: 25 frames in 10 blocks start at 0, 2, 5, 7 and
      // so on. There must be no more blocks than frames, or a block would be empty.
      const std::size_t lo = first + count * b / blocks, hi = first + count * (b + 1) / blocks;
      // About the first value, so that a constant has no spread at all.
      const double first = value(frames[lo]);
      double sum = 0, span = 0;
      for (std::size_t i = lo; i < hi; ++i) {
        sum += (value(frames[i]) - first) * frames[i].span;
        span += frames[i].span;
      }
      means.push_back(span > 0 ? first + sum / span : first);
    }
    const MeanAndError m = meanAndStandardError(means);
    // A single block has no scatter; its error of 0 means not known, not exact.
    return {m.mean, blocks > 1 ? m.standardError : 0, static_cast<int>(count)};
  }
};

// Needs first < last, which cutStages ensures, as both end frames are read.
LabStage stageOf(const LabRecord& r, const LabSetup& s, std::size_t first, std::size_t last,
                 double to) {
  const bool walls = s.boundary == LabBoundary::Walls;
  const auto& frames = r.frames;
  const std::size_t count = last - first;
  LabStage st;
  // A frame's time is its end, so the stage starts one span earlier.
  st.from = frames[first].time - frames[first].span;
  st.to = to;
  st.frames = static_cast<int>(count);
  // From 20 frames on there are 10 blocks; below that each block has at least two frames where
  // possible: 7 frames make 3 blocks, 1 frame makes 1.
  st.blocks = count >= 20 ? 10 : std::max<int>(1, static_cast<int>(count / 2));
  const Blocks b{frames, first, count, st.blocks};
  const StageFrame& end = frames[last - 1];
  // Counts come from the last frame and are not averaged, so the predictions below describe the
  // gas as the stage leaves it.
  st.molecules = {end.value[QMolecules1], end.value[QMolecules2]};
  st.allMolecules = end.value[QMolecules];
  const double d = meanDiameter(s, st.molecules);
  auto of = [](Quantity q) { return [q](const StageFrame& f) { return f.value[q]; }; };
  st.volume = b.estimate(of(QVolume));
  st.temperature = b.estimate(of(QTemperature));
  st.speciesTemperature = {b.estimate(of(QTemperature1)), b.estimate(of(QTemperature2))};
  st.pressure = b.estimate(of(QPressure));
  st.wallPressure = b.estimate(of(QWallPressure));
  st.virialPressure = b.estimate(of(QVirialPressure));
  st.collisionRate = b.estimate(of(QCollisionRate));
  st.wallHitRate = b.estimate(of(QWallHitRate));
  st.kurtosis = b.estimate([](const StageFrame& f) { return f.kurtosis; });
  // Z is formed frame by frame from that frame's edges, count and temperature and only then
  // averaged, so slow drifts in them largely cancel.
  st.z = b.estimate([&](const StageFrame& f) {
    const double ideal =
        reachedIdealPressure(f.edges, f.value[QMolecules], d, f.value[QTemperature], walls);
    return ideal > 0 ? f.value[QPressure] / ideal : 0.0;
  });
  // The x edge is chosen so that the box has the stage's mean volume, since the piston moves along
  // x; y and z are those of the last frame.
  const Vec3 edges{st.volume.value / (end.edges.y * end.edges.z), end.edges.y, end.edges.z};
  const HardSpherePrediction hs = hardSpheresInLabBox(edges, s, st.molecules, st.temperature.value);
  st.edges = edges;
  st.reachableVolume = hs.reachableVolume;
  st.hardSphereZ = hs.z;
  st.hardSpherePressure = hs.pressure;
  // This is plain N k T / V over the whole box, unlike the reference used for Z.
  st.idealPressure = st.volume.value > 0
                         ? st.allMolecules * kBoltzmann * st.temperature.value / st.volume.value
                         : 0;
  for (int k = 0; k < s.speciesCount; ++k) {
    const Quantity n = k == 0 ? QMolecules1 : QMolecules2;
    double exposure = 0;
    for (std::size_t i = first; i < last; ++i) {
      st.effused[k] += frames[i].effused[k];
      // Exposure is in molecule-seconds. The recorded count is taken as what is left at the
      // frame's end, so half the escapes are added back: 98 left after 4 escapes count as 100.
      exposure += (frames[i].value[n] + 0.5 * frames[i].effused[k]) * frames[i].span;
    }
    if (exposure > 0) {
      // Escapes are treated as independent events, so the error is the root of their number: 100
      // escapes give 10 %.
      st.effusionRate[k] = {st.effused[k] / exposure, std::sqrt(st.effused[k]) / exposure,
                            st.frames};
    }
    const std::array<double, kMaxSpecies> t{st.speciesTemperature[0].value,
                                            st.speciesTemperature[1].value};
    // Divided by the count to give a rate per molecule, like the measured one; the hole area is
    // that of the last frame.
    if (st.molecules[k] > 0) {
      st.idealEffusionRate[k] =
          freeMolecularEffusion(s, edges, st.molecules, t, end.holeArea, k) / st.molecules[k];
    }
  }
  return st;
}

}  // namespace

std::vector<LabStage> cutStages(const LabRecord& r, const LabSetup& s) {
  std::vector<LabStage> stages;
  if (r.frames.empty()) return stages;
  const double end = r.frames.back().time;
  const double tolerance = 1e-9 * std::max(end, 1e-300);
  // A page's own actions come after the script's planned ones.
  std::vector<double> changes = r.changes;
  std::sort(changes.begin(), changes.end());
  std::vector<double> bounds{0};
  for (double c : changes) {
    // Changes at the same instant, at the start or at the end would make empty stages, so they add
    // no bound.
    if (c > bounds.back() + tolerance && c < end - tolerance) bounds.push_back(c);
  }
  bounds.push_back(end);
  std::size_t i = 0;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const double to = bounds[k + 1];
    const std::size_t first = i;
    while (i < r.frames.size() && r.frames[i].time <= to + tolerance) ++i;
    std::size_t settled = first;
    // Everything up to the last driven frame is dropped, calm frames between driven ones included.
    for (std::size_t j = first; j < i; ++j) {
      if (r.frames[j].driven) settled = j + 1;
    }
    if (settled >= i) continue;
    const double calm = r.frames[settled].time - r.frames[settled].span;
    // A quarter of the calm span is left for settling: calm from 2 to 10 ns, the average starts at
    // 4 ns.
    const double from = calm + 0.25 * (to - calm);
    ++settled;  // at least one frame
    // A frame that begins before that point is skipped whole, even if it ends after it.
    while (settled < i && r.frames[settled].time - r.frames[settled].span < from - tolerance)
      ++settled;
    // A span whose frames all went to settling gives no stage, so stage numbers in the output
    // count kept stages, not changes.
    if (settled < i) stages.push_back(stageOf(r, s, settled, i, to));
  }
  return stages;
}

namespace {

void field(std::string& line, double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", v);
  if (!line.empty() && line.back() != '\n') line += ',';
  line += text;
}

void header(std::string& line, const char* name) {
  if (!line.empty()) line += ',';
  line += name;
}

}  // namespace

// Values are matched to column names by position alone, so a new column must go into the name list
// and the value list at the same place: 29 common ones, then 3 for one species or 7 for each of
// two. Without stages only the header row is written.
std::string stagesCsv(const std::vector<LabStage>& stages, int species) {
  static const char* const kCommon[] = {"stage",
                                        "from_s",
                                        "to_s",
                                        "frames",
                                        "blocks",
                                        "molecules",
                                        "volume_m3",
                                        "volume_error_m3",
                                        "reachable_volume_m3",
                                        "temperature_K",
                                        "temperature_error_K",
                                        "pressure_Pa",
                                        "pressure_error_Pa",
                                        "wall_pressure_Pa",
                                        "wall_pressure_error_Pa",
                                        "virial_pressure_Pa",
                                        "virial_pressure_error_Pa",
                                        "z",
                                        "z_error",
                                        "hard_sphere_z",
                                        "ideal_pressure_Pa",
                                        "hard_sphere_pressure_Pa",
                                        "collision_rate_per_s",
                                        "collision_rate_error_per_s",
                                        "wall_hit_rate_per_s",
                                        "wall_hit_rate_error_per_s",
                                        "kurtosis",
                                        "kurtosis_error",
                                        "effused"};
  static const char* const kOne[] = {"effusion_per_molecule_per_s",
                                     "effusion_error_per_molecule_per_s",
                                     "ideal_effusion_per_molecule_per_s"};
  static const char* const kTwo[][7] = {
      {"molecules_1", "temperature_K_1", "temperature_error_K_1", "effused_1",
       "effusion_per_molecule_per_s_1", "effusion_error_per_molecule_per_s_1",
       "ideal_effusion_per_molecule_per_s_1"},
      {"molecules_2", "temperature_K_2", "temperature_error_K_2", "effused_2",
       "effusion_per_molecule_per_s_2", "effusion_error_per_molecule_per_s_2",
       "ideal_effusion_per_molecule_per_s_2"}};
  std::string text;
  for (const char* name : kCommon) header(text, name);
  if (species == 2) {
    for (const auto& names : kTwo)
      for (const char* name : names) header(text, name);
  } else {
    for (const char* name : kOne) header(text, name);
  }
  text += '\n';
  int number = 0;
  for (const LabStage& st : stages) {
    std::string line;
    for (double v : {double(++number),
                     st.from,
                     st.to,
                     double(st.frames),
                     double(st.blocks),
                     st.allMolecules,
                     st.volume.value,
                     st.volume.error,
                     st.reachableVolume,
                     st.temperature.value,
                     st.temperature.error,
                     st.pressure.value,
                     st.pressure.error,
                     st.wallPressure.value,
                     st.wallPressure.error,
                     st.virialPressure.value,
                     st.virialPressure.error,
                     st.z.value,
                     st.z.error,
                     st.hardSphereZ,
                     st.idealPressure,
                     st.hardSpherePressure,
                     st.collisionRate.value,
                     st.collisionRate.error,
                     st.wallHitRate.value,
                     st.wallHitRate.error,
                     st.kurtosis.value,
                     st.kurtosis.error,
                     st.effused[0] + st.effused[1]})
      field(line, v);
    if (species == 2) {
      for (int k = 0; k < 2; ++k) {
        for (double v : {st.molecules[k], st.speciesTemperature[k].value,
                         st.speciesTemperature[k].error, st.effused[k], st.effusionRate[k].value,
                         st.effusionRate[k].error, st.idealEffusionRate[k]})
          field(line, v);
      }
    } else {
      for (double v : {st.effusionRate[0].value, st.effusionRate[0].error, st.idealEffusionRate[0]})
        field(line, v);
    }
    text += line + '\n';
  }
  return text;
}

namespace {

// `format` must hold two conversions for doubles, the value first and then the error; both are
// scaled alike.
std::string withError(const Estimate& e, double scale, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, e.value * scale, e.error * scale);
  return text;
}

}  // namespace

std::string stagesTable(const std::vector<LabStage>& stages,
                        const std::vector<std::string>& names) {
  const bool two = names.size() == 2;
  std::string text;
  char line[512];
  std::string temperatures = "T (K)";
  if (two) temperatures = "T " + names[0] + ", " + names[1] + " (K)";
  // The widths must match those of the row format below, including the 27 or 13 passed for the
  // temperature column.
  std::snprintf(line, sizeof line, "%-5s %-13s %6s %9s %-*s %-17s %-15s %7s %11s %11s %8s\n",
                "stage", "time (ns)", "N", "V (nm^3)", two ? 27 : 13, temperatures.c_str(),
                "p (kPa)", "pV/NkT", "hard sph.", "coll./ns", "hits/ns", "effused");
  text += line;
  int number = 0;
  for (const LabStage& st : stages) {
    char span[32];
    std::snprintf(span, sizeof span, "%.3g-%.3g", st.from * 1e9, st.to * 1e9);
    std::string t = withError(st.temperature, 1, "%.1f +- %.1f");
    if (two) {
      // Whole kelvins here, so that two temperatures with errors fit the wider column.
      t = withError(st.speciesTemperature[0], 1, "%.0f+-%.0f") + ", " +
          withError(st.speciesTemperature[1], 1, "%.0f+-%.0f");
    }
    // The factors turn SI into the column units: 8e-24 m^3 times 1e27 prints as 8000 nm^3, and
    // rates per second become rates per ns.
    std::snprintf(
        line, sizeof line, "%-5d %-13s %6.0f %9.4g %-*s %-17s %-15s %7.4f %11.4g %11.4g %8.0f\n",
        ++number, span, st.allMolecules, st.volume.value * 1e27, two ? 27 : 13, t.c_str(),
        withError(st.pressure, 1e-3, "%.2f +- %.2f").c_str(),
        withError(st.z, 1, "%.4f +- %.4f").c_str(), st.hardSphereZ, st.collisionRate.value * 1e-9,
        st.wallHitRate.value * 1e-9, st.effused[0] + st.effused[1]);
    text += line;
  }
  if (stages.empty()) text += "(no stage: no span between actions long enough to settle)\n";
  return text;
}

}  // namespace quendra::lab
