// The front end on the fast engine: options to the engine's configuration,
// the options it refuses, a whole headless run with its summary, the table
// and the progress line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "request/fast_run_options.h"
#include "request/fast_run_summary.h"
#include "request/fast_run_table.h"
#include "request/frontend_options.h"
#include "frontend/frontend_run.h"
#include "frontend/frontend_test_support.h"
#include "request/progress_line.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"
#include "model/theory.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

// The argument is taken by value so that a test can pass a braced list directly. A refusal comes
// back in the outcome (run false, with text and exitStatus set), so the tests check run before
// they read the request.
OptionsOutcome parse(std::vector<std::string> arguments) {
  return parseFrontEndOptions(arguments);
}

// Molar masses are divided by this after grams become kilograms: argon gives 39.948e-3 /
// 6.022045e23 = 6.63363e-26 kg. The digits must be the simulator's own, since the masses below are
// compared to about 14 figures.
constexpr double kAvogadro = 6.022045e23;  // the simulator's, per mole

// Tests both sides of the limit, 666 and 667, then shows that a named engine wins over the count
// in either direction, and that naming the fast engine needs no count at all.
TEST(FastRunOptions, TheEngineIsExactUpTo666MoleculesUnlessAsked) {
  const std::pair<std::vector<std::string>, Engine> cases[] = {
      {{"--molecules", "666"}, Engine::Exact},
      {{"--molecules", "667"}, Engine::Fast},
      {{"--molecules", "666", "--engine", "exact"}, Engine::Exact},
      {{"--molecules", "10", "--engine", "fast"}, Engine::Fast},
      {{"--engine", "fast"}, Engine::Fast},
  };
  for (const auto& [arguments, engine] : cases) {
    // The trace reads the first two words, so a case added here needs at least two arguments.
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const OptionsOutcome outcome = parse(arguments);
    ASSERT_TRUE(outcome.run) << outcome.text;
    EXPECT_EQ(outcome.request.engine, engine);
    // Exact runs have their words; fast ones have none to pass on.
    EXPECT_EQ(outcome.request.words.empty(), engine == Engine::Fast);
  }
}

// Options come in nanometres, grams per mole and cubic nanometres, while the configuration is in
// metres, kilograms and cubic metres. Each case spells out the converted values and compares them
// field by field.
TEST(FastRunOptions, UnitsAndChoicesBecomeTheEnginesConfiguration) {
  struct Case {
    std::vector<std::string> arguments;
    fast::FastGasConfig expected;
  };
  // Starting from the engine's own defaults leaves the fields no option sets, such as blocks, at
  // the values the parser should also have left alone. The lines below overwrite what the front
  // end decides for itself.
  fast::FastGasConfig defaults = fast::defaultFastGasConfig();
  defaults.molecules = 1000;
  defaults.temperature = 300;
  defaults.diameter = 0.34e-9;
  defaults.moleculeMass = 39.948e-3 / kAvogadro;
  defaults.volume = 0;
  defaults.packingFraction = kDefaultPackingFraction;
  defaults.boundary = fast::Boundary::Reflecting;
  defaults.start = fast::StartArrangement::Random;
  defaults.seed = 1;
  defaults.runCollisionsPerMolecule = kDefaultRunLength;
  defaults.equilibrationCollisionsPerMolecule = kDefaultEquilibration;

  // Here the box is given by its volume: 2000 cubic nanometres are 2000e-27 cubic metres, and the
  // packing fraction is then 0. In the defaults it is the other way round, so one of the two
  // fields is zero and the other sets the size.
  fast::FastGasConfig helium = defaults;
  helium.molecules = 500;
  helium.temperature = 77;
  helium.diameter = 0.26e-9;
  helium.moleculeMass = 4.0026e-3 / kAvogadro;
  helium.volume = 2000e-27;
  helium.packingFraction = 0;
  helium.boundary = fast::Boundary::Periodic;
  helium.start = fast::StartArrangement::Lattice;
  helium.seed = 65534;  // the 16 bits of -2
  helium.runCollisionsPerMolecule = 50;
  helium.equilibrationCollisionsPerMolecule = 0;

  // No engine is named in this case: 20000 molecules are beyond 666 and select the fast one. The
  // mass comes from 100 g/mol, 100e-3 / 6.022045e23 = 1.6606e-25 kg.
  fast::FastGasConfig custom = defaults;
  custom.molecules = 20000;
  custom.diameter = 0.5e-9;
  custom.moleculeMass = 100e-3 / kAvogadro;
  custom.packingFraction = 0.45;  // beyond the exact simulator's 0.3
  custom.start = fast::StartArrangement::Lattice;
  custom.runCollisionsPerMolecule = 2.5;
  // A dense gas against walls settles longer unless told: 2 (e L / d)^2,
  // here 2 (0.45 x 28.58)^2.
  custom.equilibrationCollisionsPerMolecule = 331;

  // The same dense gas with its equilibration given: the 5 must arrive unchanged, since the longer
  // settling replaces only a default and never a value the user chose.
  fast::FastGasConfig toldToSettle = custom;
  toldToSettle.equilibrationCollisionsPerMolecule = 5;

  const Case cases[] = {
      {{"--molecules", "1000"}, defaults},
      {{"--engine",        "fast",    "--molecules", "500",  "--gas",        "helium",
        "--temperature",   "77",      "--volume",    "2000", "--boundary",   "periodic",
        "--start",         "lattice", "--seed",      "-2",   "--run-length", "50",
        "--equilibration", "0"},
       helium},
      {{"--molecules", "20000", "--diameter", "0.5", "--molar-mass", "100", "--packing-fraction",
        "0.45", "--start", "lattice", "--run-length", "2.5"},
       custom},
      {{"--molecules", "20000", "--diameter", "0.5", "--molar-mass", "100", "--packing-fraction",
        "0.45", "--start", "lattice", "--run-length", "2.5", "--equilibration", "5"},
       toldToSettle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const OptionsOutcome outcome = parse(c.arguments);
    ASSERT_TRUE(outcome.run) << outcome.text;
    const fast::FastGasConfig& got = outcome.request.fastGas;
    const fast::FastGasConfig& want = c.expected;
    EXPECT_EQ(got.molecules, want.molecules);
    EXPECT_EQ(got.temperature, want.temperature);
    // Lengths and volumes have been through a power of ten, so they may differ in the last bits;
    // the mass also went through a division and gets a relative tolerance. Values passed on
    // untouched, such as the temperature and the packing fraction, must be equal.
    EXPECT_DOUBLE_EQ(got.diameter, want.diameter);
    EXPECT_NEAR(got.moleculeMass, want.moleculeMass, 1e-14 * want.moleculeMass);
    EXPECT_DOUBLE_EQ(got.volume, want.volume);
    EXPECT_EQ(got.packingFraction, want.packingFraction);
    EXPECT_EQ(got.boundary, want.boundary);
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.seed, want.seed);
    EXPECT_EQ(got.runCollisionsPerMolecule, want.runCollisionsPerMolecule);
    EXPECT_EQ(got.equilibrationCollisionsPerMolecule, want.equilibrationCollisionsPerMolecule);
    EXPECT_EQ(got.runTime, 0) << "runs are counted in collisions";
    // No option here sets the number of blocks, so it must still be the engine's default.
    EXPECT_EQ(got.blocks, fast::defaultFastGasConfig().blocks);
    // None of the cases gives seed 0, the one value that asks for the clock.
    EXPECT_FALSE(outcome.request.fastSeedFromClock);
  }
}

