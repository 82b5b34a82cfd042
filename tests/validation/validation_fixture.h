// What the validation programs share: starting a gas without the screen,
// running display cycles event by event, watching for pairs that come to
// overlap, and the statistics the tolerances are derived from.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision_engine.h"
#include "model/theory.h"
#include "run/run_fixture.h"
#include "run/simulation.h"

namespace quendra::validation {

using testing::Gas;

// Sanitizer builds run the long validations on a smaller scale.
#ifdef QUENDRA_SHORT_VALIDATION
inline constexpr bool kShortRuns = true;
#else
inline constexpr bool kShortRuns = false;
#endif
inline long scaled(long full, long shortened) {
  return kShortRuns ? shortened : full;
}

// A prepared run, drawn nowhere unless asked.
inline std::unique_ptr<RunState> startGas(const Gas& gas, bool drawing = false) {
  auto state = std::make_unique<RunState>();
  state->display.drawing = drawing;
  const ReadResult read = readRunParameters(gas.words());
  EXPECT_EQ(read.status, ReadStatus::Ok) << read.message;
  if (read.status != ReadStatus::Ok) return nullptr;
  const std::string refusal = prepareRun(*state, read.parameters, HostServices{});
  EXPECT_EQ(refusal, "");
  if (!refusal.empty()) return nullptr;
  return state;
}

// Sum of speedSquared, and the total velocity (momentum per molecule mass).
struct GasTotals {
  double speedSquaredSum = 0;
  double px = 0, py = 0, pz = 0;
};
inline GasTotals totalsOf(const RunState& s) {
  GasTotals t;
  for (int i = 1; i <= s.parameters.moleculeCount; ++i) {
    const MoleculeSet& m = s.molecules;
    t.speedSquaredSum += m.vx[i] * m.vx[i] + m.vy[i] * m.vy[i] + m.vz[i] * m.vz[i];
    t.px += m.vx[i];
    t.py += m.vy[i];
    t.pz += m.vz[i];
  }
  return t;
}

// The loop's prediction and event handling, with a look at the gas after every
// event's response. Nothing here draws, polls or reads out: none of that moves
// a molecule, so the gas evolves exactly as under runCycle (a test checks it).
template <class AfterEvent, class AtCycleStart>
void runCycleEventByEvent(RunState& state, AtCycleStart&& atCycleStart, AfterEvent&& afterEvent) {
  const RunParameters& p = state.parameters;
  Measurements& m = state.measurements;
  const int n = p.moleculeCount;
  clearEvents(state.events);
  CollisionEngine engine{p,
                         state.model,
                         state.molecules,
                         state.events,
                         state.measurements,
                         state.model.stepDistance / state.model.maxComponentSpeed};
  atCycleStart(engine.cycleInterval);
  predictWallEvents(engine);
  if (p.pairCollisions == PairCollisionsOn) {
    if (p.boundary == BoundaryReflecting) {
      searchPairEvents(engine);
    } else {
      searchPeriodicPairEvents(engine);
    }
  }
  ++state.loop.cycles;
  if (state.events.count > 0) ++state.loop.countedCycles;
  while (state.events.count > 0) {
    if (state.events.count > 1) dropStaleEvents(state.events);
    const double dt = advanceEvents(state.events);
    moveAllMolecules(state.molecules, n, dt);
    m.simulatedTime = dt + m.simulatedTime;
    engine.cycleInterval = engine.cycleInterval - dt;
    const CollisionEvent event = firstEvent(state.events);
    if (p.boundary == BoundaryReflecting) {
      respondToEvent(engine);
    } else {
      respondPeriodic(engine);
    }
    removeFirstEvent(state.events);
    ++state.loop.events;
    afterEvent(event, engine.cycleInterval);
  }
  moveAllMolecules(state.molecules, n, engine.cycleInterval);
  m.simulatedTime = engine.cycleInterval + m.simulatedTime;
  state.loop.cycleInterval = engine.cycleInterval;
}

// Separation of molecule j from molecule i, through the nearest periodic image
// when the boundaries are periodic (cube only).
struct Separation {
  double dx, dy, dz;
};
inline Separation separationOf(const RunState& s, int i, int j) {
  const MoleculeSet& m = s.molecules;
  Separation r{m.x[j] - m.x[i], m.y[j] - m.y[i], m.z[j] - m.z[i]};
  if (s.parameters.boundary == BoundaryPeriodic) {
    const double h = s.model.halfSize, edge = h + h;
    for (double* c : {&r.dx, &r.dy, &r.dz}) {
      if (*c > h) *c -= edge;
      if (*c < -h) *c += edge;
    }
  }
  return r;
}

// Pairs whose centres are closer than `fraction` of a diameter.
inline int overlappingPairs(const RunState& s, double fraction) {
  const int n = s.parameters.moleculeCount;
  const double limit = fraction * s.model.diameter;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const Separation r = separationOf(s, i, j);
      if (r.dx * r.dx + r.dy * r.dy + r.dz * r.dz < limit * limit) ++count;
    }
  }
  return count;
}

