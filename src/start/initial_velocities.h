// Initial velocities from one of three distributions.
#pragma once

#include "run/molecule_set.h"
#include "run/physical_model.h"
#include "run/random_generator.h"
#include "run/run_parameters.h"

namespace quendra {

void drawInitialVelocities(const RunParameters& parameters, const PhysicalModel& model,
                           MoleculeSet& molecules, RandomGenerator& random);
void drawEqualSpeeds(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random);
void drawSingleMover(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random);
void drawGaussianVelocities(const RunParameters& parameters, const PhysicalModel& model,
                            MoleculeSet& molecules, RandomGenerator& random);
void normaliseVelocities(const RunParameters& parameters, const PhysicalModel& model,
                         MoleculeSet& molecules);

}  // namespace quendra