// The same options describe the very same molecules and box to both engines.
TEST(FastRunOptions, BothEnginesGetTheSameMoleculesFromTheSameOptions) {
  // All three counts are at most 666, so the options alone select the exact engine and the same
  // list with --engine fast added selects the other. The last gas is given by diameter and molar
  // mass instead of by name, so that both ways of describing a molecule are compared.
  const std::vector<std::string> gases[] = {
      {"--molecules", "600", "--gas", "xenon", "--temperature", "150.5", "--volume", "4321.5"},
      {"--molecules", "300", "--gas", "carbon-dioxide", "--volume", "900"},
      {"--molecules", "50", "--diameter", "0.3001", "--molar-mass", "28.0134", "--volume", "77"},
  };
  for (const auto& gas : gases) {
    SCOPED_TRACE(gas[3]);
    const OptionsOutcome exact = parse(gas);
    std::vector<std::string> fastOptions = gas;
    fastOptions.insert(fastOptions.end(), {"--engine", "fast"});
    const OptionsOutcome fastRun = parse(fastOptions);
    ASSERT_TRUE(exact.run && fastRun.run) << exact.text << fastRun.text;
    // The exact engine receives words, not a configuration. They are read back and converted here
    // with the simulator's own functions, so the comparison covers the trip through text as well
    // as the units.
    const ReadResult read = readRunParameters(exact.request.words);
    ASSERT_EQ(read.status, ReadStatus::Ok);
    PhysicalModel model;
    setConstants(model);
    convertUnits(read.parameters, model);
    const fast::FastGasConfig& c = fastRun.request.fastGas;
    // Equality is meant to the last bit. Doing the same conversion in another order of
    // multiplications and divisions could change the rounding and fail here, though the physics
    // would be the same.
    EXPECT_EQ(c.moleculeMass, model.moleculeMass);
    EXPECT_EQ(c.diameter, model.diameter);
    EXPECT_EQ(c.volume, model.volume);
    EXPECT_EQ(c.temperature, read.parameters.temperature);
    EXPECT_EQ(c.molecules, read.parameters.moleculeCount);
  }
}

// Parsing only records that the clock is wanted. Turning a reading into a seed is a separate
// function, so the arithmetic can be tested with fixed times.
TEST(FastRunOptions, ASeedOfZeroTakesTheClockAsTheExactSimulatorDoes) {
  const OptionsOutcome outcome = parse({"--molecules", "1000", "--seed", "0"});
  ASSERT_TRUE(outcome.run) << outcome.text;
  EXPECT_TRUE(outcome.request.fastSeedFromClock);
  // 400 minutes + 100 seconds + hundredths.
  EXPECT_EQ(fastSeedFromClock(ClockReading{10, 7, 30, 25}), 5825);
  // 400 x 59 + 100 x 59 + 99 = 23600 + 5900 + 99 = 29599, the largest seed a clock reading can
  // give. The hour takes no part: 23 adds nothing here, nor did 10 above.
  EXPECT_EQ(fastSeedFromClock(ClockReading{23, 59, 59, 99}), 29599);
  // On the full hour the sum is 0, and the function returns it as it is.
  EXPECT_EQ(fastSeedFromClock(ClockReading{0, 0, 0, 0}), 0);
}

