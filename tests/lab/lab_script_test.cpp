// Reading lab scripts: gas names, temperatures in K and C, the bounds on
// what a set-up or an action may ask of the engine, did-you-mean for every
// script word, and words echoed safely.
#include "lab/lab_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lab/lab_bounds.h"
#include "model/gas_presets.h"

namespace quendra::lab {
namespace {

constexpr const char* kBox = "box walls 10 nm\n";
constexpr const char* kArgon = "box walls 10 nm\nspecies argon 200\n";

// Gives back only the parser's message and drops the script it read. An empty string means the
// script was accepted, so the same helper serves tests of refusal and of acceptance.
std::string faultOf(const std::string& script) {
  LabScript s;
  return parseLabScript(script, s);
}

TEST(LabScriptGases, TableGasesByNameAndGasesOfTheirOwn) {
  LabScript s;
  ASSERT_EQ(
      parseLabScript(std::string(kBox) +
                         "species NITROGEN 80\nspecies Helium 20 diameter 0.22 nm\nrun 10 ps\n",
                     s),
      "");
  // The expected numbers are taken from the gas table itself, so correcting an entry there moves
  // both sides of the comparison. The table holds nanometres and grams per mole, while the set-up
  // holds metres and kilograms.
  const GasPreset& nitrogen = *findGas("nitrogen");
  EXPECT_DOUBLE_EQ(s.setup.species[0].diameter, nitrogen.diameterNm * 1e-9);
  EXPECT_DOUBLE_EQ(s.setup.species[0].mass, nitrogen.molarMassGPerMol * kAtomicMassUnit);
  EXPECT_DOUBLE_EQ(s.setup.species[1].diameter, 0.22e-9);  // given: the table's changed
  EXPECT_DOUBLE_EQ(s.setup.species[1].mass, findGas("helium")->molarMassGPerMol * kAtomicMassUnit);
  // Names match without regard to case and are stored in the table's spelling, so NITROGEN becomes
  // nitrogen.
  EXPECT_EQ(s.setup.speciesName[0], "nitrogen");
  EXPECT_EQ(s.setup.speciesName[1], "helium");
  // Changing the diameter of a table gas gives no note, since the name still matched. A note is
  // for a name that matched nothing.
  EXPECT_TRUE(s.notes.empty());

  // A near miss with both numbers runs as a gas of its own, with a note.
  ASSERT_EQ(
      parseLabScript(
          std::string(kBox) + "species nitrogn 80 mass 28 u diameter 0.364 nm\nrun 10 ps\n", s),
      "");
  // The name stays as the user wrote it. It is not corrected to the table gas it resembles,
  // because the diameter and mass given make it a complete gas without the table.
  EXPECT_EQ(s.setup.speciesName[0], "nitrogn");
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0],
            "line 2: \"nitrogn\" is taken as a gas of its own, with the diameter and mass given "
            "(not nitrogen)");

  struct Case {
    const char* line;
    const char* fault;
  };
  // An unknown name needs both numbers: with neither, or with the diameter alone, the near miss is
  // refused and nitrogen is suggested. A name close to no gas gets the list of the table instead.
  // The mass given twice shows that a repeated property counts as an unexpected word.
  const Case refused[] = {
      {"species nitrogn 800",
       "line 2: \"nitrogn\" is not a gas of the table; did you mean nitrogen?"},
      {"species nitrogn 800 diameter 0.3 nm", "did you mean nitrogen?"},
      {"species xyz 80", "\"xyz\" is not a gas of the table (helium, neon,"},
      {"species xyz 80 mass 20 u", "a gas of its own needs its diameter and mass"},
      {"species argon 80 diamter 0.3 nm",
       "unexpected \"diamter\" (after the molecules: diameter D, mass M); did you mean diameter?"},
      {"species argon 80 mass 1 u mass 2 u", "unexpected \"mass\""},
      {"species a,b 80 diameter 0.3 nm mass 4 u", "\"a,b\" is not a species name"},
      {"species 2gas 80 diameter 0.3 nm mass 4 u", "\"2gas\" is not a species name"},
  };
  for (const Case& c : refused) {
    // The run line completes the script, so that the species line is the only thing wrong with it.
    // Otherwise a missing run could be the fault reported.
    const std::string fault = faultOf(std::string(kBox) + c.line + "\nrun 10 ps\n");
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.line << "\ngave: " << fault;
  }
}

