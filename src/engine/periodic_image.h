// Periodic images of coordinates, shared by the periodic search and response.
// Internal to the collision engine.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/event_list.h"

namespace quendra::detail {

// The coordinate one cell edge back towards the centre: c - cellEdge for c > 0,
// c + cellEdge for c < 0.
inline double imageOf(double c, double cellEdge) {
  return c - std::copysign(cellEdge, c);
}

// The values a coordinate takes part with: the real one first, then its image
// when the molecule's surface reaches past the face.
struct CoordinateChoices {
  double value[2];
  int count;
};

inline CoordinateChoices choicesOf(double c, double imageThreshold, double cellEdge) {
  CoordinateChoices choices{{c, c}, 1};
  if (std::fabs(c) > imageThreshold) {
    choices.value[1] = imageOf(c, cellEdge);
    choices.count = 2;
  }
  return choices;
}

inline std::int16_t flagIf(int choice, std::int16_t flag) {
  return choice != 0 ? flag : std::int16_t{0};
}

}  // namespace quendra::detail
