/*
 * Checks the front end from its option words through to the files, messages and exit status it
 * leaves. A test hands arguments to the fixture's run(), which calls runFrontEnd in this process
 * and replaces out_ and err_ with what was printed; the test then reads the result file, CSV, PNG
 * or summary back from its scratch directory. A second run() overwrites out_ and err_, and the
 * result file keeps one name, so whatever is compared across runs is copied first. Some tests also
 * call runSimulation directly, to have the simulator's own answer beside the front end's.
 */
#include "frontend/frontend_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/readouts.h"
#include "request/exact_run_summary.h"
#include "request/fast_run_summary.h"
#include "frontend/frontend_test_support.h"
#include "request/readout_log.h"
#include "request/result_table.h"
#include "run/simulation.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

using FrontEndRun = testing::FrontEndRunTest;

TEST_F(FrontEndRun, ScriptedHeadlessRunEndToEnd) {
  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "3", "--seed", "5", "--png",
                 "final.png", "--csv", "readouts.csv"}),
            0)
      << err_;
  const std::string result = fileText(kResultFileName);
  ASSERT_EQ(result.size(), 306u);
  // The first line of the result file is 63 bytes long for a two-digit molecule count: 7 for the
  // count, 9 times 6 for the other numbers, and 2 for the line end. The sixth number is the seed
  // (5) and the seventh the updates (3).
  EXPECT_EQ(result.substr(0, 63),
            "     20     2     1     1     2     5     3     3     1     1\r\n");
  // The first byte of a PNG signature is not a letter, so the comparison starts at the second.
  EXPECT_EQ(fileText("final.png").substr(1, 3), "PNG");
  EXPECT_NE(err_.find("final.png"), std::string::npos) << "says where the screen went";
  EXPECT_EQ(err_.find("events/s"), std::string::npos) << "no progress line off a terminal";

  // The words it ran, then the table.
  const std::vector<std::string> printed = lines(out_);
  ASSERT_GE(printed.size(), 8u);
  // rfind with position 0 can match at index 0 alone, so a result of 0 means "starts with" and
  // anything else is npos. The same idiom serves for the CSV rows below.
  EXPECT_EQ(printed[0].rfind("quendra-sim 20 300. .34 399.48 ", 0), 0u) << printed[0];
  EXPECT_NE(out_.find("pressure from wall hits (Pa)"), std::string::npos);

  // The settings, the header, then three readouts, one row each; the last is
  // the end of the run.
  const std::vector<std::string> csv = lines(fileText("readouts.csv"));
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[0].rfind(
                "# argon: 20 molecules at 300 K, diameter 0.34 nm, molar mass 39.948 g/mol, cube "
                "of 8.232 nm^3, reflecting walls, collisions on, seed 5; ",
                0),
            0u)
      << csv[0];
  EXPECT_TRUE(csv[0].ends_with("; " + printed[0])) << "the words that repeat the run";
  EXPECT_EQ(csv[1],
            "counted_cycle,simulated_time_s,pressure_Pa,collision_rate_per_s,wall_hit_rate_per_s,"
            "mean_speed_m_per_s,rms_speed_m_per_s,period_wall_pressure_Pa,"
            "period_virial_pressure_Pa,period_collision_rate_per_s,period_wall_hit_rate_per_s,"
            "mean_speed_now_m_per_s");
  EXPECT_EQ(csv[2].rfind("128,", 0), 0u) << "20 molecules show a readout every 128 cycles";
  // The third readout falls at 3 x 128 = 384 counted cycles.
  EXPECT_EQ(csv[4].rfind("384,", 0), 0u);
  std::string reason;
  const ResultFile file = *parseResultFile(result, reason);
  const double lastTime = std::stod(fields(csv[4])[1]);
  // The time in the last CSV row and the time in the result file are both read back from printed
  // text, so they are compared with a relative tolerance and not for equality.
  EXPECT_NEAR(lastTime, file.measured[4], 1e-6 * file.measured[4]);

  // Each period's rates, weighted by the period's length, make up the running
  // average of the last row: the periods are the run cut in three, no more.
  double collisions = 0;
  double wallHits = 0;
  double previous = 0;
  // Rows 0 and 1 are the settings and the header, so the readouts are rows 2 to 4. Columns 9 and
  // 10 hold a period's collision and wall hit rates, columns 3 and 4 the running averages of the
  // same two.
  for (size_t k = 2; k < 5; ++k) {
    const std::vector<std::string> row = fields(csv[k]);
    const double t = std::stod(row[1]);
    // A rate times the length of its period gives back the number of events in it. Rates of 2, 4
    // and 3 over periods of 1, 1 and 2 seconds give 2 + 4 + 6 = 12 events in 4 seconds, a running
    // average of 3. An overlap or a gap between periods would break this sum.
    collisions += std::stod(row[9]) * (t - previous);
    wallHits += std::stod(row[10]) * (t - previous);
    previous = t;
  }
  const std::vector<std::string> last = fields(csv[4]);
  EXPECT_NEAR(collisions / lastTime, std::stod(last[3]), 1e-9 * std::stod(last[3]));
  EXPECT_NEAR(wallHits / lastTime, std::stod(last[4]), 1e-9 * std::stod(last[4]));
  EXPECT_NE(fields(csv[2])[9], fields(csv[3])[9]) << "the periods differ: fluctuations show";
}

