// Start positions of the molecules in a cube or a sphere.
#pragma once

#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/random_generator.h"
#include "model/run_parameters.h"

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

// The random placement of both containers: each centre is drawn uniformly in
// the cube of half size `a` (in the sphere of radius `a`, draws outside it are
// drawn again, uncounted) until it keeps 1.01 diameters from every earlier
// one. False when one molecule met 1000 rejections.
bool placeAtRandom(int moleculeCount, double a, bool inSphere, const PhysicalModel& model,
                   MoleculeSet& molecules, RandomGenerator& random);

// Placement by `placement` and `container`, with the lattice as fall-back for a
// random placement that gives up. Returns false when the fall-back was taken.
bool placeMolecules(const RunParameters& parameters, const PhysicalModel& model,
                    MoleculeSet& molecules, RandomGenerator& random);

}  // namespace quendra