TEST(LabScriptTemperatures, KelvinAndCelsiusAboveAbsoluteZero) {
  struct Case {
    const char* written;
    double kelvin;
  };
  // The unit may touch the number or stand apart from it. Celsius adds 273.15, so -173.15 C is 100
  // K, and a negative number is fine as long as the sum stays above zero.
  const Case read[] = {{"300 K", 300},  {"300K", 300},      {"27 C", 300.15},
                       {"27C", 300.15}, {"-173.15 C", 100}, {"0 C", 273.15}};
  for (const Case& c : read) {
    LabScript s;
    // One written temperature goes in by three routes: the set-up line, a wall action and the gas
    // a pump supplies. The capacity of 300 leaves room above the 200 molecules at the start,
    // without which the pump would be refused before its temperature could be compared.
    ASSERT_EQ(parseLabScript(std::string(kArgon) + "temperature " + c.written +
                                 "\ncapacity 300\nrun 10 ps\nat 1 ps heat walls to " + c.written +
                                 "\nat 2 ps pump 1 /s of species 1 at " + c.written + "\n",
                             s),
              "")
        << c.written;
    // Adding 273.15 in floating point rounds, so the comparison allows a tiny error where exact
    // equality could fail.
    EXPECT_NEAR(s.setup.temperature, c.kelvin, 1e-9) << c.written;
    EXPECT_NEAR(s.actions[0].value, c.kelvin, 1e-9) << c.written;
    EXPECT_NEAR(s.actions[1].temperature, c.kelvin, 1e-9) << c.written;
  }
  struct Refused {
    const char* line;
    const char* fault;
  };
  // The rows without a run line still expect the temperature fault, so a bad value is reported
  // ahead of a missing line. The row written -300C is echoed as "-300 C", because the message puts
  // the number and its unit together again with a space.
  const Refused refused[] = {
      {"temperature -300 C", "\"-300 C\" is below absolute zero (temperature)"},
      {"temperature -273.15 C", "\"-273.15 C\" is absolute zero (temperature)"},
      {"temperature 0 K", "\"0 K\" is absolute zero"},
      {"temperature -1 K", "\"-1 K\" is below absolute zero"},
      {"temperature 300 F",
       "unknown unit \"F\" (temperature: a temperature (K, or C for degrees Celsius))"},
      {"run 10 ps\nat 1 ps heat walls to -300C",
       "line 4: \"-300 C\" is below absolute zero (wall temperature)"},
      {"run 10 ps\nat 1 ps cool walls to 1e-300 K", "below the lab's lowest temperature, 0.001 K"},
  };
  for (const Refused& c : refused) {
    const std::string fault = faultOf(std::string(kArgon) + c.line + "\n");
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.line << "\ngave: " << fault;
  }
}