TEST_F(FrontEndRun, SeedZeroSaysWhichSeedTheClockGaveAndThatSeedRepeatsTheRun) {
  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "2", "--seed", "0"}), 0) << err_;
  const std::string prefix = "seed 0 took seed ";
  const size_t at = out_.find(prefix);
  ASSERT_NE(at, std::string::npos) << "in the table:\n" << out_;
  // stoi stops at the first character that is not a digit, so the words after the seed do no harm.
  const int seed = std::stoi(out_.substr(at + prefix.size()));
  const std::string line = prefix + std::to_string(seed) + " from the clock; --seed " +
                           std::to_string(seed) + " repeats this run\n";
  // The whole remainder of the output is compared, so any text after this line would fail the
  // test.
  EXPECT_EQ(out_.substr(at), line) << "the table's last line";
  EXPECT_NE(err_.find("quendra: " + line), std::string::npos) << err_;
  // Kept now, because the second run writes its result under the same name.
  const std::string clockRun = fileText(kResultFileName);

  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "2", "--seed",
                 std::to_string(seed)}),
            0)
      << err_;
  EXPECT_EQ(out_.find(prefix), std::string::npos) << "a given seed needs no such line";
  // The same run: every figure after the first line (which holds the seed word).
  const std::string repeated = fileText(kResultFileName);
  // Cutting from the first line end drops the line that holds 0 in one file and the clock's seed
  // in the other; the rest must agree byte for byte.
  EXPECT_EQ(repeated.substr(repeated.find('\n')), clockRun.substr(clockRun.find('\n')));
}

TEST_F(FrontEndRun, EverydayUnitsFollowTheTableWithTheSameFigures) {
  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "2", "--seed", "4",
                 "--pressure", "100bar", "--units", "everyday"}),
            0)
      << err_;
  const size_t at = out_.find("in everyday units:\n");
  ASSERT_NE(at, std::string::npos) << out_;
  // If the SI row were missing, find would return npos, which is larger than any position, so this
  // check also fails when the row is absent.
  EXPECT_LT(out_.find("pressure from the virial (Pa)"), at) << "after the SI table";
  const std::string everyday = out_.substr(at);
  // The default 300 K is 300 - 273.15 = 26.85 degrees C, and the pressure comes back in the unit
  // it was given in.
  for (const char* shown : {"100 bar kinetic theory", "26.85 degrees C", " ps\n", "0.34 nm"}) {
    EXPECT_NE(everyday.find(shown), std::string::npos) << shown << "\n" << everyday;
  }
  // The part before the heading is kept, then compared with the complete output of a run that
  // differs in nothing but --units. The fixed seed makes the figures of the two runs comparable.
  const std::string plain = out_.substr(0, at);
  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "2", "--seed", "4",
                 "--pressure", "100bar"}),
            0)
      << err_;
  EXPECT_EQ(out_, plain) << "without --units everyday, the table alone";
}

