// Event prediction and collision response, for reflecting walls and for
// periodic boundaries. Run control builds a CollisionEngine view of its records
// for each call; the operations read the parameters and the model and write the
// molecules, the event list and the measurement sums.
#pragma once

#include "engine/event_list.h"
#include "model/measurements.h"
#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"

namespace quendra {

struct CollisionEngine {
  const RunParameters& parameters;
  const PhysicalModel& model;
  MoleculeSet& molecules;
  EventList& events;
  Measurements& measurements;
  double cycleInterval;  // simulated time left in the current display cycle, s
};

// Wall and sphere events of all molecules at the cycle start (no lower time bound).
void predictWallEvents(CollisionEngine& engine);
// Wall events of molecule m after its velocity changed (times from timeTolerance).
void repredictWallEvents(CollisionEngine& engine, int m);

// Reflecting walls: all pairs at the cycle start, and one molecule against all.
void searchPairEvents(CollisionEngine& engine);
void repredictPairEvents(CollisionEngine& engine, int m);

// Periodic boundaries: pairs through periodic images.
void searchPeriodicPairEvents(CollisionEngine& engine);
void repredictPeriodicPairEvents(CollisionEngine& engine, int m);

// Response to the first event of the list; the loop removes it afterwards.
void respondToEvent(CollisionEngine& engine);  // reflecting walls
void repredictMolecule(CollisionEngine& engine, int m);
void respondPeriodic(CollisionEngine& engine);  // periodic boundaries
void repredictMoleculePeriodic(CollisionEngine& engine, int m);

}  // namespace quendra