// Each of these once left the engine on one frame for good, or reached a
// conversion from a double too large for an integer.
TEST(LabScriptBounds, AbsurdSetUpsAndActionsAreRefusedSayingTheBound) {
  struct Case {
    std::string script;
    const char* fault;
  };
  const std::string a = kArgon;
  // With no frame line, the frame is a 500th of the run: 1e300 s gives 2e297 s and 10 us gives
  // 2e-8 s. That is why 1e8 K, below the highest temperature of 1e9 K, is still refused in a 10 us
  // run: the frame would take about 1.8e9 events against the 1e9 allowed. The run of 1 s in frames
  // of 1 us meets a separate bound on the whole run.
  const Case cases[] = {
      {a + "run 1e300 s\n",
       "line 3: a frame of 2e+297 s would take about more than 1e+308 events; the lab takes at "
       "most 1e+09 a frame"},
      {a + "temperature 1e20 K\nrun 1 ns\n",
       "line 3: \"1e20 K\" is above the lab's highest temperature, 1e+09 K"},
      {a + "temperature 1e8 K\nrun 10 us\n",
       "line 4: a frame of 2e-08 s would take about 1.8e+09 events"},
      {a + "run 1 ns\nat 10 ps set temperature 1e20 K\n",
       "line 4: \"1e20 K\" is above the lab's highest"},
      {a + "run 10 us\nat 10 ps set temperature 1e8 K\n",
       "line 4: after this action a frame of 2e-08 s"},
      {a + "run 1 ns\nat 10 ps heat walls to 1e300 K\n",
       "line 4: \"1e300 K\" is above the lab's highest"},
      {a + "run 10 us\nat 10 ps heat walls to 1e8 K\n", "line 4: after this action a frame"},
      {a + "run 1 ns\nat 10 ps cool walls to 1e-300 K\n",
       "line 4: \"1e-300 K\" is below the lab's lowest temperature"},
      {a + "capacity 400\nrun 1 ns\nat 10 ps pump 1e15 /s of species 1 at 1e300 K\n",
       "line 5: \"1e300 K\" is above"},
      {a + "capacity 400000\nrun 100 ns\nat 10 ps pump 1e15 /s of species 1 at 300 K\n",
       "line 5: after this action a frame"},
      {a + "run 1 ns\nat 10 ps pump 1e15 /s of species 1 at 300 K\n",
       "line 4: the pump has no room"},
      {a + "run 1 ns\nat 10 ps piston in at 1e300 m/s\n", "line 4: after this action a frame"},
      {a + "run 1 s\nframe 1 us\n", "line 3: the run would take about 1.5"},
      {"box walls 1e-300 m\nspecies a 1 diameter 1e-301 m mass 40 u\nrun 1 ns\n",
       "line 2: diameter: 1e-301 m is outside the lab's range, 1e-12 m (1 pm) to 1e-06 m (1 um)"},
      {"box walls 1e300 m\nspecies argon 10\nrun 1 ns\n",
       "line 1: edge: more than 1e+06 diameters (0.00034 m)"},
      {"box walls 1 mm\nroom 1e300 m\nspecies argon 10\nrun 1 ns\n",
       "line 2: maximum edge: more than 1e+06 diameters"},
      {"box walls 10 nm\nspecies a 10 diameter 1e-300 nm mass 40 u\nrun 1 ns\n",
       "line 2: \"1e-300 nm\" is too small (diameter): it underflows to 0 m"},
      {"box walls 10 nm\nspecies a 10 diameter 0.3 nm mass 1e-300 u\nrun 1 ns\n",
       "line 2: \"1e-300 u\" is too small (mass): it underflows to 0 kg"},
      {"box walls 10 nm\nspecies a 10 diameter 0.3 nm mass 1e-10 u\nrun 1 ns\n",
       "line 2: mass: 1e-10 u is outside the lab's range"},
      {"box walls 10 nm\nspecies a 10 diameter 0.3 nm mass 1e300 kg\nrun 1 ns\n",
       "line 2: mass: more than 1e+308 u is outside the lab's range"},
      {a + "run 1 ns\nat 1 ps piston in at 1e306 km/s\n",
       "\"1e306 km/s\" is too large (piston speed): it overflows in m/s"},
      {a + "seed 1e300\nrun 1 ns\n",
       "line 3: \"1e300\" is not a seed: a whole number from 0 to 18446744073709551615"},
      {a + "seed -1\nrun 1 ns\n", "\"-1\" is not a seed"},
      {a + "seed 2.5\nrun 1 ns\n", "\"2.5\" is not a seed"},
  };
  for (const Case& c : cases) {
    // The search is for a fragment, so a row can leave out the line number or the end of a long
    // message where they are not the point.
    const std::string fault = faultOf(c.script);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.script << "gave: " << fault;
  }
  LabScript s;
  // The largest 64-bit seed must come through digit for digit. A double has 53 bits of precision
  // and would round it up to 2^64, so this fails if the seed is read by way of a double.
  ASSERT_EQ(parseLabScript(a + "seed 18446744073709551615\nrun 1 ns\n", s), "");
  EXPECT_EQ(s.setup.seed, 18446744073709551615u);
  // An exponent is allowed as long as the value is whole, so 1e6 is a seed while 2.5 is not.
  ASSERT_EQ(parseLabScript(a + "seed 1e6\nrun 1 ns\n", s), "");
  EXPECT_EQ(s.setup.seed, 1000000u);
}

