#include "model/portable_math.h"

#include <cmath>

namespace quendra {
namespace {

constexpr double kLn2High = 6.93147180369123816490e-01;  // ln 2 to 32 bits: e * kLn2High is exact
constexpr double kLn2Low = 1.90821492927058770002e-10;   // ... and the rest
constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kTwoPi = 6.28318530717958647692;

// sin x and cos x for |x| <= pi/4 by their Taylor series, to x^17 and x^18:
// the first term left out is below 2^-60 of the sum.
double sinNear(double x) {
  const double x2 = x * x;
  double sum = 0;
  for (int n = 17; n >= 3; n -= 2) sum = (sum + 1.0) * x2 / -(static_cast<double>(n) * (n - 1));
  return x + x * sum;
}
double cosNear(double x) {
  const double x2 = x * x;
  double sum = 0;
  for (int n = 18; n >= 2; n -= 2) sum = (sum + 1.0) * x2 / -(static_cast<double>(n) * (n - 1));
  return 1.0 + sum;
}

// The angle's octant and what is left of it: t = q/4 + r with |r| <= 1/8,
// r exact (Sterbenz), q taken modulo 4.
int quarter(double t, double& r) {
  const double q = std::nearbyint(4.0 * t);
  r = t - 0.25 * q;
  const long k = static_cast<long>(q) % 4;
  return static_cast<int>(k < 0 ? k + 4 : k);
}

}  // namespace

double portableLog(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // x = m 2^e, m in [1/2, 1)
  if (m < kSqrtHalf) {
    m *= 2;
    --e;
  }
  // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716: the series to s^25.
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double s2 = s * s;
  double series = 0;
  for (int k = 25; k >= 3; k -= 2) series = (series + 1.0 / k) * s2;
  const double lnM = 2.0 * s + 2.0 * s * series;
  return e * kLn2High + (e * kLn2Low + lnM);
}

namespace {

// cos and sin of the turn t from the octant's: a quarter turn swaps them.
struct CosSin {
  double cos, sin;
};
CosSin ofTurns(double t) {
  double r = 0;
  const int q = quarter(t, r);
  const double x = kTwoPi * r;
  const double c = cosNear(x), s = sinNear(x);
  const CosSin byQuarter[] = {{c, s}, {-s, c}, {-c, -s}, {s, -c}};
  return byQuarter[q];
}

}  // namespace

double cosOfTurns(double t) {
  return ofTurns(t).cos;
}

double sinOfTurns(double t) {
  return ofTurns(t).sin;
}

}  // namespace quendra
