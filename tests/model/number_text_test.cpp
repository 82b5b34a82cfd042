#include "model/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

#include "model/random_generator.h"

namespace quendra {
namespace {

// --- reading ---------------------------------------------------------------

TEST(FieldOf, CutsLongWordsAndPadsShortOnes) {
  EXPECT_EQ(fieldOf("12", 16), "12              ");
  EXPECT_EQ(fieldOf("12345678901234567890", 16), "1234567890123456");
  EXPECT_EQ(fieldOf("", 6), "      ");
}

struct IntegerCase {
  const char* word;
  std::optional<std::int64_t> value;
};

TEST(ReadIntegerField, ReadsTheFirstSixCharacters) {
  const IntegerCase cases[] = {
      {"12", 12},
      {"-3", -3},
      {"+7", 7},
      {"1234567", 123456},  // the seventh digit lies beyond the six columns
      {"40000", 40000},     // range is the caller's concern
      {"", 0},              // six blanks
      {" 1 2 ", 12},        // blanks inside are ignored
      {"- 5", -5},
      {"     7abcdefghij", 7},  // columns 7..16 are never looked at
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"-", std::nullopt},
      {"1-2", std::nullopt},
      {"--1", std::nullopt},
      {"x", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    EXPECT_EQ(readIntegerField(fieldOf(c.word, 16)), c.value) << '"' << c.word << '"';
  }
}

struct RealCase {
  const char* word;
  std::optional<double> value;
};

TEST(ReadRealField, PointlessDigitsCarryTenImpliedFractionDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {"300.", 300.0},
      {"300.0", 300.0},
      {"300", 3.0e-8},
      {"3E2", 3.0e-8},
      {"3.0E2", 300.0},
      {"3D2", 3.0e-8},
      {"3.D2", 300.0},
      {"3.0d-2", 0.03},
      {"-1.5", -1.5},
      {"+.25", 0.25},
      {"2.", 2.0},
      {"3 0 0 .", 300.0},
      {"1.0E 2", 100.0},
      {"1.2345678901234567890", 1.23456789012345},  // only sixteen columns are read
      {"12345678901234567890", 123456.7890123456},  // sixteen digits, ten of them fraction
      {"0000000000000001", 1e-10},
      {"280.", 280.0},
      {"", 0.0},
      {"1.0E999", inf},
      {"-1.0E999", -inf},
      {"1.0E-999", 0.0},
      {"1.5.", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"E5", std::nullopt},
      {"1.0E", std::nullopt},
      {"1.0E+-2", std::nullopt},
      {"1.0F2", std::nullopt},
      {"abc", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const RealCase& c : cases) {
    EXPECT_EQ(readRealField(fieldOf(c.word, 16)), c.value) << '"' << c.word << '"';
  }
}

TEST(ReadRealField, ConvertsToTheNearestDouble) {
  // 0.1 scaled by ten implied digits must not pick up the error of a product.
  EXPECT_EQ(readRealField(fieldOf("1000000000", 16)), 0.1);
  EXPECT_EQ(readRealField(fieldOf("6.022045E27", 16)), 6.022045e27);
  EXPECT_TRUE(std::signbit(*readRealField(fieldOf("-0.", 16))));
}

// --- editing ---------------------------------------------------------------

struct EditCase {
  double value;
  FieldFormat format;
  const char* text;
};

TEST(FormatNumber, FillsTheFieldRightJustified) {
  const FieldFormat F8_3{EditKind::Fixed, 8, 3};
  const FieldFormat F8_0{EditKind::Fixed, 8, 0};
  const EditCase cases[] = {
      {1234.5, E13_6, "  .123450E+04"},
      {0.0, E13_6, "  .000000E+00"},
      {-1.5, E13_6, " -.150000E+01"},
      {1e-5, E13_6, "  .100000E-04"},
      {0.999999951, E13_6, "  .100000E+01"},  // rounding carries into the exponent
      {1234.5, PE9_2, " 1.23E+03"},
      {4.6496e-26, PE8_1, " 4.6E-26"},
      {-4.6496e-26, PE8_1, "-4.6E-26"},
      {0.0, PE8_1, " 0.0E+00"},
      {9.96, PE8_1, " 1.0E+01"},
      {300.0, F8_1, "   300.0"},
      {0.5, F8_1, "      .5"},  // no digit before the point when the integer part is 0
      {0.0, F8_1, "      .0"},
      {-12.34, F8_1, "   -12.3"},
      {-0.04, F8_1, "      .0"},  // a negative value that edits to zero shows no sign
      {99999.96, F8_1, "100000.0"},
      {-5, I6, "    -5"},
      {0, I6, "     0"},
      {-12345, I6, "-12345"},
      {12345678, I8, "12345678"},
      {7.9, I6, "     7"},  // the caller rounds: a fraction is dropped
      {1234567, I6, "******"},
      {-123456, I6, "******"},
      {1e7, F8_1, "********"},
      {999999.96, F8_1, "********"},
      {-1e10, E13_6, " -.100000E+11"},
      {-1e10, PE8_1, "-1.0E+10"},
      {-1e100, PE8_1, "********"},
      {std::numeric_limits<double>::infinity(), E13_6, "*************"},
      {std::nan(""), F8_1, "********"},
      {1e40, I8, "********"},
      {2.5, F8_0, "      3."},
      {1.2345, F8_3, "   1.234"},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(formatted(c.value, c.format), c.text) << c.value;
  }
}

TEST(FormatNumber, ExactDecimalTiesRoundAwayFromZero) {
  const FieldFormat F8_2{EditKind::Fixed, 8, 2};
  const FieldFormat F8_3{EditKind::Fixed, 8, 3};
  const FieldFormat F8_0{EditKind::Fixed, 8, 0};
  const EditCase cases[] = {
      // Exact ties: halfway in binary as well as in decimal.
      {1234565, E13_6, "  .123457E+07"},
      {-1234565, E13_6, " -.123457E+07"},
      {9999995, E13_6, "  .100000E+08"},
      {0.125, PE8_1, " 1.3E-01"},
      {-0.125, PE8_1, "-1.3E-01"},
      {0.125, F8_2, "     .13"},
      {0.25, F8_1, "      .3"},
      {9.75, F8_1, "     9.8"},
      {999.5, F8_0, "   1000."},
      {9995, PE9_2, " 1.00E+04"},
      {1250, PE8_1, " 1.3E+03"},
      {0.5, PE9_2, " 5.00E-01"},  // representable in full: nothing to round
      // Decimal-looking ties whose binary value lies below or above.
      {1.2345, F8_3, "   1.234"},
      {0.15, F8_1, "      .1"},
      {0.45, F8_1, "      .5"},
      {2.675, F8_2, "    2.67"},
      {0.125, F8_1, "      .1"},  // not a tie one digit after the point
      // Neighbours of an exact tie go to their nearest.
      {std::nextafter(1234565.0, 0.0), E13_6, "  .123456E+07"},
      {std::nextafter(1234565.0, 2e6), E13_6, "  .123457E+07"},
      {std::nextafter(0.125, 0.0), PE8_1, " 1.2E-01"},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(formatted(c.value, c.format), c.text) << c.value;
  }
}

TEST(FormatNumber, WritesExactlyTheFieldWidth) {
  char buffer[kMaxFieldWidth + 1];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  formatNumber(1234.5, PE9_2, buffer);
  EXPECT_EQ(std::string(buffer, 10), " 1.23E+03#");
  std::fill(std::begin(buffer), std::end(buffer), '#');
  formatInteger(9999999, 6, buffer);
  EXPECT_EQ(std::string(buffer, 7), "******#");
}

// A value beside its bound in a message: as short as the bound's digits
// allow, and never the same text as the bound.
TEST(NumberApartFrom, TakesTheDigitsThatTellAValueFromItsBound) {
  struct Case {
    double value;
    double bound;
    const char* text;
  };
  const Case cases[] = {
      {0.35, 0.3, "0.35"},
      {0.30000000000000004, 0.3, "0.30000000000000004"},
      {0.6400001, 0.64, "0.6400001"},
      {1e-300, 13.4, "1e-300"},
      {13.40000001, 13.4, "13.40000001"},
      {0.3, 0.3, "0.29999999999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numberApartFrom(c.value, c.bound), c.text);
  }
}

// --- random sequence ---------------------------------------------------------

TEST(RandomGenerator, FollowsTheLinearCongruentialSequence) {
  RandomGenerator g;
  seedRandom(g, 1);
  // The sequence's well-known first values after a seed of 1.
  for (const int k : {41, 18467, 6334, 26500, 19169}) {
    EXPECT_EQ(randomUniform(g), static_cast<float>(k) / 32768.0f);
  }
  seedRandom(g, 0);
  EXPECT_EQ(randomUniform(g), 38.0f / 32768.0f);
}

TEST(RandomGenerator, StartsAsIfSeededWithOne) {
  RandomGenerator unseeded;
  RandomGenerator seeded;
  seedRandom(seeded, 1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(randomUniform(unseeded), randomUniform(seeded));
}

TEST(RandomGenerator, NegativeSeedIsTakenAsUnsigned) {
  RandomGenerator negative;
  seedRandom(negative, -1);
  RandomGenerator seededWith65535{65535};
  for (int i = 0; i < 1000; ++i) {
    const float value = randomUniform(negative);
    EXPECT_EQ(value, randomUniform(seededWith65535));
    EXPECT_GE(value, 0.0f);
    EXPECT_LT(value, 1.0f);
  }
}

}  // namespace
}  // namespace quendra
