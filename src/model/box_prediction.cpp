/*
 * Picks the collision factor, 1 when there are no walls, and passes it with the bulk Z to walledZ.
 */
#include "model/box_prediction.h"

#include "model/theory.h"

namespace quendra {

BoxPrediction hardSpheresInThisBox(bool walls, const WalledBox& box, double eta) {
  BoxPrediction prediction;
  prediction.collisionFactor = walls ? walledCollisionFactor(box, eta) : 1.0;
  prediction.z = walledZ(hardSphereZ(eta), prediction.collisionFactor);
  return prediction;
}

}  // namespace quendra