// A refusal has a fixed form: run is false, the status is 2, and the text is a single line that
// starts with the program's name, names an option and holds a phrase that gives the limit, the
// reason or the alternative.
TEST(FastRunOptions, RefusedOptionsGetOneLineNamingThemAndStatusTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* option;
    const char* mentions;
  };
  // Most cases give 1000 molecules to select the fast engine without naming it. The lone
  // --run-length and --equilibration cases do the opposite: without a count the exact engine is
  // chosen, and it has no such options. The option named need not be the one with the large
  // number: a packing fraction of 0.35 is refused under --start, because it is the random
  // placement that cannot reach it. Two periodic molecules at 0.3 have a cube edge of (2 pi /
  // 1.8)^(1/3) = 1.52 diameters, so one could touch two images of the other at once.
  const Case cases[] = {
      {{"--molecules", "1000", "--engine", "exact"}, "--molecules", "--engine fast"},
      {{"--engine", "turbo"}, "--engine", "exact or fast"},
      {{"--molecules", "200000000"}, "--molecules", "100000000"},
      {{"--engine", "fast", "--molecules", "1"}, "--molecules", "between 2"},
      {{"--molecules", "1000", "--container", "sphere"}, "--container", "cube"},
      {{"--molecules", "1000", "--collisions", "off"}, "--collisions", "always collide"},
      {{"--molecules", "1000", "--velocities", "single"}, "--velocities", "gaussian"},
      {{"--molecules", "1000", "--velocities", "rms"}, "--velocities", "gaussian"},
      {{"--molecules", "1000", "--updates", "10"}, "--updates", "--run-length"},
      {{"--molecules", "1000", "--stop-after", "5"}, "--stop-after", "--run-length"},
      {{"--molecules", "1000", "--png", "a.png"}, "--png", "no screen"},
      {{"--molecules", "1000", "--gif", "a.gif"}, "--gif", "no screen"},
      {{"--molecules", "1000", "--csv", "r.csv"}, "--csv", "--summary"},
      {{"--engine", "fast", "--words", "1 2 3"}, "--words", "--engine"},
      {{"--molecules", "1000", "--run-length", "0"}, "--run-length", "above 0"},
      {{"--molecules", "1000", "--equilibration", "-1"}, "--equilibration", "0 or more"},
      {{"--molecules", "1000", "--temperature", "0"}, "--temperature", "kelvin"},
      {{"--run-length", "5"}, "--run-length", "fast engine"},
      {{"--equilibration", "5"}, "--equilibration", "fast engine"},
      // Too dense for any start, for the random start, for a lattice of that count.
      {{"--molecules", "1000", "--packing-fraction", "0.7", "--start", "lattice"},
       "--packing-fraction",
       "random close packing"},
      {{"--molecules", "1000", "--volume", "1"}, "--volume", "random close packing"},
      {{"--molecules", "1000", "--packing-fraction", "0.35"}, "--start", "random placement"},
      {{"--molecules", "4001", "--packing-fraction", "0.62", "--start", "lattice"},
       "--start",
       "no cubic lattice holds 4001"},
      {{"--engine", "fast", "--molecules", "2", "--boundary", "periodic", "--packing-fraction",
        "0.3"},
       "--packing-fraction",
       "nearest-image"},
  };
  for (const Case& c : cases) {
    std::string given;
    for (const std::string& argument : c.arguments) given += argument + " ";
    SCOPED_TRACE(given);
    const OptionsOutcome outcome = parse(c.arguments);
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.exitStatus, 2);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and not merely that the name occurs somewhere.
    EXPECT_EQ(outcome.text.rfind("quendra: ", 0), 0u) << outcome.text;
    EXPECT_NE(outcome.text.find(c.option), std::string::npos) << outcome.text;
    EXPECT_NE(outcome.text.find(c.mentions), std::string::npos) << outcome.text;
    EXPECT_EQ(outcome.text.find('\n'), std::string::npos) << "one line: " << outcome.text;
  }
}

// Options that ask for what the fast engine does in any case, or that concern only a display it
// does not have, must neither stop the run nor change the gas. This keeps command lines written
// for the exact engine usable.
TEST(FastRunOptions, WhatTheFastEngineDoesAnywayOrNeverShowsIsAccepted) {
  const std::vector<std::string> base = {"--molecules", "1000", "--packing-fraction", "0.2"};
  const OptionsOutcome plain = parse(base);
  ASSERT_TRUE(plain.run) << plain.text;
  // Each entry is a whole option with its value, if it takes one; --headless stands alone, which
  // is why whole lists are appended and not pairs.
  const std::vector<std::string> harmless[] = {
      {"--container", "cube"},      {"--collisions", "on"},     {"--velocities", "gaussian"},
      {"--molecules-as", "traces"}, {"--histogram", "average"}, {"--headless"},
  };
  for (const auto& extra : harmless) {
    SCOPED_TRACE(extra[0]);
    std::vector<std::string> arguments = base;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const OptionsOutcome outcome = parse(arguments);
    ASSERT_TRUE(outcome.run) << outcome.text;
    EXPECT_EQ(outcome.request.engine, Engine::Fast);
    EXPECT_EQ(outcome.request.fastGas.packingFraction, plain.request.fastGas.packingFraction);
    EXPECT_EQ(outcome.request.fastGas.boundary, plain.request.fastGas.boundary);
  }
  // A bad value is still a bad value, even for an option that changes nothing.
  const std::vector<std::string> bad = {"--molecules", "1000", "--molecules-as", "balls"};
  // Accepting an option that has no effect does not mean skipping its check: balls is not among
  // the values of --molecules-as, so the status is 2 as for other refusals.
  EXPECT_EQ(parse(bad).exitStatus, 2);

  // The help must tell the user about the fast engine's options and about which of the exact
  // engine's options it refuses and which it ignores.
  const OptionsOutcome help = parse({"--help"});
  for (const char* text : {"--engine", "--run-length", "--equilibration", "--summary", "0.64",
                           "refuses --container sphere", "ignores --molecules-as"}) {
    EXPECT_NE(help.text.find(text), std::string::npos) << text;
  }
}

