// The summary's figures rounded to the digits their errors allow.
#include "labdriver/lab_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quendra {
namespace {

TEST(LabSummary, RoundsEachFigureToItsErrorsDigits) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value, error;
    const char* expected;
  };
  const Case cases[] = {
      {2276.75003, 5.86214819, "2277 +- 6"},  // one digit when the error's leads with 3-9
      {299.53, 0.143, "299.53 +- 0.14"},      // two when it leads with 1 or 2
      {528.43, 3.43, "528 +- 3"},
      {1.00681384, 0.0060371672, "1.007 +- 0.006"},
      {2276750.03, 5862.14819, "2277000 +- 6000"},  // above the ones: rounded, no decimals
      {12.34, 0.96, "12.3 +- 1.0"},                 // the error carried to the next place
      {-0.04, 0.5, "0.0 +- 0.5"},                   // no "-0.0"
      {311.411364, 0, "311.4"},                     // no error: four significant digits
      {311.411364, nan, "311.4"},
      {500, 2.3e-14, "500"},       // an error of rounding alone is none
      {0, 1e-300, "0 +- 1e-300"},  // beyond a double's digits: significant digits
      {1e300, 1e295, "1e+300 +- 1e+295"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(roundedToError(c.value, c.error), c.expected) << c.value << " " << c.error;
}

}  // namespace
}  // namespace quendra
