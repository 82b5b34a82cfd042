#include "fastengine/configuration_file.h"

#include <gtest/gtest.h>

#include <string>

#include "fastengine/fast_gas.h"
#include "fastengine/gas_state.h"

namespace quendra::fast {
namespace {

MoleculeUnits argon() {
  return {3.4e-10, 6.633626949e-26, 300, "Ar"};
}

// A run's last configuration, and its gas made again from that text.
struct RoundTrip {
  std::string saved;
  std::string fault;
  Configuration read;
  std::string savedAgain;
};

RoundTrip roundTrip(std::int64_t molecules, double packing, Boundary boundary) {
  FastGasConfig config = defaultFastGasConfig();
  config.molecules = molecules;
  config.packingFraction = packing;
  config.boundary = boundary;
  config.runCollisionsPerMolecule = 4;
  config.equilibrationCollisionsPerMolecule = 2;
  config.keepConfiguration = true;
  RoundTrip trip;
  const FastGasResult result = runFastGas(config);
  EXPECT_TRUE(result.ok) << result.message;
  trip.saved = result.configuration;
  trip.fault = readConfiguration(trip.saved, argon(), trip.read);
  if (!trip.fault.empty()) return trip;
  GasLayout layout;
  layout.molecules = static_cast<std::int32_t>(trip.read.molecules());
  layout.edge = trip.read.edge;
  layout.periodic = trip.read.periodic;
  GasState gas;
  EXPECT_EQ(prepareGas(layout, gas), "");
  placeConfiguration(gas, trip.read);
  startEvents(gas);
  trip.savedAgain = configurationText(gas, trip.read.units);
  return trip;
}

// Saving, loading and saving again gives the same bytes: the numbers read
// back are the engine's very own, walls and periodic, on the cell scan and
// on the neighbour lists (0.45).
TEST(Configuration, SavedLoadedAndSavedAgainIsTheSameText) {
  struct Case {
    std::int64_t molecules;
    double packing;
    Boundary boundary;
  };
  for (const Case c : {Case{500, 0.1, Boundary::Periodic}, Case{864, 0.45, Boundary::Periodic},
                       Case{600, 0.3, Boundary::Reflecting}}) {
    const RoundTrip trip = roundTrip(c.molecules, c.packing, c.boundary);
    ASSERT_EQ(trip.fault, "") << c.molecules;
    EXPECT_EQ(trip.read.molecules(), c.molecules);
    EXPECT_EQ(trip.read.periodic, c.boundary == Boundary::Periodic);
    EXPECT_EQ(trip.savedAgain, trip.saved) << c.molecules;
    EXPECT_EQ(trip.saved.substr(0, trip.saved.find('\n')), std::to_string(c.molecules));
    EXPECT_NE(trip.saved.find(c.boundary == Boundary::Periodic ? "pbc=\"T T T\"" : "pbc=\"F F F\""),
              std::string::npos);
  }
}

// A run started from a configuration is that gas: its molecules, cube and
// boundary, run on without overlap or loss of energy.
TEST(Configuration, ARunStartsFromItsConfiguration) {
  const RoundTrip trip = roundTrip(864, 0.4, Boundary::Periodic);
  ASSERT_EQ(trip.fault, "");
  FastGasConfig config = defaultFastGasConfig();
  takeConfiguration(config, trip.read);
  config.runCollisionsPerMolecule = 10;
  config.equilibrationCollisionsPerMolecule = 0;
  ASSERT_EQ(validateFastGasConfig(config), "");
  const FastGasResult result = runFastGas(config);
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_NEAR(result.theory.packingFraction, 0.4, 1e-12);
  EXPECT_GE(result.closestApproach, 1 - 1e-9);
  EXPECT_LT(std::abs(result.energyDrift), 1e-12);
  EXPECT_NEAR(result.compressibility.value, result.theory.kolafaZ,
              5 * result.compressibility.error + 0.02);
}

std::string header(const std::string& settings) {
  return "Lattice=\"10 0 0 0 10 0 0 0 10\" Properties=species:S:1:pos:R:3:velo:R:3 " + settings;
}

// Every field of a hostile or broken file is named with its line; nothing
// raw reaches the message.
TEST(Configuration, ABrokenFileIsRefusedWithItsLine) {
  const std::string walls = header("pbc=\"F F F\"") + "\n";
  const std::string a = "Ar 1 1 1 0.001 0 0\n";
  const std::string b = "Ar 5 5 5 0 0.001 0\n";
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {"", "empty"},
      {"abc\n", "line 1: the number of molecules"},
      {"1\n" + walls + a, "line 1"},
      {"99999999999999\n" + walls, "line 1"},
      {"2\n", "line 2: the settings line is missing"},
      {"2\nLattice=\"10 0 0 0 11 0 0 0 10\" Properties=species:S:1:pos:R:3:velo:R:3 pbc=\"F F "
       "F\"\n" +
           a + b,
       "line 2: Lattice must be a cube"},
      {"2\nLattice=\"10 0 0 0 10 0 0 0 10\" Properties=species:S:1:pos:R:3 pbc=\"F F F\"\n" + a + b,
       "line 2: Properties must be"},
      {"2\n" + header("") + "\n" + a + b, "line 2: no pbc"},
      {"2\n" + header("pbc=\"T F T\"") + "\n" + a + b, "line 2: pbc must be"},
      {"2\n" + header("pbc=\"F F F\" diameter_angstrom=-3") + "\n" + a + b,
       "diameter_angstrom must be a positive number"},
      {"3\n" + walls + a + b, "ends after 2 of its 3 molecules"},
      {"1000000\n" + walls + a + b, "holds at most 3 lines"},  // nothing sized from the count
      {"2\n" + walls + a, "ends after 1 of its 2 molecules"},
      {"2\n" + walls + a + "Ar 5 5 nan 0 0 0\n", "line 4: \"nan\" is not a finite number"},
      {"2\n" + walls + a + "Ar 5 5 5 0 0\n", "line 4: a symbol and six numbers"},
      {"2\n" + walls + a + b + "Ar 7 7 7 0 0 0\n", "line 5: more lines than the 2"},
      {"2\n" + walls + a + "Ar 1.5 1 1 0 0 0\n", "lines 3 and 4 overlap"},
      {"2\n" + walls + a + "Ar 5 5 11 0 0 0\n", "line 4: the centre lies outside the cube"},
      {"2\n" + walls + a + "Ar 5 5 \x1b[31m 0 0 0\n", "\\e[31m"},
  };
  std::string words;  // a line of thousands of short words
  for (int k = 0; k < 3000; ++k) words += "\x01 ";
  const Case long_line{words + "\n", "line 1"};
  for (const Case& c : cases) {
    Configuration read;
    const std::string fault = readConfiguration(c.text, argon(), read);
    EXPECT_NE(fault.find(c.says), std::string::npos) << c.says << " | " << fault;
    EXPECT_EQ(fault.find('\x1b'), std::string::npos) << fault;
  }
  Configuration read;
  const std::string fault = readConfiguration(long_line.text, argon(), read);
  EXPECT_EQ(fault.rfind(long_line.says, 0), 0u) << fault;
  EXPECT_LT(fault.size(), 500u) << "a message shows a line's worth of the file";
}

// What a file from elsewhere leaves out comes from the run's settings; a
// periodic centre beyond the cube is wrapped into it.
TEST(Configuration, WhatTheFileLeavesOutComesFromTheSettings) {
  const std::string text =
      "2\n" + header("pbc=\"T T T\" Time=5.0") + "\nNe 1 1 1 0.001 0 0\nNe 5 5 13.4 0 0.001 0\n";
  Configuration read;
  ASSERT_EQ(readConfiguration(text, argon(), read), "");
  EXPECT_EQ(read.units.symbol, "Ne");
  EXPECT_EQ(read.units.temperature, 300);
  EXPECT_NEAR(read.units.diameter, 3.4e-10, 1e-24);
  EXPECT_NEAR(read.edge, 10 / 3.4, 1e-12);
  EXPECT_NEAR(read.positions[5], 3.4 / 3.4, 1e-12);  // 13.4 angstroms wrapped to 3.4
}

}  // namespace
}  // namespace quendra::fast