// A page sets a gas up without a script: the engine refuses the same ranges.
TEST(LabScriptBounds, TheEngineRefusesSetUpsOutsideTheRanges) {
  // Values are in metres, kilograms and kelvin. The 1e-309 and 1e-320 are subnormal doubles, still
  // greater than zero, so a check for positive values alone would let them through.
  struct Case {
    double edge, diameter, mass, temperature;
    const char* fault;
  };
  const Case cases[] = {
      {1e300, 3.4e-10, 6.6e-26, 300, "edge: more than 1e+06 diameters"},
      {1e-8, 1e-309, 6.6e-26, 300, "diameter: 1e-309 m is outside"},
      {1e-8, 3.4e-10, 1e-320, 300, "mass:"},
      {1e-8, 3.4e-10, 6.6e-26, 1e-300, "temperature: below the lab's lowest, 0.001 K"},
  };
  for (const Case& c : cases) {
    LabSetup setup;
    setup.edge = c.edge;
    setup.species[0] = {c.diameter, c.mass};
    setup.molecules = {10, 0};
    setup.temperature = c.temperature;
    LabGas gas;
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the fault. There is no "line N:" before it, because no script was read.
    EXPECT_EQ(setUpLab(gas, setup).rfind(c.fault, 0), 0u) << c.fault;
  }
}

// A molecule far faster than the histogram reaches (a script once set one
// to 10^30 K) is counted in its last bin; its bin was a negative index.
TEST(LabScriptBounds, AMoleculeBeyondTheHistogramIsCountedInItsLastBin) {
  LabSetup setup;
  setup.edge = 1e-8;
  // With one molecule there are no collisions to change its speed before the histogram is taken.
  setup.molecules = {1, 0};
  LabGas gas;
  ASSERT_EQ(setUpLab(gas, setup), "");
  // It starts in the middle of the 10 nm box, 5 nm from each wall. At 1e16 m/s the step of 1e-26 s
  // below moves it 0.1 nm, so it meets no wall either.
  ASSERT_EQ(placeMolecule(gas, 0, 0, {5e-9, 5e-9, 5e-9}, {1e16, 0, 0}), "");
  advanceLab(gas, 1e-26);
  std::vector<double> counts;
  speedHistogram(gas, 0, false, counts);
  ASSERT_EQ(counts.size(), static_cast<std::size_t>(gas.bins));
  // The count lands in the last bin and is not dropped, so the histogram still accounts for the
  // molecule.
  EXPECT_EQ(counts.back(), 1);
}

// A page's controls act on a running gas: the same bounds, checked first.
TEST(LabScriptBounds, AnActionOnARunningGasIsCheckedAgainstTheBounds) {
  LabScript script;
  ASSERT_EQ(parseLabScript(std::string(kArgon) + "capacity 300\nrun 1 ns\n", script), "");
  LabGas gas;
  ASSERT_EQ(setUpLab(gas, script.setup), "");
  // The meaning of the value depends on the kind: kelvin for a wall or a rescale, a rate for a
  // pump, a speed for a piston. The separate temperature matters to the pump row; left at 0 in a
  // wall row it causes no refusal.
  const auto action = [](ActionKind kind, double value, double temperature = 0) {
    LabAction a;
    a.kind = kind;
    a.thermal = true;
    a.value = value;
    a.temperature = temperature;
    return a;
  };
  struct Case {
    LabAction action;
    double frame;
    const char* fault;  // "" for taken
  };
  // The frame is part of the verdict. Walls at 1e8 K are taken with a frame of 10 ps and refused
  // with one of 10 ns, a thousand times longer. The piston row uses a negative speed, so the
  // estimate must go by its size and not its sign.
  const Case cases[] = {
      {action(ActionKind::WallTemperature, 500), 10e-12, ""},
      {action(ActionKind::WallTemperature, 1e300), 10e-12,
       "temperature: 1e+300 K is outside the lab's range"},
      {action(ActionKind::Rescale, 1e-300), 10e-12, "temperature: 1e-300 K is outside"},
      {action(ActionKind::Pump, 1e12, 1e12), 10e-12, "temperature: 1e+12 K is outside"},
      {action(ActionKind::WallTemperature, 1e8), 10e-12, ""},
      {action(ActionKind::WallTemperature, 1e8), 1e-8, "a frame of 1e-08 s would take about"},
      {action(ActionKind::Piston, -1e300), 10e-12, "a frame of 1e-11 s would take about"},
  };
  for (const Case& c : cases) {
    // Rows are only judged, with no action applied between them, so each meets the same gas and
    // their order does not matter.
    const std::string fault = actionBoundFault(gas, c.action, c.frame);
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, "") << c.action.value;
    } else {
      EXPECT_EQ(fault.rfind(c.fault, 0), 0u) << fault;
    }
  }
}