TEST_F(FrontEndRun, ThePreparedScreenChangesNoNumberOfTheRun) {
  ASSERT_EQ(run({"--headless", "--molecules", "40", "--updates", "4", "--velocities", "gaussian",
                 "--molecules-as", "dots", "--seed", "11"}),
            0)
      << err_;
  const std::string viaFrontEnd = fileText(kResultFileName);
  // The same words straight to the simulator, on an untouched surface.
  const std::string wordsLine = lines(out_)[0].substr(std::string("quendra-sim ").size());
  std::vector<std::string> words;
  std::istringstream stream(wordsLine);
  for (std::string w; stream >> w;) words.push_back(w);
  // The simulator takes 14 words; a lost or added one would get the answer for a bad command line
  // and no result to compare.
  ASSERT_EQ(words.size(), 14u);
  auto state = std::make_unique<RunState>();
  HostServices host;
  // The poll returns 0 each time, so no Escape ends this run early and it goes through its four
  // updates like the first.
  host.pollKey = [] { return 0; };
  fs::create_directory("direct");
  ASSERT_EQ(runSimulation(*state, words, host, "direct").exitStatus, 0);
  EXPECT_EQ(fileText(fs::path("direct") / kResultFileName), viaFrontEnd);
}

// With --updates 0 the run has no end of its own, so the stop at cycle 300 is what ends it. Twenty
// molecules give readouts at 128 and 256; the next would come at 384, after the stop. The CSV
// therefore has 2 + 2 = 4 lines.
TEST_F(FrontEndRun, StopAfterPressesEscapeAtThatCountedCycle) {
  ASSERT_EQ(run({"--headless", "--molecules", "20", "--updates", "0", "--stop-after", "300",
                 "--csv", "r.csv"}),
            0)
      << err_;
  const std::vector<std::string> csv = lines(fileText("r.csv"));
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[2].rfind("128,", 0), 0u);
  EXPECT_EQ(csv[3].rfind("256,", 0), 0u);
  const std::string result = fileText(kResultFileName);
  // The seventh number stays 0: the result file records the updates asked for, not the two that
  // were reached.
  EXPECT_EQ(result.substr(0, 63),
            "     20     2     1     1     2     1     0     3     1     1\r\n");
}

TEST_F(FrontEndRun, WordsReachTheSimulatorUntouched) {
  // A wrong count: the simulator's own answer, status 0, nothing written.
  EXPECT_EQ(run({"--headless", "--words", "1 2 3"}), 0);
  EXPECT_EQ(out_, "BAD COMMAND LINE\r\n");
  EXPECT_FALSE(fs::exists(kResultFileName));
  EXPECT_FALSE(fs::exists(kDefaultScreenFile));

  // A word that is not a number: reported as quendra-sim reports it.
  const std::vector<std::string> bad = {"10", "300.", ".34", "399.48", "1000.", "1", "1",
                                        "1",  "2",    "1",   "3",      "1",     "1", "x1"};
  auto state = std::make_unique<RunState>();
  // The direct call supplies the expected error text, so the test follows the simulator's wording
  // instead of holding a copy of it.
  const RunOutcome direct = runSimulation(*state, bad, HostServices{});
  std::string joined;
  for (const auto& w : bad) joined += w + " ";
  EXPECT_EQ(run({"--headless", "--words", joined}), 1);
  EXPECT_EQ(err_, direct.errorLine + "\n");
  EXPECT_FALSE(fs::exists(kResultFileName));

  // Good words run as they are.
  EXPECT_EQ(run({"--headless", "--words", "10 300. .34 399.48 1000. 1 1 1 2 3 2 1 1 1"}), 0)
      << err_;
  // The first line repeats word 1 and then words 6 to 14. Words 2 to 5 are missing from it, which
  // is why 10 is followed by 1 and not by 300.
  EXPECT_EQ(fileText(kResultFileName).substr(0, 63),
            "     10     1     1     1     2     3     2     1     1     1\r\n");
}

