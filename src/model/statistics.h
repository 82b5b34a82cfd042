// The statistics the measurements are reported with.
#pragma once

#include <vector>

namespace quendra {

struct MeanAndError {
  double mean = 0;
  double standardError = 0;  // 0 for fewer than two values
};

// The mean of the values and its standard error, sqrt(sum (v - mean)^2 /
// (n (n - 1))): the spread of independent values (seeds, blocks) over sqrt(n).
MeanAndError meanAndStandardError(const std::vector<double>& values);

// Probability that a chi-square variable with dof degrees of freedom exceeds chi2.
double chiSquareTail(double chi2, int dof);

// The regularised incomplete beta function I_x(a, b), the probability that a
// Beta(a, b) variable lies below x (0 at x <= 0, 1 at x >= 1).
double regularizedIncompleteBeta(double a, double b, double x);

}  // namespace quendra
