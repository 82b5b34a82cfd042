/*
 * Computes a sample mean with its standard error, and the upper tail of the chi-square
 * distribution. The tail is the regularised incomplete gamma function at half the degrees of
 * freedom and half of chi2, taken from whichever of two expansions converges well there.
 */
#include "model/statistics.h"

#include <cmath>

namespace quendra {

namespace {

// Regularised lower incomplete gamma P(a, x) by its series, for x < a + 1.
double lowerGammaSeries(double a, double x) {
  double term = 1.0 / a;
  double sum = term;
  for (int n = 1; n < 1000; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
  }
  return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Regularised upper incomplete gamma Q(a, x) by its continued fraction, for x >= a + 1.
double upperGammaFraction(double a, double x) {
  constexpr double kTiny = 1e-300;
  double b = x + 1.0 - a;
  // Starting values of the modified Lentz method, which builds the fraction from the front; kTiny
  // replaces a vanishing c or d so that no division by zero occurs.
  double c = 1.0 / kTiny;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i < 1000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-16) break;
  }
  return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

MeanAndError meanAndStandardError(const std::vector<double>& values) {
  MeanAndError result;
  if (values.empty()) return result;
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  result.mean = sum / n;
  if (values.size() < 2) return result;
  double squares = 0;
  for (double v : values) squares += (v - result.mean) * (v - result.mean);
  // For 1, 2 and 3 the squares sum to 2, giving sqrt(2 / 6), about 0.577.
  result.standardError = std::sqrt(squares / (n * (n - 1)));
  return result;
}

double chiSquareTail(double chi2, int dof) {
  if (dof <= 0) return 1.0;
  // Both expansions take log(x), so x must be positive from here on.
  if (!(chi2 > 0)) return 1.0;
  const double a = 0.5 * dof;
  const double x = 0.5 * chi2;
  // The series gives the lower part, hence the subtraction. With chi2 = 2 and dof = 2, a and x are
  // both 1 and the tail is exp(-1), about 0.368.
  if (x < a + 1.0) return 1.0 - lowerGammaSeries(a, x);
  return upperGammaFraction(a, x);
}

}  // namespace quendra