TEST_F(FrontEndRun, WithoutOptionsOrDisplayTheDefaultGasEndsAndSavesItsScreen) {
  // The fixture has removed DISPLAY and WAYLAND_DISPLAY from the environment, so the front end
  // finds no display and has to fall back to a headless run without being told.
  ASSERT_EQ(run({}), 0) << err_;
  EXPECT_NE(err_.find("headless"), std::string::npos);
  EXPECT_NE(err_.find(kDefaultScreenFile), std::string::npos);
  EXPECT_TRUE(fs::exists(kDefaultScreenFile));
  std::string reason;
  const auto result = parseResultFile(fileText(kResultFileName), reason);
  ASSERT_TRUE(result) << reason;
  // A collision takes two molecules, so more than 10 collisions per molecule in the box means that
  // a molecule took part in more than 20 on average.
  EXPECT_GT(result->measured[3], 10 * result->switches[0]) << "many collisions per molecule";
  // The table counts after the gas settled and has error bars from the blocks
  // of the counted run on every row but the mean speed's: its blocks would
  // be shorter than the time it remembers itself.
  EXPECT_NE(out_.find("standard error: from the spread of 40 blocks of the run"), std::string::npos)
      << out_;
  EXPECT_NE(
      out_.find("measured: after the gas settled, 10 collisions of each molecule not counted"),
      std::string::npos)
      << out_;
  const std::vector<std::string> printed = lines(out_);
  const auto first = std::find_if(printed.begin(), printed.end(), [](const std::string& line) {
    return line.starts_with("pressure from wall hits (Pa)");
  });
  ASSERT_NE(first, printed.end()) << out_;
  // The six rows of the table are expected to follow one another from the wall pressure on; a line
  // put between them would be checked as if it were a row.
  for (auto row = first; row != first + 6; ++row) {
    std::istringstream split(*row);
    // Labels have blanks in them and differ in their number of words, so the columns are counted
    // from the right: the last is the difference in standard errors, the third from the right the
    // standard error.
    const std::vector<std::string> words{std::istream_iterator<std::string>(split), {}};
    ASSERT_GE(words.size(), 4u) << *row;
    const bool meanSpeed = row->starts_with("mean speed");
    // The comparison works both ways: the mean speed row must show a dash, and the other rows must
    // not.
    EXPECT_EQ(words[words.size() - 3] == "-", meanSpeed) << "a standard error: " << *row;
    EXPECT_EQ(words.back() == "-", meanSpeed) << "a difference in standard errors: " << *row;
  }
}

TEST_F(FrontEndRun, ABadOptionEndsWithStatusTwoAndNoRun) {
  // A thousand molecules are accepted elsewhere in these tests, where no engine is named; asking
  // for the exact engine is what makes the number a bad option.
  EXPECT_EQ(run({"--molecules", "1000", "--engine", "exact"}), 2);
  EXPECT_EQ(lines(err_).size(), 1u) << err_;
  EXPECT_NE(err_.find("--molecules"), std::string::npos);
  EXPECT_FALSE(fs::exists(kResultFileName));
}

