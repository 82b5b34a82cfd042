// The cycle-start pair searches over every pair, kept beside the grid-narrowed
// searches that the engine uses: they define the events, the times and the
// order of insertion that the narrowed searches must reproduce exactly, and
// the tests and benchmarks compare the two.
#pragma once

#include "engine/collision_engine.h"

namespace quendra {

void searchPairEventsReference(CollisionEngine& engine);
void searchPeriodicPairEventsReference(CollisionEngine& engine);

}  // namespace quendra