// Watches every pair that could touch within the current cycle and counts the
// pairs that come to overlap, that is collisions the prediction missed and the
// pair passes through. Each miss is charged the virial term its collision
// would have added, d times the normal approach speed at the moment of contact
// (traced back along the present relative motion).
class OverlapMonitor {
 public:
  explicit OverlapMonitor(const RunState& s)
      : state_(s), n_(s.parameters.moleculeCount), overlapping_((n_ + 1) * (n_ + 1), 0) {}

  // The cycle start is also the end of the cycle before, whose last free
  // flight may have carried a pair into overlap.
  void startCycle(double interval) {
    checkCandidates();
    collectCandidates(interval);
  }

  void afterEvent(const CollisionEvent& event, double remaining) {
    if (event.partner != 0) {
      const MoleculeSet& m = state_.molecules;
      for (int i : {int(event.molecule), int(event.partner)}) {
        if (std::sqrt(m.speedSquared[i]) > speedBound_) {
          collectCandidates(remaining);
          break;
        }
      }
    }
    checkCandidates();
  }

  long misses() const { return misses_; }
  double missedVirialSum() const { return missedVirialSum_; }
  // Pairs overlapping now, as the monitor has seen them come and go.
  long overlappingNow() const { return overlappingNow_; }
  // Time integral of overlappingNow, summed at the events (s).
  double overlapTime() const { return overlapTime_; }

 private:
  double threshold() const { return (1 - 1e-9) * state_.model.diameter; }

  void collectCandidates(double interval) {
    const MoleculeSet& m = state_.molecules;
    double fastest = 0;
    for (int i = 1; i <= n_; ++i) fastest = std::max(fastest, m.speedSquared[i]);
    // A collision can raise a speed; a speed above the bound triggers a recount.
    speedBound_ = 2 * std::sqrt(fastest);
    const double reach = state_.model.diameter + 2 * speedBound_ * interval;
    candidates_.clear();
    for (int i = 1; i <= n_; ++i) {
      for (int j = i + 1; j <= n_; ++j) {
        const Separation r = separationOf(state_, i, j);
        if (std::fabs(r.dx) > reach || std::fabs(r.dy) > reach || std::fabs(r.dz) > reach) {
          continue;
        }
        if (r.dx * r.dx + r.dy * r.dy + r.dz * r.dz < reach * reach) candidates_.push_back({i, j});
      }
    }
  }