TEST_F(FrontEndRun, AnOutputThatCannotBeWrittenIsRefusedBeforeTheRun) {
  // Found out only at the end, a long run was lost to it.
  fs::create_directory("taken.png");
  struct Case {
    std::vector<std::string> options;
    std::string said;
  };
  const Case cases[] = {
      {{"--png", "missing/x.png"}, "--png: cannot write missing/x.png: No such file"},
      {{"--png", "taken.png"}, "--png: cannot write taken.png: "},
      {{"--csv", "missing/r.csv"}, "--csv: cannot write missing/r.csv: "},
      {{"--gif", "missing/a.gif"}, "--gif: cannot write missing/a.gif: "},
      {{"--summary", "missing/s.csv"}, "--summary: cannot write missing/s.csv: "},
      {{"--summary", "taken.png"}, "--summary: cannot write taken.png: "},
      {{"--profile", "missing/p.csv"}, "--profile: cannot write missing/p.csv: "},
      {{"--profile-png", "taken.png"}, "--profile-png: cannot write taken.png: "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"--headless", "--molecules", "20", "--updates", "1"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Status 1 marks an output that cannot be made, as against 2 for options that are wrong in
    // themselves.
    EXPECT_EQ(run(arguments), 1) << c.said;
    EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
    EXPECT_EQ(lines(err_).size(), 1u) << err_;
    EXPECT_EQ(out_, "") << "nothing was run";
    // Checked after each case, so a run started by mistake is pinned to the options that caused
    // it.
    EXPECT_FALSE(fs::exists(kResultFileName));
  }
}

TEST_F(FrontEndRun, TwoOutputsNamingOneFileAreRefusedBeforeTheRun) {
  // Both were reported written and one was lost.
  fs::create_directory("sub");
  // The link makes alias/s.csv and s.csv two spellings of one file, even though neither exists yet
  // when the names are compared.
  fs::create_directory_symlink(".", "alias");
  { std::ofstream("kept") << "kept"; }
  // Two hard links share one file while their paths have nothing in common, so comparing resolved
  // paths would not find this clash.
  fs::create_hard_link("kept", "also-kept");
  const std::vector<std::string> exact{"--headless", "--molecules", "20", "--updates", "1"};
  const std::vector<std::string> fast{"--molecules", "1000", "--run-length", "1"};
  struct Case {
    // A reference to one of the two argument lists above, which have to outlive the cases.
    const std::vector<std::string>& run;
    std::vector<std::string> options;
    std::string said;
  };
  // When both outputs are spelled alike the message shows the name once, otherwise both names in
  // the order of the options it lists. An output can also clash with a name nobody typed: the
  // result file's, or that of the final screen when --png is not given.
  const Case cases[] = {
      {exact, {"--png", "x", "--gif", "x"}, "--gif and --png name one file (x)"},
      {exact, {"--summary", "x", "--profile", "x"}, "--profile and --summary name one file (x)"},
      {exact, {"--csv", "x", "--profile-png", "x"}, "--profile-png and --csv name one file (x)"},
      {exact, {"--png", "QUENDRA.TMP"}, "the result file and --png name one file (QUENDRA.TMP)"},
      {exact,
       {"--profile", "quendra-final.png"},
       "--profile and the final screen name one file (quendra-final.png)"},
      {exact, {"--png", "p", "--profile", "p"}, "--profile and --png name one file (p)"},
      {exact,
       {"--csv", "./sub/../r.csv", "--gif", "r.csv"},
       "--csv and --gif name one file (./sub/../r.csv, r.csv)"},
      {exact,
       {"--summary", "alias/s.csv", "--csv", "s.csv"},
       "--summary and --csv name one file (alias/s.csv, s.csv)"},
      {exact,
       {"--csv", "kept", "--gif", "also-kept"},
       "--csv and --gif name one file (kept, also-kept)"},
      {fast, {"--summary", "s", "--profile", "s"}, "--profile and --summary name one file (s)"},
  };
  for (const Case& c : cases) {
    // A copy, because the base arguments are shared by several cases and must not grow.
    std::vector<std::string> arguments = c.run;
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(run(arguments), 1) << c.said;
    EXPECT_EQ(err_, "quendra: " + c.said + ": give each output a file of its own\n");
    EXPECT_EQ(out_, "") << "nothing was run";
    EXPECT_FALSE(fs::exists(kResultFileName));
  }
  // The refusal must come without opening either name for writing, since that could have emptied
  // the existing file.
  EXPECT_EQ(fileText("kept"), "kept");
  // Names alike only in part still run.
  EXPECT_EQ(run({"--headless", "--molecules", "20", "--updates", "1", "--csv", "sub/r.csv",
                 "--summary", "r.csv"}),
            0)
      << err_;
}

// A file name is echoed with its control bytes escaped, in what was written
// and in what could not be, for the exact and the fast engine alike.
TEST_F(FrontEndRun, FileNamesAreEchoedEscaped) {
  // The escape \x1b ends at the bracket, which is no hexadecimal digit. Printed raw, the name
  // would turn a terminal's text red.
  const std::string name = "a\x1b[31mb";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--headless", "--stop-after", "2", "--summary", name}, "the summary is in a\\e[31mb"},
      {{"--molecules", "1000", "--run-length", "1", "--summary", name}, "the summary is in a\\e[31mb"},
      {{"--headless", "--summary", "no/" + name}, "no/a\\e[31mb"},
  };
  for (const auto& [arguments, says] : cases) {
    // The status is not checked here: the first two cases write their file, while the third names
    // a folder that does not exist.
    run(arguments);
    EXPECT_NE(err_.find(says), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\x1b'), std::string::npos) << err_;
    // Clears the file for the next case; remove does not fail when the file was never made.
    std::filesystem::remove(name);
  }
}

// The summary of a simulator's run: the fast engine's column names for the
// same figures, so that one reader takes both, with the predictions of the
// table, the standard errors of its blocks and the chi-square test of the
// speeds.
TEST_F(FrontEndRun, TheSummaryOfAnExactRunSpeaksTheFastEnginesColumns) {
  ASSERT_EQ(run({"--headless", "--summary", "s.csv"}), 0) << err_;
  EXPECT_NE(err_.find("the summary is in s.csv"), std::string::npos) << err_;
  const std::vector<std::string> text = lines(fileText("s.csv"));
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0], exactSummaryHeader());
  const std::vector<std::string> fastNames = fields(fastSummaryHeader());
  std::vector<std::string> own;
  for (const std::string& name : fields(text[0])) {
    // Gathers the exact engine's columns that the fast engine lacks, in header order, so the
    // comparison below also fixes the order of the two extra names.
    if (std::find(fastNames.begin(), fastNames.end(), name) == fastNames.end()) own.push_back(name);
  }
  EXPECT_EQ(own, (std::vector<std::string>{"sphere", "updates"}))
      << "every other column is the fast engine's";

  std::string reason;
  // The fast engine's own parser reads the exact run's file, which is the point of sharing the
  // names.
  const auto summary = parseFastSummary(fileText("s.csv"), reason);
  ASSERT_TRUE(summary) << reason;
  const auto& row = *summary;
  const ResultFile file = *parseResultFile(fileText(kResultFileName), reason);
  const std::vector<ResultRow> rows = resultRows(file);
  // The predictions are the table's, the figures those of the run after it
  // settled, as the table's; the counts the result file's.
  EXPECT_NEAR(row.at("predicted_Z"), *rows[2].hardSphere, 1e-9 * *rows[2].hardSphere);
  EXPECT_NEAR(row.at("predicted_collision_rate"), *rows[3].hardSphere, 1e-9 * *rows[3].hardSphere);
  EXPECT_NEAR(row.at("predicted_wall_hit_rate"), *rows[4].hardSphere, 1e-9 * *rows[4].hardSphere);
  EXPECT_NEAR(row.at("predicted_pressure"), *rows[1].hardSphere, 1e-9 * *rows[1].hardSphere);
  const std::string table = out_.substr(out_.find("Z = PV/(NkT) from the virial"));
  // Cuts the measured value out of the printed row by position, 12 characters from column 62, so a
  // change of the table's layout has to be followed here. The table prints rounded figures, hence
  // the wider tolerance.
  EXPECT_NEAR(row.at("Z"), std::stod(lines(table)[0].substr(62, 12)), 1e-4 * row.at("Z"));
  // A pressure over the ideal pressure is Z, here taken from the result file, whose averages
  // include the start. The summary leaves the start out, so the two must differ.
  EXPECT_GT(std::abs(row.at("Z") - file.measured[1] / file.theory[0]), 1e-5)
      << "the start is not counted";
  EXPECT_EQ(row.at("collisions"), file.measured[3]);
  EXPECT_EQ(row.at("wall_hits"), file.measured[2]);
  EXPECT_EQ(row.at("boundary_pressure"), row.at("wall_pressure")) << "walls: the same pressure";
  EXPECT_EQ(row.at("blocks"), 40);
  for (const char* name : {"Z_error", "pressure_error", "wall_pressure_error",
                           "collision_rate_error", "wall_hit_rate_error"}) {
    EXPECT_GT(row.at(name), 0) << name;
    EXPECT_TRUE(std::isfinite(row.at(name))) << name;
  }
  // The speeds pooled after the start is forgotten pass as Maxwell-Boltzmann.
  EXPECT_GT(row.at("chi_square_p"), 1e-3);
  EXPECT_LE(row.at("chi_square_p"), 1);
  EXPECT_GT(row.at("chi_square_dof"), 5);
  EXPECT_EQ(row.at("cut_short"), 0);
  EXPECT_EQ(row.at("seed"), 1);

  // Periodic: the boundary pressure adds the virial to the face flux, and a
  // run stopped before its updates says so.
  ASSERT_EQ(run({"--headless", "--boundary", "periodic", "--stop-after", "400", "--summary",
                 "p.csv"}),
            0)
      << err_;
  const auto periodic = parseFastSummary(fileText("p.csv"), reason);
  ASSERT_TRUE(periodic) << reason;
  // The virial pressure already contains the ideal part, which the face flux also carries, so it
  // is taken off once. With a flux of 101, a virial pressure of 108 and an ideal pressure of 100,
  // the boundary pressure is 101 + 108 - 100 = 109.
  EXPECT_NEAR(periodic->at("boundary_pressure"),
              periodic->at("wall_pressure") + periodic->at("pressure") -
                  periodic->at("ideal_pressure"),
              1e-6 * periodic->at("pressure"));
  EXPECT_EQ(periodic->at("periodic"), 1);
  EXPECT_EQ(periodic->at("cut_short"), 1);
}

