// Inside the fast engine: the small steps every part of the dynamics shares,
// and the parts' entry points into each other. Not for users of the engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fastengine/gas_state.h"

namespace quendra::fast {

inline void moveTo(Molecule& m, double t) {
  const double dt = t - m.t;
  m.x = m.vx * dt + m.x;
  m.y = m.vy * dt + m.y;
  m.z = m.vz * dt + m.z;
  m.t = t;
}

inline double component(const Molecule& m, int axis) {
  return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
}
inline double& component(Molecule& m, int axis) {
  return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
}
inline double velocity(const Molecule& m, int axis) {
  return axis == 0 ? m.vx : axis == 1 ? m.vy : m.vz;
}
inline double& velocity(Molecule& m, int axis) {
  return axis == 0 ? m.vx : axis == 1 ? m.vy : m.vz;
}

// Asks for a cache line ahead of its use. A large gas lives in main memory,
// and a neighbourhood read line by line would wait for each in turn.
inline void prefetch(const void* p) {
  __builtin_prefetch(p, 0, 3);
}

struct Candidate {
  double time;  // absolute
  std::int32_t partner;
};

// The first pass of a batch of pair tests, shared by the cell scan and the
// lists, without branches: the pair of a and m (molecule k), with m's centre
// taken from the origin ox, oy, oz (a's own centre, or its image), goes into
// slot `closing`, which is kept only when the two close in and `kept` holds.
inline void keepIfClosing(const Molecule& a, const Molecule& m, std::int32_t k, double now,
                          double ox, double oy, double oz, bool kept, double* rb, double* rc,
                          double* rv, std::int32_t* rk, int& closing) {
  const double dtk = now - m.t;
  const double dx = m.vx * dtk + m.x - ox;
  const double dy = m.vy * dtk + m.y - oy;
  const double dz = m.vz * dtk + m.z - oz;
  const double dvx = m.vx - a.vx;
  const double dvy = m.vy - a.vy;
  const double dvz = m.vz - a.vz;
  rb[closing] = dx * dvx + dy * dvy + dz * dvz;
  rc[closing] = dx * dx + dy * dy + dz * dz - 1.0;
  rv[closing] = dvx * dvx + dvy * dvy + dvz * dvz;
  rk[closing] = k;
  closing += (rb[closing] < 0) & kept;
}

// The second pass of a batch of pair tests, shared by the cell scan and the
// lists: for the pairs kept as closing (b = r.v < 0, c = r^2 - 1, v2 = v.v),
// the earliest contact before limit (from now), the first pair on a tie.
// Every pair's root is taken, two a step where the processor has SSE2, and
// the least kept without a branch: skipping the square root where the root
// could not win guessed wrong about three times a scan. The arrays have room
// for one pair more, which an odd batch fills with a pair that misses.
inline void earliestContact(double* rb, double* rc, double* rv, const std::int32_t* rk, int closing,
                            double& limit, std::int32_t& partner) {
  constexpr double kMiss = std::numeric_limits<double>::infinity();
#if defined(__SSE2__)
  const __m128d zero = _mm_setzero_pd(), miss = _mm_set1_pd(kMiss), two = _mm_set1_pd(2.0);
  __m128d least = _mm_set1_pd(limit);
  __m128d where = _mm_set1_pd(-1.0);  // the pair's place in the batch; -1 for none
  __m128d place = _mm_set_pd(1.0, 0.0);
  // Touching (to rounding) and closing: collide now; apart and missing: never.
  auto roots = [&](__m128d b, __m128d c, __m128d v) {
    const __m128d disc = _mm_sub_pd(_mm_mul_pd(b, b), _mm_mul_pd(v, c));
    const __m128d tau = _mm_div_pd(c, _mm_sub_pd(_mm_sqrt_pd(_mm_max_pd(disc, zero)), b));
    const __m128d apart = _mm_cmpgt_pd(c, zero);
    const __m128d misses = _mm_and_pd(apart, _mm_cmple_pd(disc, zero));
    return _mm_or_pd(_mm_andnot_pd(misses, _mm_and_pd(apart, tau)), _mm_and_pd(misses, miss));
  };
  auto keep = [&](__m128d tau) {
    const __m128d earlier = _mm_cmplt_pd(tau, least);
    least = _mm_or_pd(_mm_and_pd(earlier, tau), _mm_andnot_pd(earlier, least));
    where = _mm_or_pd(_mm_and_pd(earlier, place), _mm_andnot_pd(earlier, where));
    place = _mm_add_pd(place, two);
  };
  // Closing, but apart and on paths that miss: never.
  rb[closing] = -1.0;
  rc[closing] = 1.0;
  rv[closing] = 2.0;
  for (int e = 0; e < closing; e += 2) {
    keep(roots(_mm_loadu_pd(rb + e), _mm_loadu_pd(rc + e), _mm_loadu_pd(rv + e)));
  }
  const double t0 = _mm_cvtsd_f64(least), t1 = _mm_cvtsd_f64(_mm_unpackhi_pd(least, least));
  const double w0 = _mm_cvtsd_f64(where), w1 = _mm_cvtsd_f64(_mm_unpackhi_pd(where, where));
  const bool high = t1 < t0 || (t1 == t0 && w1 < w0);
  const double won = high ? w1 : w0;
  if (won >= 0) {
    limit = high ? t1 : t0;
    partner = rk[static_cast<int>(won)];
  }
#else
  int won = -1;
  for (int e = 0; e < closing; ++e) {
    const double b = rb[e];
    const double c = rc[e];
    const double disc = b * b - rv[e] * c;
    const double tau = c / (std::sqrt(disc > 0 ? disc : 0.0) - b);
    const double root = !(c > 0) ? 0.0 : disc <= 0 ? kMiss : tau;
    const bool earlier = root < limit;
    limit = earlier ? root : limit;
    won = earlier ? e : won;
  }
  if (won >= 0) partner = rk[won];
#endif
}

// The cell grid (cell_grid.cpp).
// Sizes the grid for cells at least minimumWidth across; the cells are left empty.
void layOutCells(GasState& gas, double minimumWidth);
// The packed cell of a point of the cube, clamped to the grid.
std::uint32_t cellOfPoint(const GasState& gas, double x, double y, double z);
// Empties the cells and files every molecule by its cell field.
void fileAllInCells(GasState& gas);

// The neighbour scan through the cells (cell_scan.cpp).
// Absolute time at which the centre of m leaves its cell, and through which axis.
double crossingTime(const GasState& gas, const Molecule& m, std::int32_t& axis);
// Looks for the earliest contact of molecule i with the molecules of the cells
// at offsets [x0, x1] x [y0, y1] x [z0, z1] from its own cell.
void scanCells(const GasState& gas, std::int32_t i, int x0, int x1, int y0, int y1, int z0, int z1,
               Candidate& best);
void prefetchCellsOfComingScan(const GasState& gas, std::int32_t i);
void prefetchMoleculesAroundComing(GasState& gas);

// The neighbour lists (neighbour_lists.cpp).
// Moves molecule i to time t, counting the faces of the periodic cube its
// centre passes: with the lists on, centres are not wrapped as they go.
void moveCounting(GasState& gas, std::int32_t i, double t);
// Earliest contact of molecule i (at time now) with its listed neighbours:
// two partners a step where the processor has SSE2 (every x86-64 does), with
// the bits of the one-by-one tests of scanListOneByOne.
void scanList(const GasState& gas, std::int32_t i, Candidate& best);
void scanListOneByOne(const GasState& gas, std::int32_t i, Candidate& best);
// Absolute time at which molecule i leaves its skin.
double skinExitTime(const GasState& gas, const Molecule& m, std::int32_t i);
// Absolute time at which molecule i meets a wall of the reflecting cube, and on which axis.
double wallTime(const GasState& gas, const Molecule& m, std::int32_t& axis);
// Molecule i has left its skin at time t: new centre, new list, new prediction.
void leaveSkin(GasState& gas, std::int32_t i, double t);
void prefetchListOf(const GasState& gas, std::int32_t i);
void prefetchListedMolecules(const GasState& gas, std::int32_t i);
// For the renumbering: every list entry takes the new number newId[old].
void renumberLists(GasState& gas, const double* newId);
// Swaps the list of molecule i with the words in carry (room for four lines),
// its centre with carryCentre.
void swapLists(GasState& gas, std::int32_t i, ListLine* carry, ListCentre& carryCentre);
// Every molecule within its skin, every centre in the cube.
bool listsHoldTheirSkins(const GasState& gas);

// The events (gas_events.cpp).
// Predicts every molecule from scratch and orders the calendar.
void predictEveryMolecule(GasState& gas);
// Full prediction of molecule i, already moved to now, and its calendar entry.
void repredict(GasState& gas, std::int32_t i);

}  // namespace quendra::fast