using FastFrontEndRun = testing::FrontEndRunTest;

// One real run through the front end, checked in its three outputs: the table on standard output,
// the absence of progress text on standard error, and the summary file. The test then repeats the
// run to show that a given seed fixes the result.
TEST_F(FastFrontEndRun, HeadlessRunPrintsTheTableAndWritesItsSummaryRow) {
  const std::vector<std::string> arguments = {
      "--molecules",    "3000", "--packing-fraction", "0.2",  "--boundary", "periodic",
      "--run-length",   "20",   "--equilibration",    "5",    "--seed",     "3",
      "--molecules-as", "dots", "--summary",          "s.csv"};
  ASSERT_EQ(run(arguments), 0) << err_;
  EXPECT_EQ(out_.rfind("fast engine: 3000 molecules of argon", 0), 0u) << out_;
  for (const char* row : {"Z = PV/(NkT) from the virial", "collisions per second",
                          "face crossings per second", "standard"}) {
    EXPECT_NE(out_.find(row), std::string::npos) << row << "\n" << out_;
  }
  // A progress line rewrites itself with carriage returns. Standard error is captured here and is
  // no terminal, so none may appear in it.
  EXPECT_EQ(err_.find('\r'), std::string::npos) << "no progress line off a terminal";
  EXPECT_FALSE(fs::exists(kResultFileName)) << "the exact simulator's file is not written";

  const std::string text = fileText("s.csv");
  const std::vector<std::string> rows = lines(text);
  // One header and one row of figures, which is also the only shape parseFastSummary accepts.
  ASSERT_EQ(rows.size(), 2u) << text;
  EXPECT_EQ(rows[0], fastSummaryHeader());
  std::string reason;
  const auto summary = parseFastSummary(text, reason);
  ASSERT_TRUE(summary) << reason;
  for (const char* column :
       {"molecules", "packing_fraction", "collisions", "seconds", "collisions_per_second", "Z",
        "Z_error", "collision_rate", "collision_rate_error", "enskog_rate", "diameter_m",
        "molecule_mass_kg", "volume_m3", "wall_hits"}) {
    EXPECT_EQ(summary->count(column), 1u) << column;
  }
  // Every figure is there but the density profile's, which the run did not record.
  for (const auto& [name, value] : *summary) {
    // Commas are put around both the list and the name so that only a whole column name matches.
    // Without them a short name such as Z would also be found inside a longer one.
    const bool fromProfile =
        (',' + std::string(kProfileSummaryColumns) + ',').find(',' + name + ',') !=
        std::string::npos;
    // The equality works both ways: a column outside the profile must be finite, and a profile
    // column must not be. An unrecorded figure is thus written as a non-finite number, which the
    // parser lets through, and not as 0, which would look like a measurement.
    EXPECT_EQ(std::isfinite(value), !fromProfile) << name;
  }
  EXPECT_EQ(summary->at("molecules"), 3000);
  EXPECT_EQ(summary->at("seed"), 3);
  // The run length counts collisions per molecule: 3000 x 20 = 60000. The 5 per molecule of
  // equilibration, 15000 more, are not part of this figure.
  EXPECT_EQ(summary->at("collisions"), 60000);
  EXPECT_NEAR(summary->at("packing_fraction"), 0.2, 1e-12);
  EXPECT_GT(summary->at("collisions_per_second"), 0);
  // A short run, but a dense gas presses well above the ideal, near its curve.
  EXPECT_NEAR(summary->at("Z"), hardSphereZ(0.2), 0.05);
  // The error must be above zero, so that the blocks really did vary, and below the tolerance used
  // for Z itself.
  EXPECT_GT(summary->at("Z_error"), 0);
  EXPECT_LT(summary->at("Z_error"), 0.05);

  // The seed fixes the run: the same options give the same figures.
  ASSERT_EQ(run(arguments), 0) << err_;
  const auto again = parseFastSummary(fileText("s.csv"), reason);
  ASSERT_TRUE(again) << reason;
  // Only simulated quantities are compared, and they must be identical. The seconds taken and the
  // collisions per second depend on the machine's load and would differ between two equal runs.
  for (const char* column : {"Z", "collision_rate", "simulated_time", "wall_hits"}) {
    EXPECT_EQ(again->at(column), summary->at(column)) << column;
  }
}