TEST(LabScriptBounds, EventEstimateFollowsCollisionsWallsAndCrossings) {
  // 200 argon molecules in a 10 nm cube at 300 K: the engine counts 14.1
  // million events in 100 ns (0.43 million collisions, 1.26 million wall hits,
  // the rest crossings); the estimate must stay within a small factor.
  LabScript s;
  ASSERT_EQ(parseLabScript(std::string(kArgon) + "run 100 ns\n", s), "");
  // The volume of 1e-24 m^3 is that of the 10 nm cube. The rate is per second, so multiplying by
  // 100e-9 s gives events to set against the measured 14.1 million; a factor of three allows 4.7
  // to 42.3 million.
  const double events = labEventRate(s.setup, 200, 300, 1e-24) * 100e-9;
  EXPECT_GT(events, 14.1e6 / 3);
  EXPECT_LT(events, 14.1e6 * 3);
  // Twice as hot: the speeds, and so the events, up by the square root of two.
  EXPECT_NEAR(labEventRate(s.setup, 200, 600, 1e-24) / labEventRate(s.setup, 200, 300, 1e-24),
              std::sqrt(2.0), 1e-12);
}

TEST(LabScriptBounds, EveryShippedExperimentIsWithinTheBounds) {
  int read = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(QUENDRA_TEST_DATA "/../docs/experiments")) {
    if (entry.path().extension() != ".txt") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    LabScript s;
    EXPECT_EQ(parseLabScript(text.str(), s), "") << entry.path();
    ++read;
  }
  // Without this count, a folder holding no scripts would pass with nothing read. It is a lower
  // bound, so experiments can be added without touching the test.
  EXPECT_GE(read, 6);
}

TEST(LabScriptWords, NearMissesNameTheWordMeant) {
  struct Case {
    std::string script;
    const char* fault;
  };
  const std::string a = std::string(kArgon) + "run 1 ns\n";
  // The first rows add a fourth line to a script that is already complete. For "heat wall to 300
  // K" the advice repeats the user's own temperature in both corrected forms. A face needs its
  // sign, so "x" alone is refused where "x-" would do.
  const Case cases[] = {
      {a + "at 1 ps heat wall to 300 K\n",
       "line 4: \"to\" is not a face. Heat every wall with \"heat walls to 300 K\" or one with "
       "\"heat wall x- to 300 K\""},
      {a + "at 1 ps insulate wall\n",
       "line 4: expected a face after \"wall\". Insulate every wall with \"insulate walls\""},
      {a + "at 1 ps cool wal to 300 K\n", "where \"wal\" stands; did you mean wall?"},
      {a + "at 1 ps heat wall x to 300 K\n", "\"x\" is not a face"},
      {a + "at 1 ps heet walls to 300 K\n", "unknown action \"heet\"; did you mean heat?"},
      {a + "at 1 ps piston inn at 5 m/s\n", "where \"inn\" stands; did you mean in?"},
      {a + "at 1 ps set temprature 300 K\n",
       "expected \"temperature\" where \"temprature\" stands; did you mean temperature?"},
      {a + "at 1 ps resize to 3 nm^3s\n",
       "unknown unit \"nm^3s\" (volume: a volume (nm^3, um^3, m^3)); did you mean nm^3?"},
      {std::string(kArgon) + "tempreture 300 K\n",
       "line 3: unknown line \"tempreture\"; did you mean temperature?"},
      {"box wals 10 nm\n",
       "line 1: \"wals\" is not a box (walls or periodic); did you mean walls?"},
      {std::string(kArgon) + "start maxwel\n", "did you mean maxwell?"},
  };
  for (const Case& c : cases) {
    const std::string fault = faultOf(c.script);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.script << "gave: " << fault;
  }
}

TEST(LabScriptWords, EchoedWordsAreEscapedAndCut) {
  // Strings with a zero byte inside are built with an explicit length, since the plain constructor
  // would stop at that byte. The literal is split after "\0" because a 4 directly behind it would
  // be read as part of the same octal escape.
  const std::string cases[] = {
      "box \x1b[2Jwalls 10 nm\n",
      std::string("box wa\0lls 10 nm\n", 17),
      "box walls 10 nm\nspecies argon 20\nrun 1 ns\nat 1 ps heat wall \x1b]0;title\x07 to 3 K\n",
      "box walls 10 nm\nspecies \xff\xfe 20\n",
      "box walls 10 " + std::string(999000, 'm') + "\n",
      "bo\x9b"
      "x walls 10 nm\n",
      // A law panel's words are echoed whole when none is known by them.
      std::string("plot walls 2 nhole\0" "4 nm\nbox walls 10 nm\n", 28),
      "plot " + std::string(3000, 'x') + " " + std::string(3000, '\x01') + "\n",
  };
  for (const std::string& script : cases) {
    const std::string fault = faultOf(script);
    // An empty message would pass the loop over its characters without checking anything.
    ASSERT_FALSE(fault.empty());
    // One script holds a word of 999000 letters, so a message this short shows that the echo is
    // cut.
    EXPECT_LT(fault.size(), 1000u);
    for (char c : fault) {
      const auto u = static_cast<unsigned char>(c);
      // Printable ASCII alone is allowed, from the space to the tilde. This also rules out a line
      // break, so a message stays on one line.
      EXPECT_TRUE(u >= 0x20 && u < 0x7F) << fault;
    }
  }
}

