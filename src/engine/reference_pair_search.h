// The pair searches that examine every candidate in full, kept beside the
// narrowed searches that the engine uses: they define the events, the times and
// the order of insertion that the narrowed searches must reproduce exactly, and
// the tests and benchmarks compare the two.
#pragma once

#include "engine/collision_engine.h"

namespace quendra {

void searchPairEventsReference(CollisionEngine& engine);
void searchPeriodicPairEventsReference(CollisionEngine& engine);
void repredictPeriodicPairEventsReference(CollisionEngine& engine, int m);

}  // namespace quendra