  void checkCandidates() {
    const double now = state_.measurements.simulatedTime;
    overlapTime_ += double(overlappingNow_) * (now - lastTime_);
    lastTime_ = now;
    const double limit = threshold();
    const double d = state_.model.diameter;
    const MoleculeSet& m = state_.molecules;
    for (const auto& [i, j] : candidates_) {
      const Separation r = separationOf(state_, i, j);
      const double rr = r.dx * r.dx + r.dy * r.dy + r.dz * r.dz;
      unsigned char& flag = overlapping_[i * (n_ + 1) + j];
      const bool inside = rr < limit * limit;
      if (inside && !flag) {
        flag = 1;
        ++misses_;
        ++overlappingNow_;
        // Relative velocity of j against i; trace back to |r - w s| = d.
        const double wx = m.vx[j] - m.vx[i], wy = m.vy[j] - m.vy[i], wz = m.vz[j] - m.vz[i];
        const double ww = wx * wx + wy * wy + wz * wz;
        const double rw = r.dx * wx + r.dy * wy + r.dz * wz;
        const double s = ww > 0 ? (rw + std::sqrt(rw * rw - ww * (rr - d * d))) / ww : 0;
        const double nx = (r.dx - wx * s) / d, ny = (r.dy - wy * s) / d, nz = (r.dz - wz * s) / d;
        missedVirialSum_ += d * std::fabs(nx * wx + ny * wy + nz * wz);
      } else if (!inside && flag) {
        flag = 0;
        --overlappingNow_;
      }
    }
  }

  struct Pair {
    int i, j;
  };
  const RunState& state_;
  int n_;
  std::vector<unsigned char> overlapping_;
  std::vector<Pair> candidates_;
  double speedBound_ = 0;
  long misses_ = 0;
  double missedVirialSum_ = 0;
  long overlappingNow_ = 0;
  double overlapTime_ = 0;
  double lastTime_ = 0;
};

// Runs whole cycles, watched by the monitor, until at least `events` more
// events have been handled.
inline void runWatched(RunState& state, OverlapMonitor& monitor, long events) {
  const long target = state.loop.events + events;
  while (state.loop.events < target) {
    runCycleEventByEvent(
        state, [&](double interval) { monitor.startCycle(interval); },
        [&](const CollisionEvent& e, double remaining) { monitor.afterEvent(e, remaining); });
  }
}

// --- statistics ------------------------------------------------------------

struct Estimate {
  double mean = 0;
  double standardError = 0;  // of the mean
  int samples = 0;
};
inline Estimate estimateOf(const std::vector<double>& values) {
  Estimate e;
  e.samples = int(values.size());
  for (double v : values) e.mean += v;
  e.mean /= e.samples;
  double ss = 0;
  for (double v : values) ss += (v - e.mean) * (v - e.mean);
  e.standardError = e.samples > 1 ? std::sqrt(ss / (e.samples - 1) / e.samples) : 0;
  return e;
}

// Two-sided 99.9 % quantile of Student's t for `dof` degrees of freedom: the
// acceptance band of every statistical comparison here, so that a sound
// simulator fails one comparison in a thousand by chance.
inline double studentQuantile999(int dof) {
  static constexpr double table[] = {0,     636.62, 31.599, 12.924, 8.610, 6.869, 5.959, 5.408,
                                     5.041, 4.781,  4.587,  4.437,  4.318, 4.221, 4.140, 4.073,
                                     4.015, 3.965,  3.922,  3.883,  3.850, 3.819, 3.792, 3.768,
                                     3.745, 3.725,  3.707,  3.690,  3.674, 3.659, 3.646};
  if (dof <= 30) return table[std::max(dof, 1)];
  if (dof <= 60) return 3.646 + (3.460 - 3.646) * (dof - 30) / 30.0;
  return 3.291;
}

// Upper 99.9 % point of the chi-square distribution with k degrees of freedom
// (Wilson-Hilferty).
inline double chiSquareQuantile999(int k) {
  const double z = 3.0902;
  const double a = 2.0 / (9.0 * k);
  const double c = 1 - a + z * std::sqrt(a);
  return k * c * c * c;
}

}  // namespace quendra::validation
