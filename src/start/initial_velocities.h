// Initial velocities from one of three distributions.
#pragma once

#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/run_parameters.h"

namespace quendra {

// The model must already hold its mean square speed and molecule count.
void drawInitialVelocities(const RunParameters& parameters, const PhysicalModel& model,
                           MoleculeSet& molecules, RandomGenerator& random);
// Speeds are equal as drawn; with several molecules, removing the drift then makes them differ
// slightly.
void drawEqualSpeeds(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random);
// The last molecule moves and the others rest.
void drawSingleMover(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random);
void drawGaussianVelocities(const RunParameters& parameters, const PhysicalModel& model,
                            MoleculeSet& molecules, RandomGenerator& random);
// Works on velocities already set, and needs the model's real count to equal the run's molecule
// count.
void normaliseVelocities(const RunParameters& parameters, const PhysicalModel& model,
                         MoleculeSet& molecules);

}  // namespace quendra