// Two runs: the first is sent to the fast engine by its count and takes its seed from the clock,
// the second names the engine and gives that seed. The first must print the notice, the second
// must not, and their figures must agree.
TEST_F(FastFrontEndRun, MoreThan666MoleculesSayInOneLineThatTheFastEngineRunsThem) {
  ASSERT_EQ(run({"--molecules", "1000", "--run-length", "2", "--seed", "0", "--summary", "a.csv"}),
            0)
      << err_;
  // The notice is looked for as one line, and the words below are then sought in that line alone.
  // Searching all of standard error would also pass if they were spread over several messages.
  const std::vector<std::string> said = lines(err_);
  const auto notice = std::find_if(said.begin(), said.end(), [](const std::string& line) {
    return line.find("fast engine") != std::string::npos;
  });
  // This has to stop the test on failure, because the iterator is dereferenced just below.
  ASSERT_NE(notice, said.end()) << err_;
  for (const char* text :
       {"1000 molecules", "666", "headless", "--molecules-as", "--histogram", "--fullscreen"}) {
    EXPECT_NE(notice->find(text), std::string::npos) << text << ": " << *notice;
  }
  // Seed 0 says which seed the clock gave; that seed repeats the run.
  const std::string prefix = "seed 0 took seed ";
  const size_t at = out_.find(prefix);
  ASSERT_NE(at, std::string::npos) << out_;
  // stoi reads the digits after the prefix and stops at whatever follows them; turning the number
  // back into text gives a clean argument for the second run.
  const std::string seed = std::to_string(std::stoi(out_.substr(at + prefix.size())));
  EXPECT_NE(err_.find("--seed " + seed + " repeats this run"), std::string::npos) << err_;
  std::string reason;
  const auto first = parseFastSummary(fileText("a.csv"), reason);
  ASSERT_TRUE(first) << reason;
  ASSERT_EQ(run({"--engine", "fast", "--molecules", "1000", "--run-length", "2", "--seed", seed,
                 "--summary", "b.csv"}),
            0)
      << err_;
  // The notice explains a choice the program made by itself. With the engine named there was no
  // such choice, so nothing is said.
  EXPECT_EQ(err_.find("more than the simulator's"), std::string::npos)
      << "--engine fast needs no notice: " << err_;
  const auto second = parseFastSummary(fileText("b.csv"), reason);
  ASSERT_TRUE(second) << reason;
  for (const char* column : {"Z", "collision_rate", "simulated_time", "wall_hits"}) {
    EXPECT_EQ(second->at(column), first->at(column)) << column;
  }
}

// The status is 1 here and not 2: the options are well formed, and it is the file system that
// stands in the way. The empty standard output shows that the check comes before the simulation.
TEST_F(FastFrontEndRun, ASummaryThatCannotBeWrittenIsRefusedBeforeTheRun) {
  // Found out only at the end, a long run was lost to it.
  EXPECT_EQ(run({"--molecules", "1000", "--run-length", "2", "--summary", "no-such-dir/s.csv"}), 1);
  // The text sought ends in a colon and a space, so the message goes on after the path; the rest
  // is left open because the wording is not this test's concern.
  EXPECT_NE(err_.find("--summary: cannot write no-such-dir/s.csv: "), std::string::npos) << err_;
  EXPECT_EQ(out_, "") << "nothing was run";
  // Trying whether the file can be written must not create the directory that was missing.
  EXPECT_FALSE(fs::exists("no-such-dir"));
}

// The --summary given here is valid, yet its file must not appear: the refusal of --csv has to
// come before any output file is opened.
TEST_F(FastFrontEndRun, ARefusedOptionRunsNothing) {
  EXPECT_EQ(run({"--molecules", "1000", "--csv", "r.csv", "--summary", "s.csv"}), 2);
  EXPECT_EQ(lines(err_).size(), 1u) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_FALSE(fs::exists("s.csv"));
  EXPECT_FALSE(fs::exists("r.csv"));
}

// A result made by hand, with no simulation behind it, so that the table's arithmetic can be
// checked against round numbers. The two boundaries differ in the predictions and in the pressure
// on the faces; the other measured figures are shared.
fast::FastGasResult sampleResult(fast::Boundary boundary) {
  fast::FastGasResult r;
  r.ok = true;
  r.config.boundary = boundary;
  r.config.molecules = 100;
  r.blocks = 20;
  r.theory.packingFraction = 0.2;
  r.theory.idealPressure = 1e7;
  r.theory.idealCollisionRate = 2e14;
  r.theory.enskogCollisionRate = 2e14 * 1.5;
  r.theory.idealWallHitRate = 3e13;
  r.theory.meanSpeed = 400;
  // Hard spheres in this box: the bulk fluid in the periodic cube, fewer
  // collisions and a lower Z between walls.
  const bool periodic = boundary == fast::Boundary::Periodic;
  // Between walls the predicted Z is 2.3, which carries through to a pressure of 1e7 x 2.3 = 2.3e7
  // and to a wall hit rate of 3e13 x 2.3 = 6.9e13. In the periodic cube the hit rate stays at the
  // ideal 3e13.
  r.theory.predictedZ = periodic ? hardSphereZ(0.2) : 2.3;
  r.theory.predictedPressure = 1e7 * r.theory.predictedZ;
  r.theory.predictedCollisionRate = periodic ? 3e14 : 2.6e14;
  r.theory.predictedWallHitRate = periodic ? 3e13 : 3e13 * 2.3;
  r.compressibility = {2.5, 0.01};
  r.pressure = {2.5e7, 1e5};
  r.wallPressure = {1e7, 2e5};
  // In the periodic cube this differs from wallPressure, 2.6e7 against 1e7, so a table that read
  // the wrong field would show it. With walls the two are the same estimate.
  r.boundaryPressure = periodic ? fast::Estimate{2.6e7, 3e5} : r.wallPressure;
  r.collisionRate = {3.3e14, 1e12};
  r.wallHitRate = {3e13, 1e11};
  r.meanSpeed = {401, 0.5};
  return r;
}

