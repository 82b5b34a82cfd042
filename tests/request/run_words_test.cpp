/*
 * Checks the way from command-line options to the fourteen text words the simulator reads, and
 * back. decimalWord and fitToWord are tested first, since real values travel as words of at most
 * sixteen characters. The later tests run parseFrontEndOptions, whose request holds both the
 * settings and the words made from them. One feeds those words to readRunParameters and compares
 * the result with the settings, so a change to the order, codes or rounding on one side alone
 * shows up here.
 */
#include "request/run_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "request/frontend_options.h"
#include "model/gas_presets.h"
#include "model/run_parameters.h"
#include "model/theory.h"

namespace quendra {
namespace {

TEST(DecimalWord, EveryRealHasAPointAndFitsSixteenCharacters) {
  struct Case {
    double value;
    int shift;
    const char* word;
  };
  // The shift moves the decimal point to the right: 39.948 with shift 1 becomes 399.48. A leading
  // zero is dropped (.34), a whole number keeps its point (300.), and the last case fills all
  // sixteen characters.
  const Case cases[] = {
      {300, 0, "300."},       {0.34, 0, ".34"},
      {39.948, 1, "399.48"},  {4.0026, 1, "40.026"},
      {2.016, 1, "20.16"},    {131.293, 1, "1312.93"},
      {1000, 0, "1000."},     {0.5, 1, "5."},
      {1e-9, 0, "1.E-9"},     {1.5e20, 0, "1.5E+20"},
      {0.00012, 0, ".00012"}, {-2.5, 0, "-2.5"},
      {0, 0, "0."},           {82.3181051044622, 0, "82.3181051044622"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto word = decimalWord(c.value, c.shift);
    ASSERT_TRUE(word.has_value());
    EXPECT_EQ(*word, c.word);
  }
  EXPECT_FALSE(decimalWord(0.1 + 0.2).has_value()) << "17 digits cannot fit";
  EXPECT_FALSE(decimalWord(INFINITY).has_value());
}

TEST(DecimalWord, FitToWordRoundsOnlyWhatDoesNotFit) {
  EXPECT_EQ(fitToWord(82.5), 82.5);
  const double awkward = 0.1 + 0.2;  // 0.30000000000000004
  // The exact value needs a point and 17 digits, 18 characters, so it has to lose digits; the
  // result must then convert to a word.
  const double fitted = fitToWord(awkward);
  ASSERT_TRUE(decimalWord(fitted).has_value());
  EXPECT_NEAR(fitted, awkward, 1e-15);
}

// The simulator's own parser reads every word back as the value the options meant.
TEST(FourteenWords, ReadBackThroughTheSimulatorsParserReproduceTheOptions) {
  // The sets cover the defaults, each kind of code, and edge values: a seed of -32768 and 32767
  // updates are the ends of the 16-bit signed range, and 0 is tried for both.
  const std::vector<std::vector<std::string>> optionSets = {
      {},
      {"--gas", "helium", "--molecules", "666", "--temperature", "77.35", "--volume", "12345.678"},
      {"--gas", "xenon", "--molecules", "1", "--temperature", "1e-3", "--volume", "1e6"},
      {"--gas",       "carbon-dioxide", "--container",  "sphere",   "--boundary",     "periodic",
       "--start",     "lattice",        "--velocities", "gaussian", "--collisions",   "off",
       "--seed",      "-32768",         "--updates",    "32767",    "--molecules-as", "dots",
       "--histogram", "average"},
      {"--diameter", "0.1234567890123", "--molar-mass", "0.0001", "--seed", "0", "--updates", "0",
       "--velocities", "single", "--molecules-as", "traces", "--packing-fraction", "0.3"},
  };
  for (const auto& options : optionSets) {
    std::string shown;
    for (const auto& o : options) shown += o + " ";
    SCOPED_TRACE(shown);
    const OptionsOutcome outcome = parseFrontEndOptions(options);
    ASSERT_TRUE(outcome.run) << outcome.text;
    const RunSettings& s = outcome.request.settings;
    const ReadResult read = readRunParameters(outcome.request.words);
    ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
    const RunParameters& p = read.parameters;
    EXPECT_EQ(p.moleculeCount, s.molecules);
    EXPECT_EQ(p.temperature, s.temperature);
    EXPECT_EQ(p.diameter, s.diameterNm);
    // The molar mass word is in tenths: the decimal point moved one place.
    EXPECT_EQ(p.molarMass, std::stod(*decimalWord(s.molarMassGPerMol, 1)));
    // The exact check above compares with the printed word, because multiplying by 10 in binary
    // can round differently from moving the point in decimal text. This one only confirms the
    // factor of ten.
    EXPECT_NEAR(p.molarMass, s.molarMassGPerMol * 10, 1e-12 * p.molarMass);
    // Exact equality requires the settings to hold a volume that its word can carry. The last
    // option set derives the volume from a packing fraction, so a value with too many digits must
    // be rounded before it is stored, not only when it is printed.
    EXPECT_EQ(p.volume, s.volumeNm3);
    EXPECT_EQ(p.placement, s.placement);
    EXPECT_EQ(p.velocityDistribution, s.velocities);
    EXPECT_EQ(p.container, s.container);
    EXPECT_EQ(p.pairCollisions, s.collisions);
    EXPECT_EQ(p.seed, s.seed);
    EXPECT_EQ(p.cycleLimit, s.updates);
    EXPECT_EQ(p.moleculeStyle, s.moleculeStyle);
    EXPECT_EQ(p.histogramStyle, s.histogramStyle);
    EXPECT_EQ(p.boundary, s.boundary);
  }
}

TEST(FourteenWords, NamedOptionsBecomeTheirCodesAndValues) {
  const std::vector<std::string> options = {
      "--gas",       "nitrogen", "--molecules",    "100",    "--temperature", "300",
      "--volume",    "1000",     "--start",        "random", "--velocities",  "gaussian",
      "--container", "cube",     "--collisions",   "on",     "--seed",        "7",
      "--updates",   "20",       "--molecules-as", "discs",  "--histogram",   "average",
      "--boundary",  "walls"};
  const OptionsOutcome outcome = parseFrontEndOptions(options);
  ASSERT_TRUE(outcome.run) << outcome.text;
  // The order is fixed: count, temperature, diameter, molar mass in tenths (28.014 gives 280.14),
  // volume, then start, velocities, container, collisions, seed, updates, molecule style,
  // histogram and boundary.
  const std::vector<std::string> expected = {"100", "300.", ".364", "280.14", "1000.", "2", "3",
                                             "1",   "2",    "7",    "20",     "3",     "2", "1"};
  EXPECT_EQ(outcome.request.words, expected);
  EXPECT_EQ(outcome.request.gasName, "nitrogen");
}

TEST(FourteenWords, PackingFractionSetsTheVolumeOfTheMolecules) {
  const OptionsOutcome outcome = parseFrontEndOptions(std::vector<std::string>{
      "--gas", "argon", "--molecules", "100", "--packing-fraction", "0.1"});
  ASSERT_TRUE(outcome.run) << outcome.text;
  const RunSettings& s = outcome.request.settings;
  // The fraction is pi d^3 N / (6 V), so 100 molecules at 0.1 need V = pi d^3 x 100 / 0.6. The
  // tolerance allows for rounding in the volume.
  EXPECT_NEAR(packingFraction(s.molecules, s.diameterNm, s.volumeNm3), 0.1, 1e-13);
  EXPECT_EQ(s.diameterNm, findGas("argon")->diameterNm);
}

}  // namespace
}  // namespace quendra
