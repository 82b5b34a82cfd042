/*
 * Checks how quantities typed with units become the SI numbers the engines use, and how results
 * are turned back into everyday units. The readers and volume formulas are first called directly,
 * then reached through parseFrontEndOptions, so that parsing, conversion and the choice of engine
 * are tested together. Expected volumes follow from the ideal gas law, V = N k T / p.
 */
#include "request/physical_units.h"

#include <gtest/gtest.h>

#include <string>

#include "request/frontend_options.h"
#include "model/constants.h"

namespace quendra {
namespace {

TEST(PhysicalUnits, PressuresAndDensitiesAreReadWithTheirUnits) {
  struct Case {
    const char* text;
    double pascals;  // 0: refused
  };
  // Units are read in any case, with or without a space before them, but a bare number is refused,
  // as is anything after the unit. 1e308kPa is a valid double until the factor of 1000 makes it
  // overflow, so the converted value has to be checked too.
  const Case pressures[] = {
      {"1atm", 101325},     {"1 atm", 101325},   {"2ATM", 202650},   {"1.5bar", 1.5e5},
      {"101325Pa", 101325}, {"101.3kPa", 101300}, {"1e3 pa", 1000},
      {"5", 0},             {"1psi", 0},         {"-1atm", 0},       {"0bar", 0},
      {"nan atm", 0},       {"inf Pa", 0},       {"atm", 0},         {"1e308kPa", 0},
      {"1 atm x", 0},       {"", 0},
  };
  for (const Case& c : pressures) {
    const std::optional<double> read = readPressure(c.text);
    if (c.pascals == 0) {
      EXPECT_FALSE(read) << c.text;
    } else {
      ASSERT_TRUE(read) << c.text;
      EXPECT_DOUBLE_EQ(*read, c.pascals) << c.text;
    }
  }
  EXPECT_DOUBLE_EQ(*readDensity("1mol/L"), 1);
  EXPECT_DOUBLE_EQ(*readDensity("0.5 mol/l"), 0.5);
  for (const char* bad : {"1", "1mol", "1 g/L", "-1mol/L", "0mol/L"}) {
    EXPECT_FALSE(readDensity(bad)) << bad;
  }
}

TEST(PhysicalUnits, PressureAndDensitySetTheVolumeOfTheIdealGas) {
  // One molecule at 300 K and 1 atm has kT/p = 40.88 nm^3 to itself.
  EXPECT_NEAR(volumeForPressure(1, 300, 101325) / kCubicMetresPerCubicNanometre, 40.88, 0.01);
  // 1 mol/L: 0.6022 molecules per nm^3.
  EXPECT_NEAR(volumeForDensity(100, 1) / kCubicMetresPerCubicNanometre, 166.06, 0.01);

  struct Case {
    std::vector<std::string> arguments;
    double volumeNm3;
  };
  // 100 molecules at 100 atm have the volume of one molecule at 1 atm, 40.88 nm^3. Doubling
  // temperature and pressure together leaves it unchanged, which shows that the given temperature
  // is used and not the default of 300 K.
  const Case cases[] = {
      {{"--molecules", "100", "--pressure", "100atm"}, 40.88},
      {{"--molecules", "100", "--temperature", "600", "--pressure", "200atm"}, 40.88},
      {{"--molecules", "100", "--density", "1mol/L"}, 166.06},
  };
  for (const Case& c : cases) {
    const OptionsOutcome outcome = parseFrontEndOptions(c.arguments);
    ASSERT_TRUE(outcome.run) << outcome.text;
    EXPECT_NEAR(outcome.request.settings.volumeNm3, c.volumeNm3, 0.01) << c.arguments.back();
  }
  // The fast engine reads them the same way.
  const OptionsOutcome fast =
      parseFrontEndOptions(std::vector<std::string>{"--molecules", "1000", "--pressure", "1bar"});
  ASSERT_TRUE(fast.run) << fast.text;
  // The fast engine's volume is in cubic metres, not cubic nanometres: about 4.14e-23 here. The
  // tolerance of 1e-30 is a thousandth of a cubic nanometre.
  EXPECT_NEAR(fast.request.fastGas.volume, 1000 * kBoltzmann * 300 / 1e5, 1e-30);
}

TEST(PhysicalUnits, TemperaturesInKelvinOrCelsiusReachBothEngines) {
  struct Case {
    const char* text;
    double kelvin;  // 0: refused
  };
  // Celsius adds 273.15, so 27C is 300.15 K and -273.15C is exactly 0 K, which is refused because
  // the limit itself does not count. Malformed texts and temperatures that are too low get the
  // same message.
  const Case cases[] = {
      {"300", 300},      {"300K", 300},    {"300 K", 300},      {"27C", 300.15}, {"27 C", 300.15},
      {"27c", 300.15},   {"-20C", 253.15}, {"1e3 k", 1000},     {"0K", 0},       {"-273.15C", 0},
      {"-300C", 0},      {"-5", 0},        {"300F", 0},         {"C", 0},        {"nan K", 0},
      {"1e400", 0},      {"", 0},          {"27 C x", 0},
  };
  for (const Case& c : cases) {
    // No --engine is given: the count alone picks the engine, and each engine keeps its
    // temperature in a different part of the request.
    for (const char* molecules : {"200", "2000"}) {  // the exact engine, then the fast one
      const OptionsOutcome outcome =
          parseFrontEndOptions(std::vector<std::string>{"--molecules", molecules, "--temperature", c.text});
      if (c.kelvin == 0) {
        EXPECT_FALSE(outcome.run) << c.text;
        EXPECT_NE(outcome.text.find("--temperature accepts a temperature above absolute zero (0 K, -273.15C)"),
                  std::string::npos)
            << outcome.text;
        continue;
      }
      ASSERT_TRUE(outcome.run) << c.text << ": " << outcome.text;
      const double kelvin = std::string(molecules) == "200" ? outcome.request.settings.temperature
                                                           : outcome.request.fastGas.temperature;
      EXPECT_NEAR(kelvin, c.kelvin, 1e-9) << c.text;
    }
  }
}

TEST(PhysicalUnits, RefusalsNameTheOptionTheUnitsAndTheLimit) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  // The pressure limit agrees with the largest packing fraction, 0.3: a molecule 0.34 nm across
  // fills 0.02058 nm^3 and so needs at least 0.0686 nm^3, where kT/V at 300 K is 6.038e7 Pa, or
  // 603.8 bar.
  const Case cases[] = {
      {{"--pressure", "5"}, "--pressure accepts a pressure above 0 with its unit: atm, bar, Pa or kPa"},
      {{"--pressure", "1000atm"}, "--pressure accepts at most 595.9 atm (603.8 bar)"},
      {{"--density", "50mol/L"}, "--density accepts at most"},
      {{"--density", "2"}, "in mol/L"},
      {{"--pressure", "1atm", "--volume", "30"}, "give one of them"},
      {{"--density", "1mol/L", "--packing-fraction", "0.1"}, "give one of them"},
      {{"--units", "metric"}, "--units accepts si or everyday; got 'metric'"},
  };
  for (const Case& c : cases) {
    const OptionsOutcome outcome = parseFrontEndOptions(c.arguments);
    EXPECT_EQ(outcome.exitStatus, 2) << c.arguments[0];
    EXPECT_NE(outcome.text.find(c.says), std::string::npos) << outcome.text;
  }
}

TEST(PhysicalUnits, EverydayLinesShowBarCelsiusPicosecondsAndNanometres) {
  // All inputs are SI. The volume comes to 4.088e-26 m^3, or 40.88 nm^3. The density is not an
  // input but follows from it: 100 / 40.88 = 2.446 molecules per nm^3, divided by 0.6022 gives
  // 4.062 mol/L.
  EverydayFigures f;
  f.molecules = 100;
  f.temperature = 300;
  f.idealPressure = 1.013e7;
  f.hardSpherePressure = 1.25e7;
  f.measuredPressure = 1.2e7;
  f.simulatedTime = 3.5e-11;
  f.diameter = 3.4e-10;
  f.volume = 4.088e-26 * 100 * 0.01;
  const std::string text = everydayUnitsLines(f);
  for (const char* shown : {"120 bar measured", "101.3 bar kinetic theory", "125 bar hard spheres",
                            "26.85 degrees C", "35 ps", "40.88 nm^3", "0.34 nm", "4.062 mol/L"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  }
}

}  // namespace
}  // namespace quendra