// The rows are read by position: pressure on the faces, pressure from the virial, Z, collision
// rate, wall hits or face crossings, mean speed. The order is therefore part of what is tested,
// and a new row in between would shift these indices.
TEST(FastRunTable, RowsSetEachFigureAndItsErrorAgainstHardSphereTheory) {
  const double z = hardSphereZ(0.2);
  const std::vector<ResultRow> periodic = fastResultRows(sampleResult(fast::Boundary::Periodic));
  ASSERT_EQ(periodic.size(), 6u);
  // The faces carry the kinetic part alone: the row shows it with the virial.
  EXPECT_EQ(periodic[0].quantity, kFullFacePressure);
  EXPECT_DOUBLE_EQ(*periodic[0].hardSphere, 1e7 * z);
  EXPECT_EQ(*periodic[0].measured, 2.6e7);
  EXPECT_EQ(*periodic[0].measuredError, 3e5);
  EXPECT_NEAR(*periodic[0].differencePercent, (2.6e7 - 1e7 * z) / (1e7 * z) * 100, 1e-9);
  EXPECT_EQ(periodic[1].quantity, "pressure from the virial (Pa)");
  EXPECT_DOUBLE_EQ(*periodic[1].hardSphere, 1e7 * z);
  EXPECT_EQ(*periodic[1].measuredError, 1e5);
  EXPECT_DOUBLE_EQ(*periodic[2].hardSphere, z);
  EXPECT_NEAR(*periodic[2].differencePercent, (2.5 - z) / z * 100, 1e-9);
  EXPECT_DOUBLE_EQ(*periodic[3].hardSphere, 3e14);
  // The percentage is taken from the hard-sphere value, (3.3e14 - 3e14) / 3e14 = 10 per cent,
  // while the next figure divides the same difference by the measured standard error: 3e13 / 1e12
  // = 30 errors.
  EXPECT_NEAR(*periodic[3].differencePercent, 10, 1e-9);
  EXPECT_NEAR(*periodic[3].differenceErrors, (3.3e14 - 3e14) / 1e12, 1e-9);
  EXPECT_EQ(periodic[4].quantity, "face crossings per second");
  EXPECT_DOUBLE_EQ(*periodic[4].hardSphere, 3e13) << "the faces are crossed at the ideal rate";
  // The mean speed of 100 molecules at fixed energy, 3 (N - 1) components
  // with the momentum kept.
  const double meanSpeed = 400 * fixedEnergyMeanSpeedFactor(297);
  // The factor's argument is 3 x (100 - 1) = 297, so the expected speed depends on the number of
  // molecules set in sampleResult.
  EXPECT_DOUBLE_EQ(*periodic[5].hardSphere, meanSpeed);
  // With the energy fixed the speeds spread a little less about the same mean square, which puts
  // their mean slightly above the 400 of the unlimited gas.
  EXPECT_GT(meanSpeed, 400);
  EXPECT_EQ(*periodic[5].measuredError, 0.5);
  EXPECT_NEAR(*periodic[5].differenceErrors, (401 - meanSpeed) / 0.5, 1e-9);

  const std::vector<ResultRow> walls = fastResultRows(sampleResult(fast::Boundary::Reflecting));
  EXPECT_EQ(walls[0].quantity, "pressure from wall hits (Pa)");
  EXPECT_EQ(*walls[0].measured, 1e7);
  EXPECT_DOUBLE_EQ(*walls[0].hardSphere, 2.3e7);
  EXPECT_DOUBLE_EQ(*walls[1].hardSphere, 2.3e7);
  EXPECT_DOUBLE_EQ(*walls[2].hardSphere, 2.3);
  EXPECT_NEAR(*walls[2].differencePercent, (2.5 - 2.3) / 2.3 * 100, 1e-9);
  EXPECT_DOUBLE_EQ(*walls[3].hardSphere, 2.6e14) << "the walls cut the collision shell";
  EXPECT_EQ(walls[4].quantity, "wall hits per second");
  EXPECT_DOUBLE_EQ(*walls[4].hardSphere, 6.9e13) << "a dense gas hits the wall more often";
  // A legend line says which hard spheres the column means.
  EXPECT_NE(fastResultTable(sampleResult(fast::Boundary::Reflecting)).find("this walled box"),
            std::string::npos);
  EXPECT_NE(fastResultTable(sampleResult(fast::Boundary::Periodic)).find("the bulk fluid"),
            std::string::npos);

  // A row without an error keeps the layout, with a dash for the error and
  // for the difference in errors.
  const std::string table = fastResultTable(sampleResult(fast::Boundary::Periodic));
  // The virial pressure's error of 1e5, printed with three figures; the spaces on both sides show
  // that it stands in a column of its own.
  EXPECT_NE(table.find(" 1.00E+05 "), std::string::npos) << table;
  EXPECT_NE(table.find("standard error: from the spread of 20 blocks"), std::string::npos) << table;
  // The copy keeps the measured values and loses only the errors, so a difference in the printed
  // rows can come from nothing else.
  std::vector<ResultRow> plain = walls;
  for (ResultRow& row : plain) {
    row.measuredError.reset();
    row.differenceErrors.reset();
  }
  EXPECT_EQ(lines(resultRowsText(plain))[2].size(), lines(resultRowsText(walls))[2].size());
  const std::string row = lines(resultRowsText(plain))[2];
  EXPECT_NE(row.find(" 1.0000E+07          - "), std::string::npos) << row;
  // The last column is 11 characters wide: ten spaces and the dash.
  EXPECT_EQ(row.substr(row.size() - 11), "          -") << row;
}

