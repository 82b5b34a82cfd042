#include "start/placement.h"

namespace quendra {

bool placeMolecules(const RunParameters& parameters, const PhysicalModel& model,
                    MoleculeSet& molecules, RandomGenerator& random) {
  // Every container other than the cube is sized as a sphere, so it is filled as one.
  const bool cube = parameters.container == ContainerCube;
  if (parameters.placement == PlacementRandom) {
    const bool placed = cube ? placeRandomInCube(parameters, model, molecules, random)
                             : placeRandomInSphere(parameters, model, molecules, random);
    if (placed) return true;
  }
  // The lattice overwrites every position a failed random attempt left behind.
  if (cube) {
    placeLatticeInCube(parameters, model, molecules);
  } else {
    placeLatticeInSphere(parameters, model, molecules);
  }
  return parameters.placement != PlacementRandom;
}

}  // namespace quendra
