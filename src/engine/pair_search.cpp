/*
 * Finds when pairs of spheres between reflecting walls will touch and inserts each accepted
 * contact into the event list. The cycle-start search tests candidates from a position grid, or
 * runs the plain double loop when no grid is built; after a velocity change, one molecule is
 * tested against all others. These searches only add events, so outdated ones have to be dropped
 * separately.
 */
#include "engine/collision_engine.h"
#include "engine/contact_time.h"
#include "engine/pair_grid.h"
#include "engine/reference_pair_search.h"

namespace quendra {

namespace {

void tryPair(CollisionEngine& engine, const detail::PairLimits& limits, int i, int j) {
  double t = 0;
  if (detail::contactTime(engine.molecules, i, j, limits, t)) {
    insertEvent(engine.events, t, static_cast<std::int16_t>(j), static_cast<std::int16_t>(i),
                PairCollision);
  }
}

}  // namespace

void searchPairEventsReference(CollisionEngine& engine) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const int n = engine.parameters.moleculeCount;
  for (int i = 2; i <= n; ++i) {
    // Test order matters: insertEvent puts a new event before equal times, so if pairs (2,1) and
    // (3,1) tie, the later (3,1) ends up first.
    for (int j = 1; j < i; ++j) tryPair(engine, limits, i, j);
  }
}

// The same pairs in the same order as the reference, but each molecule meets
// only the lower-numbered molecules of the grid cells within the search radius;
// the others fail the axis filter anyway.
void searchPairEvents(CollisionEngine& engine) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  detail::PairGrid grid;
  // Nothing has been inserted yet, so falling back to the full search cannot duplicate events.
  if (!detail::buildPairGrid(s, n, limits.searchRadius, 0, grid)) {
    searchPairEventsReference(engine);
    return;
  }
  std::int16_t candidates[kMoleculeCapacity];
  detail::PendingEvents pending;
  for (int i = 2; i <= n; ++i) {
    detail::AxisCells cells[3] = {0, 0, 0};
    detail::addAxisCells(grid, 0, s.x[i], cells[0]);
    detail::addAxisCells(grid, 1, s.y[i], cells[1]);
    detail::addAxisCells(grid, 2, s.z[i], cells[2]);
    const int count = detail::collectCandidates(grid, cells, i, candidates);
    // Each candidate appears once, so the buffer cannot overflow.
    for (int k = 0; k < count; ++k) {
      const int j = candidates[k];
      double t = 0;
      if (detail::contactTime(s, i, j, limits, t)) {
        pending.add(t, static_cast<std::int16_t>(j), static_cast<std::int16_t>(i), PairCollision);
      }
    }
    // Emptying the buffer before the next i keeps i as the outer order.
    if (pending.count > 0) detail::insertInMoleculeOrder(pending, engine.events);
  }
}

void repredictPairEvents(CollisionEngine& engine, int m) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  for (int j = 1; j <= n; ++j) {
    if (j == m) continue;
    double t = 0;
    // Here m is stored as the molecule even when its number is higher: m = 7 and j = 3 give
    // molecule 7, partner 3.
    if (detail::contactTime(s, j, m, limits, t)) {
      insertEvent(engine.events, t, static_cast<std::int16_t>(m), static_cast<std::int16_t>(j),
                  PairCollision);
    }
  }
}

}  // namespace quendra
