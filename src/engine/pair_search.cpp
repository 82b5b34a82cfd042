#include "engine/collision_engine.h"
#include "engine/contact_time.h"

namespace quendra {

void searchPairEvents(CollisionEngine& engine) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      double t = 0;
      if (detail::contactTime(s, i, j, limits, t)) {
        insertEvent(engine.events, t, static_cast<std::int16_t>(j), static_cast<std::int16_t>(i),
                    PairCollision);
      }
    }
  }
}

void repredictPairEvents(CollisionEngine& engine, int m) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  for (int j = 1; j <= n; ++j) {
    if (j == m) continue;
    double t = 0;
    if (detail::contactTime(s, j, m, limits, t)) {
      insertEvent(engine.events, t, static_cast<std::int16_t>(m), static_cast<std::int16_t>(j),
                  PairCollision);
    }
  }
}

}  // namespace quendra