// A page that writes the script from its form shows the fault by the field.
TEST(LabScriptWords, ARefusalNamesItsLineTheFirstWordThereAndTheReasonAlone) {
  struct Case {
    std::string script;
    int line;
    const char* word;
    const char* reason;
  };
  // Comment lines count towards the line number, while leading spaces and a trailing comment are
  // left out of the word and the reason. A missing run line has no line of its own, so the fault
  // is put on the last line of the script.
  const Case cases[] = {
      {"# own gas\nbox walls 10 nm\nspecies argon 2000000\nrun 1 ns\n", 3, "species",
       "\"2000000\" is not a whole number from 0 to 1000000 (molecules)"},
      {"box walls 10 nm\nspecies argon 20\n  temperature -300 C # cold\nrun 1 ns\n", 3,
       "temperature", "\"-300 C\" is below absolute zero (temperature)"},
      {"box walls 10 nm\nspecies argon 20\nrun 1 ns\nat 1 ps heat walls to 0 K\n", 4, "at",
       "\"0 K\" is absolute zero (wall temperature); temperatures must lie above it"},
      {"box walls 10 nm\nspecies argon 20\n", 2, "species", "no \"run\" line"},
  };
  for (const Case& c : cases) {
    LabScript s;
    // The returned message is the line number followed by the reason, so a caller can show either
    // the whole or the reason alone beside a field.
    EXPECT_EQ(parseLabScript(c.script, s), "line " + std::to_string(c.line) + ": " + c.reason);
    EXPECT_EQ(s.faultLine, c.line);
    EXPECT_EQ(s.faultWord, c.word);
    EXPECT_EQ(s.faultReason, c.reason);
  }
  LabScript s;
  ASSERT_EQ(parseLabScript(std::string(kArgon) + "run 1 ns\n", s), "");
  // Lines count from 1, so 0 stands for no fault.
  EXPECT_EQ(s.faultLine, 0);
  EXPECT_EQ(s.faultReason, "");
}

TEST(LabScriptPump, APumpNeedsRoom) {
  const std::string a = std::string(kArgon) + "run 1 ns\n";
  // With no capacity line, the box holds just the molecules it starts with. The pump's 1e12 per
  // second over the 1 ns run comes to 1000, which with the 200 at the start makes the 1200
  // suggested.
  EXPECT_EQ(faultOf(a + "at 1 ps pump 1e12 /s of species 1 at 300 K\n"),
            "line 4: the pump has no room: the box holds only the 200 molecules at the start; give "
            "a \"capacity\" "
            "line with room for what it adds (capacity 1200)");
  EXPECT_EQ(faultOf(std::string(kArgon) +
                    "capacity 200\nrun 1 ns\nat 1 ps pump 1e12 /s of species 1 at 300 K\n")
                .rfind("line 5: the pump has no room", 0),
            0u);
  // Room above the start, or a hole that empties slots, and a pump turned off.
  EXPECT_EQ(faultOf(std::string(kArgon) +
                    "capacity 201\nrun 1 ns\nat 1 ps pump 1e12 /s of species 1 at 300 K\n"),
            "");
  // The capacity is still 200 here, but the hole opens before the pump starts, and molecules that
  // leave make room.
  EXPECT_EQ(faultOf(a + "at 1 ps open hole 1 nm^2\nat 2 ps pump 1e12 /s of species 1 at 300 K\n"),
            "");
  // Turning a pump off adds nothing, so it needs no room even in a full box.
  EXPECT_EQ(faultOf(a + "at 1 ps pump off\n"), "");
}

}  // namespace
}  // namespace quendra::lab
