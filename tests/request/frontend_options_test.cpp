/*
 * Feeds argument lists to parseFrontEndOptions and checks which of three ways each one ends. A
 * refusal has run false, exit status 2 and one line of text without a newline; help and version
 * have run false, status 0 and the text to print; an accepted list has run true and a filled
 * request. Tests of accepted lists therefore assert run before they look into the request, and
 * show the text when that fails. The message tests work from tables, so a new case is one more
 * row.
 */
#include "request/frontend_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/theory.h"
#include "quendra_version.h"

namespace quendra {
namespace {

// The vector parameter lets a test write a bare braced list, parse({}) being an empty command
// line. The list begins with the first option; no program name goes in front.
OptionsOutcome parse(std::vector<std::string> arguments) {
  return parseFrontEndOptions(arguments);
}

TEST(FrontEndOptions, BadValuesGetOneLineNamingTheOptionAndWhatItAccepts) {
  struct Case {
    // The option at fault comes first and the value it refuses second. The checks below index
    // both, so a row must keep that order; anything further only sets the scene.
    std::vector<std::string> arguments;
    const char* mentions;  // besides the option's own name
  };
  // Some rows sit just past a limit (667 for 666, 0.31 for 0.3), others are texts a number parser
  // may take: nan, and 1e400, which is beyond the largest double. 667 comes with --engine exact
  // because a larger count may otherwise go to the fast engine. The last temperature is a positive
  // number refused for its length, 18 characters against 16.
  const Case cases[] = {
      {{"--gas", "argonn"}, "helium, neon, argon"},
      {{"--molecules", "0"}, "1 to 666"},
      {{"--molecules", "667", "--engine", "exact"}, "1 to 666"},
      {{"--molecules", "12.5"}, "whole number"},
      {{"--temperature", "-4"}, "above absolute zero (0 K, -273.15C)"},
      {{"--temperature", "hot"}, "kelvin"},
      {{"--temperature", "nan"}, "kelvin"},
      {{"--diameter", "0"}, "nanometres"},
      {{"--molar-mass", "1e400"}, "g/mol"},
      {{"--volume", "10"}, "at least"},
      {{"--packing-fraction", "0.31"}, "at most 0.3"},
      {{"--start", "grid"}, "lattice or random"},
      {{"--velocities", "maxwell"}, "rms, single or gaussian"},
      {{"--container", "box"}, "cube or sphere"},
      {{"--collisions", "yes"}, "off or on"},
      {{"--boundary", "open"}, "walls or periodic"},
      {{"--seed", "40000"}, "-32768 to 32767"},
      {{"--updates", "-1"}, "0 (until Escape)"},
      {{"--molecules-as", "balls"}, "dots, traces or discs"},
      {{"--histogram", "mean"}, "current or average"},
      {{"--stop-after", "0"}, "1 or more"},
      {{"--temperature", "0.1234567890123456"}, "16 characters"},
  };
  for (const Case& c : cases) {
    const std::string& option = c.arguments[0];
    SCOPED_TRACE(option + " " + c.arguments[1]);
    const OptionsOutcome outcome = parse(c.arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.text.find(option), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(c.mentions), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(c.arguments[1]), std::string::npos) << "names what was given";
    EXPECT_EQ(outcome.text.find('\n'), std::string::npos) << "one line";
  }
}

TEST(FrontEndOptions, UnknownMissingAndConflictingOptionsAreOneLineWithStatusTwo) {
  // In order: an unknown option, one without its value, two that both fix the volume, --words
  // beside an option for one of the settings, and a word that follows no option.
  const std::vector<std::vector<std::string>> cases = {
      {"--colour", "red"},
      {"--molecules"},
      {"--volume", "100", "--packing-fraction", "0.1"},
      {"--words", "1 2 3", "--molecules", "10"},
      {"stray"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments[0]);
    const OptionsOutcome outcome = parse(arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, 2);
    // Searching backwards from position 0 can match only at the very beginning, so this is a
    // starts-with check.
    EXPECT_EQ(outcome.text.rfind("quendra: ", 0), 0u) << outcome.text;
    EXPECT_EQ(outcome.text.find('\n'), std::string::npos) << outcome.text;
  }
}

TEST(FrontEndOptions, MisspeltMissingRepeatedAndStrayWordsAreNamedInOurWords) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // --temp shows that a shortened name is not accepted as the option, only answered with a
  // suggestion, while --colour is close to no option and gets the pointer to the help. An option
  // name after --temperature is not swallowed as its value. Where a line has two faults, as in
  // '300' before --temprature, the earlier word is the one reported.
  const Case cases[] = {
      {{"--temprature", "300"}, "quendra: unknown option --temprature; did you mean --temperature?"},
      {{"--packing-fractoin", "0.1"}, "unknown option --packing-fractoin; did you mean --packing-fraction?"},
      {{"--temp", "300"}, "did you mean --temperature?"},
      {{"--colour", "red"}, "unknown option --colour (quendra --help lists the options)"},
      {{"--temperature"}, "quendra: --temperature needs a value (K): temperature in kelvin"},
      {{"--temperature", "--molecules", "5"}, "--temperature needs a value (K)"},
      {{"--temperature", "300", "--temperature", "400"},
       "quendra: --temperature is given twice ('300' and '400'); give it once"},
      {{"--temperature", "300", "400"},
       "--temperature takes one value ('300'); '400' after it belongs to no option"},
      {{"300", "--temprature"}, "'300' is not an option, nor the value of one"},
      {{"--headless", "3"}, "quendra: --headless takes no value; got '3'"},
      {{"--gas", "nitrogn"}, "got 'nitrogn'; did you mean nitrogen?"},
      {{"--boundary", "periodc"}, "accepts walls or periodic; got 'periodc'; did you mean periodic?"},
      {{"--engine", "fats"}, "did you mean fast?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const OptionsOutcome outcome = parse(c.arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_NE(outcome.text.find(c.says), std::string::npos) << outcome.text;
    // Fragments typical of CLI11's own error messages. Finding one would mean that the library's
    // wording reached the user in place of the program's.
    for (const char* cli11 : {"required", "not expected", "At Most", "The following"}) {
      EXPECT_EQ(outcome.text.find(cli11), std::string::npos) << outcome.text;
    }
  }
}

TEST(FrontEndOptions, NamesAreReadInAnyCase) {
  const OptionsOutcome mixed =
      parse({"--gas", "Argon", "--boundary", "PERIODIC", "--start", "Lattice", "--seed", "-5"});
  // ASSERT, not EXPECT: after a refusal there is no request worth comparing, and the text says
  // why.
  ASSERT_TRUE(mixed.run) << mixed.text;
  const OptionsOutcome plain =
      parse({"--gas", "argon", "--boundary", "periodic", "--start", "lattice", "--seed", "-5"});
  ASSERT_TRUE(plain.run) << plain.text;
  // Comparing the whole list also catches a name that is accepted in capitals but read as a
  // different choice, which a check of run alone would miss.
  EXPECT_EQ(mixed.request.words, plain.request.words);
  EXPECT_EQ(mixed.request.gasName, "argon");
}

TEST(FrontEndOptions, HelpListsEveryOptionWithItsUnitAndDefault) {
  const OptionsOutcome outcome = parse({"--help"});
  EXPECT_FALSE(outcome.run);
  EXPECT_EQ(outcome.exitStatus, 0);
  // Option names are mixed with units, default values and the pointers to the two subcommands' own
  // help. Each has to occur somewhere in the text; neither order nor layout is checked.
  for (const char* text : {"--gas",
                           "--molecules",
                           "--temperature",
                           "--diameter",
                           "--molar-mass",
                           "--volume",
                           "--packing-fraction",
                           "--start",
                           "--velocities",
                           "--container",
                           "--collisions",
                           "--boundary",
                           "--seed",
                           "--updates",
                           "--molecules-as",
                           "--histogram",
                           "--headless",
                           "--stop-after",
                           "--png",
                           "--csv",
                           "--words",
                           "kelvin",
                           "nanometres",
                           "g/mol",
                           "cubic nanometres",
                           "argon",
                           "carbon-dioxide",
                           "300",
                           "0.05",
                           "--version",
                           "quendra sweep --help",
                           "quendra lab --help"}) {
    EXPECT_NE(outcome.text.find(text), std::string::npos) << text;
  }
}

TEST(FrontEndOptions, VersionIsPrintedInPlaceOfARun) {
  // The second list shows that --version wins over a run even after a valid option. Only the first
  // element spells out its type, since that fixes the element type of the list and the second is
  // converted to it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, {"--gas", "helium", "--version"}}) {
    const OptionsOutcome outcome = parse(arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, 0);
    // Unlike a refusal, this text brings its own newline, so a caller can print it as it is.
    EXPECT_EQ(outcome.text, std::string(kVersionLine) + "\n");
  }
  EXPECT_EQ(std::string(kVersionLine).rfind(std::string("quendra ") + kVersion, 0), 0u);
  // A sweep passes the front end's options on to its runs: the version is not one of them.
  for (const KnownOption& option : frontEndOptions()) EXPECT_NE(option.name, "--version");
}

TEST(FrontEndOptions, WordsArePassedOnUntouchedWithTheRunOptions) {
  // --words conflicts with --molecules, but goes together with the options that say how to run and
  // where to write. The string has leading, trailing and doubled spaces, which must yield no empty
  // words: 14 words are expected.
  const OptionsOutcome outcome =
      parse({"--headless", "--words", " 10  300 .34 x  1000. 1 1 1 2 1 3 1 1 1 ", "--png", "a.png",
             "--csv", "r.csv", "--stop-after", "5"});
  ASSERT_TRUE(outcome.run) << outcome.text;
  const FrontEndRequest& r = outcome.request;
  EXPECT_TRUE(r.wordsGiven);
  // "300" without a point and the bad word "x" stay as typed: the simulator judges them.
  const std::vector<std::string> expected = {"10", "300", ".34", "x", "1000.", "1", "1",
                                             "1",  "2",   "1",   "3", "1",     "1", "1"};
  EXPECT_EQ(r.words, expected);
  EXPECT_TRUE(r.headless);
  EXPECT_EQ(r.pngPath, "a.png");
  EXPECT_EQ(r.csvPath, "r.csv");
  EXPECT_EQ(r.stopAfter, 5);
}

TEST(FrontEndOptions, DefaultsShowCollisionsAndEndByThemselves) {
  const OptionsOutcome outcome = parse({});
  ASSERT_TRUE(outcome.run) << outcome.text;
  const RunSettings& s = outcome.request.settings;
  EXPECT_EQ(s.collisions, 2);
  // 0 updates means running until Escape, so a positive default is what makes a plain run end by
  // itself.
  EXPECT_GT(s.updates, 0);
  EXPECT_EQ(s.velocities, 1) << "equal speeds at the start show the approach to the curve";
  EXPECT_EQ(s.histogramStyle, 1);
  // The fraction is worked out again from count, diameter and volume, so changing one default
  // without the others fails here. The tolerance leaves room for rounding only.
  EXPECT_NEAR(packingFraction(s.molecules, s.diameterNm, s.volumeNm3), kDefaultPackingFraction,
              1e-12);
  EXPECT_FALSE(outcome.request.headless);
  // --stop-after refuses 0, so 0 in the request can only mean that the option was not given.
  EXPECT_EQ(outcome.request.stopAfter, 0);
}

}  // namespace
}  // namespace quendra
