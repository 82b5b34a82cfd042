#include "start/placement.h"

#include <cmath>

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

bool placeAtRandom(int moleculeCount, double a, bool inSphere, const PhysicalModel& model,
                   MoleculeSet& molecules, RandomGenerator& random) {
  const double w = a + a;
  const double minimumSquared = model.diameterSquared * 1.0201;
  for (int i = 1; i <= moleculeCount; ++i) {
    int rejections = 0;
    bool free = false;
    while (!free) {
      const double x = double(randomUniform(random)) * w - a;
      const double y = double(randomUniform(random)) * w - a;
      const double z = double(randomUniform(random)) * w - a;
      molecules.x[i] = x;
      molecules.y[i] = y;
      molecules.z[i] = z;
      // Corners of the drawing cube lie outside the sphere; such draws are free.
      if (inSphere && std::sqrt(x * x + y * y + z * z) > a) continue;
      free = true;
      for (int j = 1; j < i; ++j) {
        const double dx = x - molecules.x[j];
        const double dy = y - molecules.y[j];
        const double dz = z - molecules.z[j];
        if (dx * dx + dy * dy + dz * dz <= minimumSquared) {
          free = false;
          ++rejections;
          if (rejections >= 1000) return false;
          break;
        }
      }
    }
  }
  return true;
}

}  // namespace quendra