// The rows of the readout log are the values the readouts show on the screen.
// A link planted at an output's name is refused by name; neither the link nor
// the file it points to changes, and the other outputs are still written.
TEST_F(FrontEndRun, EveryOutputRefusesAPlantedLink) {
  const struct {
    std::vector<std::string> arguments;
    const char* option;
  } cases[] = {
      {{"--headless", "--molecules", "20", "--updates", "2", "--png", "out"}, "--png"},
      {{"--headless", "--molecules", "20", "--updates", "2", "--csv", "out"}, "--csv"},
      {{"--headless", "--molecules", "20", "--updates", "2", "--gif", "out"}, "--gif"},
      {{"--molecules", "1000", "--run-length", "2", "--summary", "out"}, "--summary"},
      {{"--headless", "--molecules", "20", "--updates", "2", "--summary", "out"}, "--summary"},
      {{"--headless", "--molecules", "20", "--updates", "2", "--profile", "out"}, "--profile"},
      {{"--molecules", "1000", "--run-length", "2", "--profile-png", "out"}, "--profile-png"},
  };
  for (const auto& c : cases) {
    fs::remove_all("victim");
    // The link of the previous case is still there, and create_symlink throws on a name in use.
    // remove_all deletes a link itself and does not follow it.
    fs::remove_all("out");
    { std::ofstream("victim") << "victim"; }
    fs::create_symlink("victim", "out");
    EXPECT_NE(run(c.arguments), 0) << c.option;
    EXPECT_NE(err_.find("cannot write out: it is a symbolic link, not a file"), std::string::npos)
        << c.option << ": " << err_;
    // is_symlink looks at the link and not at its target, so a link replaced by a regular file
    // would be noticed.
    EXPECT_TRUE(fs::is_symlink("out")) << c.option;
    EXPECT_EQ(fileText("victim"), "victim") << c.option;
  }
}

