#include "model/box_prediction.h"

#include "model/theory.h"

namespace quendra {

BoxPrediction hardSpheresInThisBox(bool walls, const WalledBox& box, double eta) {
  BoxPrediction prediction;
  // One molecule has no one to collide with: an ideal gas.
  if (box.molecules > 0 && box.molecules < 2) {
    prediction.collisionFactor = 0;
    return prediction;
  }
  prediction.collisionFactor = walls ? walledCollisionFactor(box, eta) : 1.0;
  prediction.z = walledZ(hardSphereZ(eta), prediction.collisionFactor);
  return prediction;
}

}  // namespace quendra