// Both engines print one table: for a walled and a periodic gas their rows
// and legends say the same things in the same words.
TEST(FastRunTable, TheExactAndTheFastTableHaveTheSameRowsAndWords) {
  // A result file of the simulator: 200 argon molecules, collisions on; the
  // last switch is the boundary.
  const std::string lines234 =
      "   .200000E+03  .300000E+03  .340000E-09  .663363E-25  .823181E-25  .217427E-08\r\n"
      "   .100630E+08  .187318E+06  .398748E+03  .432802E+03  .497570E+14  .274990E+14\r\n"
      "   .120270E+08  .120100E+08  .318200E+04  .473800E+04  .963850E-10  .401810E+03\r\n";
  // Only the last number of the first line differs between the cases: 1 for walls, 2 for the
  // periodic cube. The other three lines of the file are shared.
  struct Case {
    fast::Boundary boundary;
    const char* line1;
  };
  const Case cases[] = {
      {fast::Boundary::Reflecting,
       "    200     2     1     1     2     1   200     3     1     1\r\n"},
      {fast::Boundary::Periodic,
       "    200     2     1     1     2     1   200     3     1     2\r\n"},
  };
  // Keeps just the explanatory lines, known by how they start. The remaining text holds figures of
  // two different gases and could not be equal.
  auto legend = [](const std::string& table) {
    std::vector<std::string> kept;
    for (const std::string& line : lines(table)) {
      for (const char* start : {"kinetic theory:", "hard spheres in this box:", "difference:"}) {
        if (line.starts_with(start)) kept.push_back(line);
      }
    }
    return kept;
  };
  for (const Case& c : cases) {
    std::string reason;
    const auto file = parseResultFile(std::string(c.line1) + lines234, reason);
    ASSERT_TRUE(file) << reason;
    const std::vector<ResultRow> exact = resultRows(*file);
    const std::vector<ResultRow> fastRows = fastResultRows(sampleResult(c.boundary));
    ASSERT_EQ(exact.size(), fastRows.size());
    // The names must agree, and so must the presence of a hard-sphere value, but not the value
    // itself: one gas has 200 molecules and the other 100.
    for (size_t k = 0; k < exact.size(); ++k) {
      EXPECT_EQ(exact[k].quantity, fastRows[k].quantity);
      EXPECT_EQ(exact[k].hardSphere.has_value(), fastRows[k].hardSphere.has_value())
          << exact[k].quantity;
    }
    const std::string exactTable = resultTable(*file);
    const std::string fastTable = fastResultTable(sampleResult(c.boundary));
    EXPECT_EQ(lines(exactTable)[0], lines(fastTable)[0]);
    EXPECT_EQ(lines(exactTable)[1], lines(fastTable)[1]);
    EXPECT_EQ(legend(exactTable), legend(fastTable));
    // Two empty legends would be equal as well, so the count makes sure that all three lines were
    // found.
    EXPECT_EQ(legend(exactTable).size(), 3u) << exactTable;
  }
}

