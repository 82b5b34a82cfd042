// When two hard spheres touch: the one root every engine takes. With r the
// separation of the centres and v their relative velocity at the same time,
// b = r.v, c = r.r - sigma^2 (sigma the contact distance) and v2 = v.v, the
// spheres touch after the smaller root of v2 t^2 + 2 b t + c = 0, taken as
// c / (sqrt(b^2 - v2 c) - b), which loses no digits when the spheres graze.
// The fast engine takes the same root two pairs at a time (earliestContact).
#pragma once

#include <cmath>
#include <limits>

namespace quendra::kit {

inline constexpr double kNoContact = std::numeric_limits<double>::infinity();

// The time from now until the spheres touch: kNoContact when they do not
// close in or their paths miss, 0 when they touch already (to rounding) and close in.
inline double contactTime(double b, double c, double v2) {
  if (!(b < 0)) return kNoContact;
  if (c <= 0) return 0;
  const double disc = b * b - v2 * c;
  if (disc <= 0) return kNoContact;
  return c / (std::sqrt(disc) - b);
}

}  // namespace quendra::kit
