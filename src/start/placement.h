// Start positions of the molecules in a cube or a sphere.
#pragma once

#include "run/molecule_set.h"
#include "run/physical_model.h"
#include "run/random_generator.h"
#include "run/run_parameters.h"

namespace quendra {

void placeLatticeInCube(const RunParameters& parameters, const PhysicalModel& model,
                        MoleculeSet& molecules);
// False when one molecule met 1000 rejections; the caller then places on the lattice.
bool placeRandomInCube(const RunParameters& parameters, const PhysicalModel& model,
                       MoleculeSet& molecules, RandomGenerator& random);

void placeLatticeInSphere(const RunParameters& parameters, const PhysicalModel& model,
                          MoleculeSet& molecules);
bool placeRandomInSphere(const RunParameters& parameters, const PhysicalModel& model,
                         MoleculeSet& molecules, RandomGenerator& random);

// Placement by `placement` and `container`, with the lattice as fall-back for a
// random placement that gives up. Returns false when the fall-back was taken.
bool placeMolecules(const RunParameters& parameters, const PhysicalModel& model,
                    MoleculeSet& molecules, RandomGenerator& random);

}  // namespace quendra