// In each phase the hard-sphere column is that phase's branch for every row,
// the phase told by the bond order where there is one, else by Z; between
// freezing and melting two more rows set the gas against the other branch.
TEST(FastRunTable, EachPhaseIsSetAgainstItsOwnBranch) {
  struct Case {
    double eta;
    double z;
    std::optional<double> bondOrder;
    const char* phase;  // the phase line, or nothing below freezing
    bool crystal;       // the column's branch
    const char* other;  // the first of the other branch's rows, if any
  };
  // Pairs of cases share a packing fraction and differ in bond order and Z, so the density alone
  // cannot decide the phase: at 0.50 a bond order of 0.38 is above the 0.25 limit and means
  // crystal, 0.02 means fluid. The last case makes the two signs disagree, and the bond order
  // wins.
  const Case cases[] = {
      {0.45, 9.4, 0.02, nullptr, false, nullptr},
      {0.50, 9.6, 0.38, "phase: crystal, by its bond order Q6 0.380", true, "Z = PV/(NkT), fluid"},
      {0.50, 12.9, 0.02, "phase: fluid, by its bond order", false,
       "Z = PV/(NkT), crystal (Speedy)"},
      {0.60, 15.4, 0.53, "phase: crystal, by its bond order", true, nullptr},
      {0.60, 26.5, 0.03, "phase: fluid", false, "Z = PV/(NkT), crystal (Speedy)"},
      // Without a bond order the pressure tells; the two may disagree.
      {0.60, 15.4, std::nullopt, "phase: crystal, the measured Z 15.400", true, nullptr},
      {0.55, 13.0, 0.03, "phase: fluid, by its bond order Q6 0.030 (a crystal above 0.25, a fluid "
                         "near 0); the measured Z 13.000 lies nearer the crystal branch",
       false, "Z = PV/(NkT), crystal (Speedy)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.eta) + " " + std::to_string(c.z));
    // Only the packing fraction and Z are replaced. The predicted fluid values stay those of
    // sampleResult, so a fluid case checks that the column takes them from the result and does not
    // work them out again from the new density.
    fast::FastGasResult r = sampleResult(fast::Boundary::Periodic);
    r.theory.packingFraction = c.eta;
    r.compressibility = {c.z, 0.02};
    TableFigures f = fastTableFigures(r);
    f.bondOrder = c.bondOrder;
    const std::vector<ResultRow> rows = tableRows(f);
    const std::string table = tableText(f);
    // The crystal branch depends on the packing fraction alone, so the expected value can be
    // computed here for each case, whichever phase it is in.
    const double crystalZ = speedyCrystalZ(c.eta);
    const double branchZ = c.crystal ? crystalZ : r.theory.predictedZ;
    EXPECT_DOUBLE_EQ(*rows[2].hardSphere, branchZ);
    EXPECT_DOUBLE_EQ(*rows[1].hardSphere, 1e7 * branchZ);
    // The crystal's collision rate follows from its Z, as the ideal rate times (Z - 1) / (4 eta).
    // A Z of 13 at a packing fraction of 0.5 would give 12 / 2 = 6 times the ideal 2e14, or
    // 1.2e15.
    if (c.crystal) {
      // The collision rate from Z by the virial theorem; nothing for the faces.
      EXPECT_NEAR(*rows[3].hardSphere, 2e14 * (crystalZ - 1) / (4 * c.eta), 1);
      // Rows 0 and 4 are the two about the faces. With no prediction there can be no difference
      // either, so both must be empty and not zero.
      for (int k : {0, 4}) {
        EXPECT_FALSE(rows[k].hardSphere) << rows[k].quantity;
        EXPECT_FALSE(rows[k].differenceErrors) << rows[k].quantity;
      }
      EXPECT_NE(table.find("the face-centred cubic crystal (Speedy)"), std::string::npos);
    } else {
      EXPECT_DOUBLE_EQ(*rows[3].hardSphere, 3e14);
      EXPECT_DOUBLE_EQ(*rows[4].hardSphere, 3e13);
    }
    // The two extra rows are not limited to the range between freezing and melting: a fluid at
    // 0.55 or 0.60 gets them too, as it lies beyond melting and the crystal is worth comparing. A
    // crystal at 0.60 and a fluid at 0.45 keep the six.
    EXPECT_EQ(rows.size(), c.other ? 8u : 6u);
    if (c.other) {
      EXPECT_EQ(rows[6].quantity, c.other);
      // The other branch is the one the main column did not use, and its difference is again
      // counted in the measured error of Z, 0.02.
      EXPECT_DOUBLE_EQ(*rows[6].hardSphere, c.crystal ? r.theory.predictedZ : crystalZ);
      EXPECT_NEAR(*rows[6].differenceErrors, (c.z - *rows[6].hardSphere) / 0.02, 1e-9);
    }
    // The remark belongs to the density alone, whatever phase was found: 0.494 is included and
    // 0.545 is not. Of the cases here just the two at 0.50 fall inside, and 0.55 is already
    // outside.
    EXPECT_EQ(table.find("may be either") != std::string::npos,
              c.eta >= 0.494 && c.eta < 0.545)
        << table;
    if (!c.phase) {
      EXPECT_EQ(table.find("phase:"), std::string::npos) << table;
    } else {
      EXPECT_NE(table.find(c.phase), std::string::npos) << table;
    }
  }
}

// The time to go is the collisions left over the rate: 1200000 / 8e5 = 1.5 seconds, shown as 0:02.
TEST(FastRunProgress, CollisionsDoneTheirRateAndTheTimeToGo) {
  EXPECT_EQ(fastProgressText(1200000, 2400000, 8e5),
            "1.200E+06 of 2.400E+06 collisions, 8.000E+05 collisions/s, 0:02 to go");
  // 3.6e9 collisions at 1e6 a second take 3600 seconds, which brings in the hours field. The count
  // is also beyond a signed 32-bit integer, so it needs a wider type.
  EXPECT_EQ(fastProgressText(0, 3600000000, 1e6),
            "0.000E+00 of 3.600E+09 collisions, 1.000E+06 collisions/s, 1:00:00 to go");
  EXPECT_NE(fastProgressText(100, 100, 5e5).find(", 0:00 to go"), std::string::npos);
  // With a rate of 0 the division has no meaning, so dashes stand where the time would be.
  EXPECT_NE(fastProgressText(0, 100, 0).find("--:-- to go"), std::string::npos)
      << "no rate yet, no estimate";
}

// The refused texts are, in order: nothing at all, a header without a row, a row with too few
// values, a word for a number, an empty value, and a second row. Each must also give a reason,
// since callers print it.
TEST(FastRunSummary, OnlyAHeaderAndOneRowOfNumbersIsASummary) {
  const std::string cases[] = {
      "", "a,b\n", "a,b\n1\n", "a,b\n1,x\n", "a,b\n1,\n", "a,b\n1,2\n3,4\n",
  };
  for (const std::string& text : cases) {
    std::string reason;
    EXPECT_FALSE(parseFastSummary(text, reason)) << text;
    EXPECT_FALSE(reason.empty()) << text;
  }
  std::string reason;
  // Line ends with a carriage return are accepted too; left in place, it would cling to the last
  // name and the last value. The exponent form is read as well: -2e3 is -2000.
  const auto good = parseFastSummary("a,b\r\n1.5,-2e3\r\n", reason);
  ASSERT_TRUE(good) << reason;
  EXPECT_EQ(good->at("a"), 1.5);
  EXPECT_EQ(good->at("b"), -2000);
}

}  // namespace
}  // namespace quendra