TEST_F(FrontEndRun, ReadoutLogRowsCarryTheValuesShownOnTheScreen) {
  // The eleventh word asks for 2 updates, which is the number of readouts expected below.
  const std::vector<std::string> words = {"30", "300.", ".34", "399.48", "500.", "2", "3",
                                          "1",  "2",    "9",   "2",      "1",    "2", "1"};
  auto state = std::make_unique<RunState>();
  std::array<double, 6> last{};
  int readouts = 0;
  HostServices host;
  // The callback writes to locals by reference, so they must live until the run returns. Each
  // readout replaces the one before, leaving the values of the last.
  host.afterReadout = [&](const RunState& s) {
    last = shownReadouts(s);
    ++readouts;
  };
  ASSERT_EQ(runSimulation(*state, words, host).exitStatus, 0);
  ASSERT_EQ(readouts, 2);
  Display scratch;
  // The scratch display gets its glyphs before the first drawReadout, so that its digits can match
  // those on the simulator's screen.
  makeGlyphFont(scratch.font);
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const int left = kReadoutPositions[k][0];
    const int top = kReadoutPositions[k][1];
    drawReadout(scratch, last[static_cast<size_t>(k)], left, top);
    // The whole box of 72 by 8 pixels is compared, background included, so digits left over from
    // an earlier readout would show up as a difference. Values are compared as drawn: a difference
    // too small to change a digit passes.
    for (int y = top; y < top + 8; ++y) {
      for (int x = left; x < left + 72; ++x) {
        ASSERT_EQ(getPixel(scratch.surface, x, y), getPixel(state->display.surface, x, y))
            << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quendra
