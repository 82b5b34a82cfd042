/*
 * These tests drive a parameter sweep from end to end, mostly by calling sweep() in the test's own
 * process, and by starting real programs where a shell, a job array or a signal matters.
 * Hand-written result files feed the collecting, averaging and plotting, so their expected figures
 * can be worked out on paper. The main test runs one small sweep by several routes and demands the
 * same CSV bytes from each. Later tests cover refused input, failed and interrupted runs, and the
 * text of plots, tables and progress. Each command's status is checked together with what it left
 * in out_, err_ and its directory.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "request/fast_run_summary.h"
#include "request/result_table.h"
#include "model/theory.h"
#include "model/walled_box.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_plots.h"
#include "sweep/sweep_progress.h"
#include "sweep/sweep_results.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_test_support.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

// A missing column is recorded as a failure and read as 0, so the caller carries on to its own
// check, where at() would throw and end the test there.
double numberIn(const std::map<std::string, std::string>& row, const std::string& column) {
  const auto found = row.find(column);
  if (found == row.end()) {
    ADD_FAILURE() << "no column " << column;
    return 0;
  }
  // stod throws on an empty or non-numeric cell, which ends the test as a failure.
  return std::stod(found->second);
}

// A result file as the simulator writes it: four lines of fixed-width fields.
std::string resultFileText(long molecules, long seed, double diameter, double volume,
                           double idealPressure, double collisionRate, double virialPressure,
                           double collisions, double time) {
  // Each line opens with one blank, which withField in the collecting test counts on when it works
  // out where a field begins.
  std::string text = " ";
  const long switches[10] = {molecules, 2, 1, 1, 2, seed, 500, 1, 1, 2};
  char field[32];
  for (long s : switches) {
    // The width is a minimum: a value of more than six characters would push every later field on
    // this line out of its column, so molecules and seed have to stay within six.
    std::snprintf(field, sizeof field, "%6ld", s);
    text += field;
  }
  text += "\r\n";
  // The collected figures come from these entries: virial pressure over ideal pressure gives the
  // measured Z, and collisions over time, divided by the collision rate of the second row, gives
  // the collision ratio.
  const double reals[3][6] = {
      {static_cast<double>(molecules), 300, diameter, 6.63e-26, volume, 2e-9},
      {idealPressure, 1.9e5, 398.7, 432.6, collisionRate, 1e13},
      {idealPressure, virialPressure, 9000, collisions, time, 399.0},
  };
  for (const auto& line : reals) {
    text += " ";
    for (double value : line) {
      // 3.4e-10 becomes " 3.400000E-10", twelve characters and one blank. Seven significant digits
      // survive, so what is computed from a file differs slightly from what was passed in.
      std::snprintf(field, sizeof field, "%13.6E", value);
      text += field;
    }
    text += "\r\n";
  }
  return text;
}

// The volume of molecules of diameter d at packing fraction eta.
double volumeAt(long molecules, double d, double eta) {
  // This solves eta = N (pi/6) d^3 / V for V. With 100 molecules of 3.4e-10 m at 0.1 it gives
  // about 2.058e-26 cubic metres; eta must not be 0.
  return 3.141592653589793 / 6 * d * d * d * static_cast<double>(molecules) / eta;
}

// Adds to the shared fixture, which holds tools_, out_ and err_, a way to plant a run's result
// without running the simulator.
class Sweep : public testing::SweepTest {
 protected:
  void writeResult(const fs::path& runDirectory, const std::string& text) {
    fs::create_directories(runDirectory);
    // Binary mode keeps the "\r\n" endings as given. The stream is a temporary, closed at the end
    // of the statement, so the text is complete before anything collects it.
    std::ofstream(runDirectory / kResultFileName, std::ios::binary) << text;
  }
};

// The sweep run with one job is the reference. Four jobs at once, the printed commands run by a
// shell, and the same commands run as array tasks must all reproduce its CSV byte for byte, so
// neither the order in which runs end nor the way they are started may show in it.
TEST_F(Sweep, OneJobFourJobsAndThePrintedCommandsGiveTheSameCsv) {
  ASSERT_TRUE(fs::exists(tools_.simulator)) << "build quendra-sim before this test";
  const fs::path quendra = builtProgram("quendra");
  ASSERT_TRUE(fs::exists(quendra)) << "build quendra before this test";
  // Two packing fractions times two seeds make four runs, run-001 to run-004, with the seed
  // changing fastest.
  const std::vector<std::string> runs = {"--packing-fractions", "0.05,0.25", "--seeds",   "2",
                                         "--molecules",         "30",        "--updates", "6"};
  // Takes its argument by value, so the shared options can be put in front of a copy and `runs`
  // stays the same for each route.
  auto with = [&runs](std::vector<std::string> more) {
    more.insert(more.begin(), runs.begin(), runs.end());
    return more;
  };

  ASSERT_EQ(sweep(with({"--jobs", "1", "--out", "one"})), 0) << err_;
  EXPECT_NE(out_.find("0.2500"), std::string::npos) << "the table of means: " << out_;
  EXPECT_EQ(err_.find('\r'), std::string::npos) << "no progress bar off a terminal";

  // The installed program, which finds quendra-sim beside itself.
  std::vector<std::string> real = {quendra.string(), "sweep"};
  for (const std::string& argument : with({"--jobs", "4", "--out", "four"})) {
    real.push_back(argument);
  }
  ASSERT_EQ(finish(start(real)), 0) << err_;

  // A directory name that the shell must be kept from reading.
  const std::string printed = "printed 'jobs' $HOME";
  // The name holds blanks, single quotes and a dollar sign, so a path left unquoted in a printed
  // command would be split or expanded, and the results would land elsewhere.
  ASSERT_EQ(sweep(with({"--print-jobs", "--out", printed})), 0) << err_;
  const std::vector<std::string> commands = lines(out_);
  ASSERT_EQ(commands.size(), 4u);
  for (const std::string& command : commands) {
    EXPECT_EQ(command.rfind("mkdir -p ", 0), 0u) << command;
    EXPECT_NE(command.find(quendra.string() + " "), std::string::npos) << command;
    EXPECT_NE(command.find(" --summary quendra-summary.csv"), std::string::npos) << command;
  }
  // This comparison has to come before the next sweep(), which replaces out_.
  EXPECT_EQ(fileText(fs::path(printed) / "sweep-jobs.txt"), out_)
      << "the jobs, kept beside the runs";
  EXPECT_TRUE(fs::exists(fs::path(printed) / "sweep-plan.csv"));
  EXPECT_FALSE(fs::exists(fs::path(printed) / "run-001")) << "printing runs nothing";
  // One shell runs all four lines in turn, so each must work whatever the line before it left
  // behind, a changed directory for example.
  std::ofstream("jobs.sh") << out_;
  ASSERT_EQ(finish(start({"/bin/sh", "jobs.sh"})), 0) << err_;
  ASSERT_TRUE(fs::exists(fs::path(printed) / "run-004" / kResultFileName));
  // Without --out the CSV goes into the collected directory itself, where the comparison further
  // down reads it.
  ASSERT_EQ(sweep({"--collect", printed}), 0) << err_;

  // The same commands as a Slurm job array: the script parses, each array
  // task runs its own run, and a task outside the array runs nothing.
  const std::string array = "slurm array";
  ASSERT_EQ(sweep(with({"--print-jobs", "--out", array, "--slurm", "array.sh"})), 0) << err_;
  EXPECT_EQ(lines(out_).size(), 4u) << "still prints the commands";
  // The submit line goes to standard error, which leaves standard output as nothing but commands.
  // Its last argument, 0, is the offset added to the task number.
  EXPECT_NE(err_.find("  sbatch --array=1-4 " + fs::absolute("array.sh").string() + " 0\n"),
            std::string::npos)
      << err_;
  const std::string script = fileText("array.sh");
  EXPECT_NE(script.find("#SBATCH --array=1-4\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--collect"), std::string::npos) << script;
  // With -n bash parses the script and runs nothing, so a syntax error shows up here, before any
  // task is tried.
  ASSERT_EQ(finish(start({"/bin/bash", "-n", "array.sh"})), 0) << err_;
  for (const char* task : {"1", "2", "3", "4"}) {
    ASSERT_EQ(finish(start({"/usr/bin/env", std::string("SLURM_ARRAY_TASK_ID=") + task,
                            "/bin/bash", "array.sh"})),
              0)
        << task << ": " << err_;
    EXPECT_TRUE(fs::exists(fs::path(array) / ("run-00" + std::string(task)) / kResultFileName));
  }
  // There are four lines, so task 5 has none to run: the script has to end with status 2 and leave
  // no run-005.
  EXPECT_EQ(finish(start({"/usr/bin/env", "SLURM_ARRAY_TASK_ID=5", "/bin/bash", "array.sh"})), 2);
  EXPECT_FALSE(fs::exists(fs::path(array) / "run-005"));
  // env -u removes the variable even when the tests themselves run inside a job array, where it
  // would be inherited.
  EXPECT_NE(finish(start({"/usr/bin/env", "-u", "SLURM_ARRAY_TASK_ID", "/bin/bash", "array.sh"})),
            0)
      << "outside an array it runs nothing";
  ASSERT_EQ(sweep({"--collect", array}), 0) << err_;
  EXPECT_EQ(sweep(with({"--slurm", "alone.sh"})), 2) << "--slurm without --print-jobs";
  EXPECT_FALSE(fs::exists("alone.sh"));

  const std::string csv = fileText(fs::path("one") / kSweepCsvName);
  EXPECT_EQ(fileText(fs::path("four") / kSweepCsvName), csv);
  EXPECT_EQ(fileText(fs::path(printed) / kSweepCsvName), csv);
  EXPECT_EQ(fileText(fs::path(array) / kSweepCsvName), csv);
  const std::string means = fileText(fs::path("one") / kSweepMeansName);
  EXPECT_EQ(fileText(fs::path("four") / kSweepMeansName), means);
  EXPECT_EQ(fileText(fs::path(printed) / kSweepMeansName), means);

  // One row per run, by packing fraction and then seed.
  const auto rows = csvRows(fs::path("one") / kSweepCsvName);
  ASSERT_EQ(rows.size(), 4u);
  // The order is by packing fraction first and seed second, whatever order the runs ended in. The
  // size check above keeps the indexing below in range.
  const std::pair<std::string, std::string> expected[] = {
      {"0.05", "1"}, {"0.05", "2"}, {"0.25", "1"}, {"0.25", "2"}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rows[k].at("packing_fraction"), expected[k].first);
    EXPECT_EQ(rows[k].at("seed"), expected[k].second);
    EXPECT_EQ(rows[k].at("molecules"), "30");
    EXPECT_EQ(rows[k].at("boundary"), "periodic");
    EXPECT_EQ(rows[k].at("histogram_updates"), "6");
  }
  EXPECT_NE(rows[0].at("pair_collisions"), rows[1].at("pair_collisions")) << "seeds differ";
  // Row 2 is packing fraction 0.25 with seed 1. The Kolafa-Labik-Malijevsky formula gives Z of
  // about 3.08 there, so a bound of 2 leaves room for the noise of 30 molecules over 6 updates.
  EXPECT_GT(numberIn(rows[2], "z_measured"), 2) << "a dense gas presses well above the ideal";
  EXPECT_NE(fileText(fs::path("one") / "run-001" / kRunOutputName).find("quantity"),
            std::string::npos)
      << "what a run printed, its table, is kept beside it";
}

// The planted figures are round, so each derived column can be checked by hand, first through
// collectResults and sweepMeans and then through the command that writes them out.
TEST_F(Sweep, RowsAndMeansComeFromTheResultFilesAndHardSphereTheory) {
  const double d = 3.4e-10;
  const double dense = volumeAt(100, d, 0.2);
  const double dilute = volumeAt(100, d, 0.1);
  // Listed out of order, and one with a result file that is not one.
  writeResult("runs/a", resultFileText(100, 2, d, dense, 1e7, 1e13, 2.6e7, 1850, 1e-10));
  writeResult("runs/b", resultFileText(100, 1, d, dense, 1e7, 1e13, 2.4e7, 1750, 1e-10));
  writeResult("runs/c", resultFileText(100, 1, d, dilute, 5e6, 4e12, 7.5e6, 520, 1e-10));
  writeResult("runs/d", "not a result\r\n");
  fs::create_directories("runs/e");

  const CollectedResults collected = collectResults({"runs"});
  // Unreadable and missing results are both listed as problems and do not stop the rest: runs/a, b
  // and c still give their rows.
  ASSERT_EQ(collected.problems.size(), 2u);
  EXPECT_NE(collected.problems[0].find("runs/d/QUENDRA.TMP"), std::string::npos);
  EXPECT_NE(collected.problems[1].find("runs/e: no QUENDRA.TMP"), std::string::npos);
  ASSERT_EQ(collected.rows.size(), 3u);
  // Sorted by packing fraction and then seed, the rows are c (0.1), b (0.2, seed 1) and a (0.2,
  // seed 2), although a was written first.
  const SweepRow& first = collected.rows[0];
  // The comparison is exact although the file holds a rounded volume: 2.057953E-26 gives back
  // about 0.09999998. It holds because the collected fraction is rounded, which is also what lets
  // runs at one point be grouped together.
  EXPECT_EQ(first.packingFraction, 0.1);
  // 7.5e6 / 5e6 = 1.5.
  EXPECT_DOUBLE_EQ(first.zMeasured, 1.5);
  // 520 collisions in 1e-10 s make 5.2e12 per second; over the ideal 4e12 that is the ratio 1.3.
  EXPECT_DOUBLE_EQ(first.collisionRate, 5.2e12);
  EXPECT_DOUBLE_EQ(first.collisionRatio, 1.3);
  EXPECT_EQ(collected.rows[1].seed, 1);
  EXPECT_EQ(collected.rows[2].seed, 2);
  EXPECT_EQ(collected.rows[2].packingFraction, 0.2);
  // Kolafa-Labik-Malijevsky at 0.2: Z = 1.2336 / 0.512, g(d) = (Z - 1) / 0.8.
  EXPECT_DOUBLE_EQ(collected.rows[2].zTheory, 2.409375);
  EXPECT_DOUBLE_EQ(collected.rows[2].enskogFactor, 0.902 / 0.512);

  const std::vector<SweepMean> means = sweepMeans(collected.rows);
  ASSERT_EQ(means.size(), 2u);
  EXPECT_EQ(means[0].runs, 1);
  EXPECT_EQ(means[0].zStandardError, 0) << "one run gives no spread";
  EXPECT_EQ(means[1].runs, 2);
  // Runs b and a measured 2.4 and 2.6: mean 2.5, sample deviation 0.1414, and over the square root
  // of 2 runs a standard error of 0.1. The collision ratios 1.75 and 1.85 give 1.8 and 0.05 in the
  // same way.
  EXPECT_NEAR(means[1].zMean, 2.5, 1e-12);
  EXPECT_NEAR(means[1].zStandardError, 0.1, 1e-12);
  EXPECT_NEAR(means[1].collisionRatioMean, 1.8, 1e-12);
  EXPECT_NEAR(means[1].collisionRatioStandardError, 0.05, 1e-12);

  // The same through the command, which still writes what it could read but
  // reports the runs without a result.
  tools_.gnuplot = "quendra-test-no-gnuplot";
  // Status 1 reports the two runs without a usable result, yet the CSV and the means are still
  // written from the other three.
  EXPECT_EQ(sweep({"--collect", "runs", "--out", "results"}), 1);
  EXPECT_NE(err_.find("runs/e: no QUENDRA.TMP"), std::string::npos) << err_;
  const auto rows = csvRows(fs::path("results") / kSweepCsvName);
  ASSERT_EQ(rows.size(), 3u);
  // Compared as text, so this also fixes how numbers are written: no padding zeros and no trailing
  // digits from the division.
  EXPECT_EQ(rows[2].at("z_measured"), "2.6");
  EXPECT_EQ(rows[2].at("collision_rate_ratio"), "1.85");
  const auto meanRows = csvRows(fs::path("results") / kSweepMeansName);
  ASSERT_EQ(meanRows.size(), 2u);
  EXPECT_EQ(meanRows[1].at("runs"), "2");
  EXPECT_NEAR(numberIn(meanRows[1], "z_standard_error"), 0.1, 1e-9);
}

// Each bad run sits in one directory beside a good one, so a single collection must name every bad
// one, come to an end, and still keep the good row.
TEST_F(Sweep, CollectRefusesWhatNoRunWritesNamingTheFileAndField) {
  // Each once looped for ever, blocked, read without end or wrote nan, inf
  // and 1e99 into sweep.csv.
  const double d = 3.4e-10;
  const std::string good =
      resultFileText(100, 1, d, volumeAt(100, d, 0.1), 1e7, 1e13, 1.5e7, 1300, 1e-10);
  writeResult("runs/good", good);
  // Overwrites one field of the good text with `text`, padded on the left, so the length and the
  // other fields stay as they were. Lines and fields count from 0 here, while the messages count
  // lines from 1. `text` may not be longer than the field, or the padding length would wrap round.
  auto withField = [&good](size_t line, size_t field, const std::string& text) {
    // Line 1 has fields of 6 characters, the others of 13, after one blank.
    size_t start = 0;
    for (size_t k = 0; k < line; ++k) start = good.find('\n', start) + 1;
    const size_t width = line == 0 ? 6 : 13;
    std::string changed = good;
    changed.replace(start + 1 + width * field, width,
                    std::string(width - text.size(), ' ') + text);
    return changed;
  };
  struct Case {
    const char* run;
    std::string text;
    const char* said;
  };
  // The two kinds of message differ by field. On the first line, of whole numbers, nan, inf or
  // 1e99 fails the reading of the line itself; on the other lines the value reads as a number and
  // is refused by name for what it is.
  const Case cases[] = {
      {"nan-diameter", withField(1, 2, "nan"), "its diameter is nan"},
      {"no-size", withField(1, 4, "0.0"), "its volume is 0"},
      {"nan-molecules", withField(0, 0, "nan"), "line 1 of the result file"},
      {"inf-seed", withField(0, 5, "inf"), "line 1 of the result file"},
      {"huge-updates", withField(0, 6, "1e99"), "line 1 of the result file"},
      {"no-time", withField(3, 4, "0.0"), "its simulated time is 0"},
  };
  for (const Case& c : cases) writeResult(fs::path("runs") / c.run, c.text);
  // A fast run's summary without a size.
  fs::create_directories("runs/fast");
  // Both the diameter and the volume are 0 in this summary, and the message expected below names
  // the diameter.
  std::ofstream("runs/fast/" + std::string(kFastSummaryName)) << "molecules,seed,periodic,"
      "temperature,diameter_m,molecule_mass_kg,volume_m3,ideal_pressure,theory_mean_speed,"
      "ideal_collision_rate,wall_pressure,pressure,wall_hits,collisions,simulated_time,"
      "mean_speed,Z,collision_rate\n1000,1,1,300,0,6.6e-26,0,1e7,398,1e13,1e7,2e7,10,100,"
      "1e-10,398,2,1e12\n";
  // A FIFO blocked the reading; a link to /dev/zero fed it without end.
  fs::create_directories("runs/fifo");
  // Nothing ever opens this FIFO for writing, so a plain open for reading would wait for ever; the
  // collector has to look at the file's type first.
  ASSERT_EQ(mkfifo("runs/fifo/QUENDRA.TMP", 0644), 0);
  fs::create_directories("runs/zero");
  fs::create_symlink("/dev/zero", "runs/zero/QUENDRA.TMP");
  // A link to another run's result, or to its directory, counted it twice.
  fs::create_directories("runs/link");
  // A relative link is resolved from the directory that holds it, so this one reaches
  // runs/good/QUENDRA.TMP and the next one runs/good. Both targets are readable results: it is the
  // link that has to be refused.
  fs::create_symlink("../good/QUENDRA.TMP", "runs/link/QUENDRA.TMP");
  fs::create_directory_symlink("good", "runs/linked-run");

  tools_.gnuplot = "quendra-test-no-gnuplot";
  EXPECT_EQ(sweep({"--collect", "runs", "--out", "results"}), 1);
  for (const Case& c : cases) {
    EXPECT_NE(err_.find(std::string("runs/") + c.run + "/QUENDRA.TMP: " + c.said),
              std::string::npos)
        << c.run << ":\n" << err_;
  }
  EXPECT_NE(err_.find("runs/fast/quendra-summary.csv: its diameter is 0"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("runs/fifo/QUENDRA.TMP: cannot read runs/fifo/QUENDRA.TMP: it is not a "
                      "regular file"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("runs/zero/QUENDRA.TMP: cannot read"), std::string::npos) << err_;
  EXPECT_NE(err_.find("runs/link/QUENDRA.TMP: cannot read runs/link/QUENDRA.TMP: it is a "
                      "symbolic link"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("runs/linked-run: a symbolic link, not a run's own directory"),
            std::string::npos)
      << err_;
  const auto rows = csvRows(fs::path("results") / kSweepCsvName);
  ASSERT_EQ(rows.size(), 1u) << "the good run alone";
  const std::string csv = fileText(fs::path("results") / kSweepCsvName);
  // The search covers the header as well, so a column whose name contained "nan" or "inf" would
  // fail here too. "e+99" is how a value of 1e99 would be printed.
  for (const char* bad : {"nan", "inf", "e+99"}) EXPECT_EQ(csv.find(bad), std::string::npos);
}

// The part that needs no gnuplot comes first, so it is checked on every machine; the drawing is
// checked where gnuplot is installed.
TEST_F(Sweep, GnuplotDrawsPngAndSvgOrTheScriptWaitsForIt) {
  const double d = 3.4e-10;
  writeResult("runs/1",
              resultFileText(100, 1, d, volumeAt(100, d, 0.1), 1e7, 1e13, 1.5e7, 1300, 1e-10));
  writeResult("runs/2",
              resultFileText(100, 1, d, volumeAt(100, d, 0.3), 1e7, 1e13, 4e7, 2500, 1e-10));

  tools_.gnuplot = "quendra-test-no-gnuplot";
  // A missing gnuplot is no error: the status stays 0, and the script is kept with a line saying
  // how to draw the plots later.
  ASSERT_EQ(sweep({"--collect", "runs"}), 0) << err_;
  EXPECT_NE(err_.find("gnuplot sweep.gp"), std::string::npos) << "says how: " << err_;
  EXPECT_TRUE(fs::exists(fs::path("runs") / kSweepScriptName));
  EXPECT_TRUE(fs::exists(fs::path("runs") / kSweepCsvName));
  EXPECT_FALSE(fs::exists(fs::path("runs") / "sweep-z.png"));

  // The skip leaves the test at this point, but a failure already recorded above still counts as a
  // failure.
  if (!onPath("gnuplot")) GTEST_SKIP() << "gnuplot is not installed (scripts/deps.sh installs it)";
  tools_.gnuplot = "gnuplot";
  ASSERT_EQ(sweep({"--collect", "runs"}), 0) << err_;
  for (const std::string name : {kPressurePlotName, kCollisionPlotName}) {
    // The first eight bytes of every PNG file are this fixed signature. An empty plot gives an
    // empty substr and fails the comparison without throwing.
    EXPECT_EQ(fileText(fs::path("runs") / (name + ".png")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_NE(fileText(fs::path("runs") / (name + ".svg")).find("<svg"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(fs::path("runs") / kGnuplotLogName)) << "gnuplot had nothing to say";

  // A link planted at a plot's name is not written through: the plot is
  // refused and the file the link names is left as it was.
  std::ofstream("elsewhere.txt") << "not a plot";
  // The plot drawn above must go first, because create_symlink throws when the name is taken.
  fs::remove(fs::path("runs") / "sweep-z.png");
  // The target is absolute because a relative one would be looked up inside runs.
  fs::create_symlink(fs::absolute("elsewhere.txt"), fs::path("runs") / "sweep-z.png");
  EXPECT_NE(sweep({"--collect", "runs"}), 0) << err_;
  EXPECT_NE(err_.find("sweep-z.png"), std::string::npos) << "names the plot: " << err_;
  EXPECT_EQ(fileText("elsewhere.txt"), "not a plot");
  // The link itself must survive: the plot is refused, not put in the link's place.
  EXPECT_TRUE(fs::is_symlink(fs::path("runs") / "sweep-z.png"));
  for (const auto& entry : fs::directory_iterator("runs")) {
    EXPECT_EQ(entry.path().filename().string().rfind(".quendra-plot-", 0), std::string::npos)
        << "the scratch directory is removed: " << entry.path();
  }
  // Takes away the link and not its target. Left in place, the gnuplot run below would open
  // sweep-z.png through it and write into elsewhere.txt.
  fs::remove(fs::path("runs") / "sweep-z.png");

  // The script that is kept draws the same plots again.
  fs::current_path("runs");
  ASSERT_EQ(finish(start({"/bin/sh", "-c", "gnuplot sweep.gp"})), 0) << err_;
  // The name was cleared just above, so a file here can only come from the kept script. The change
  // of directory comes last because it moves the whole process, and every relative path with it.
  EXPECT_TRUE(fs::exists("sweep-z.png"));
}

// Each case pairs arguments with text the message must contain. Some are bad only in combination:
// --seed-base 32767 is refused with --seeds 2, which would need seed 32768, and --time is refused
// without --slurm.
TEST_F(Sweep, BadOptionsGetOneLineNamingTheOptionAndStatusTwo) {
  // Serves twice: as an --out that is no directory, and as the one entry the count after the loop
  // expects.
  std::ofstream("a-file") << "x";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--jobs", "0"}, "--jobs"},
      {{"--jobs", "many"}, "--jobs"},
      {{"--packing-fractions", "0.1,0.5"}, "--packing-fractions"},
      {{"--packing-fractions", "0.1,,0.2"}, "--packing-fractions"},
      {{"--packing-fractions", "0.1,"}, "--packing-fractions"},
      {{"--packing-fractions", "0.1", "--from", "0.05"}, "--packing-fractions"},
      {{"--from", "0.2", "--to", "0.1"}, "--to"},
      {{"--from", "0"}, "--from"},
      {{"--steps", "1"}, "--steps"},
      {{"--seeds", "0"}, "--seeds"},
      {{"--seed-base", "32767", "--seeds", "2"}, "--seed-base"},
      {{"--seed", "3"}, "--seed"},
      {{"--packing-fraction", "0.1"}, "--packing-fraction"},
      {{"--volume=1000"}, "--volume"},
      {{"--gif", "a.gif"}, "--gif"},
      {{"--collisions", "off"}, "--collisions"},
      {{"--updates", "0"}, "--updates"},
      {{"--molecules", "1000", "--engine", "exact"}, "--molecules"},
      {{"--gas", "unobtainium"}, "--gas"},
      {{"--jbos", "2"}, "unknown option --jbos; did you mean --jobs?"},
      {{"--seeeds", "2"}, "did you mean --seeds?"},
      {{"--tempreture", "300"}, "did you mean --temperature?"},
      {{"--steps"}, "--steps needs a value (N)"},
      {{"--print-jobs", "--jobs", "2"}, "--jobs"},
      {{"--collect", "runs", "--seeds", "2"}, "--collect"},
      {{"--collect"}, "--collect"},
      {{"--out", "a-file"}, "--out"},
      {{"--time", "1:00"}, "--time sets the Slurm job arrays of --slurm FILE"},
      {{"--print-jobs", "--slurm", "s.sh", "--time", "soon"}, "--time"},
      {{"--print-jobs", "--slurm", "s.sh", "--time", "1:00:"}, "--time"},
      {{"--print-jobs", "--slurm", "s.sh", "--mem", "lots"}, "--mem"},
      {{"--print-jobs", "--slurm", "s.sh", "--mem", "2GB"}, "--mem"},
      {{"--print-jobs", "--slurm", "s.sh", "--max-array-size", "1"}, "--max-array-size"},
      {{"--print-jobs", "--slurm", "s.sh", "--runs-per-task", "0"}, "--runs-per-task"},
      {{"--print-jobs", "--slurm", "s.sh", "--throttle", "0"}, "--throttle"},
  };
  for (const auto& [arguments, option] : cases) {
    EXPECT_EQ(sweep(arguments), 2) << arguments.front();
    EXPECT_NE(err_.find(option), std::string::npos) << err_;
    EXPECT_EQ(err_.rfind("quendra sweep: ", 0), 0u) << err_;
    // The first newline must also be the last character. An empty err_ would satisfy this too,
    // since both sides become npos, but the search for the option above has ruled that out.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
    EXPECT_EQ(out_, "");
  }
  // Counts what the working directory holds after all the cases: a-file and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
      << "a refused sweep makes no directory";

  EXPECT_EQ(sweep({"--help"}), 0);
  for (const char* option : {"--packing-fractions", "--from", "--to", "--steps", "--seeds",
                             "--seed-base", "--jobs", "--out", "--print-jobs", "--collect"}) {
    EXPECT_NE(out_.find(option), std::string::npos) << option;
  }
}

// A path below a regular file cannot be made by any user, root included, so the failure is
// certain. The options themselves are well formed, hence status 1 and not 2. The name carries the
// terminal's clear-screen sequence, which must be printed as the visible text \e[2J and never sent
// raw.
TEST_F(Sweep, ADirectoryThatCannotBeMadeIsNamedEscaped) {
  std::ofstream("a-file") << "x";
  EXPECT_EQ(sweep({"--out", "a-file/\x1b[2Jruns", "--seeds", "1", "--steps", "2"}), 1);
  EXPECT_NE(err_.find("/a-file/\\e[2Jruns: Not a directory"), std::string::npos) << err_;
  EXPECT_EQ(err_.find('\x1b'), std::string::npos) << err_;
}

TEST_F(Sweep, RunsWithoutAResultAreReportedAndGiveNoCsv) {
  // Front ends that fail, and that end well without writing anything.
  const std::vector<std::pair<std::string, std::string>> simulators = {
      {"false", "ended with status 1"},
      {"true", "no QUENDRA.TMP"},
  };
  for (const auto& [simulator, says] : simulators) {
    fs::create_directory(simulator);
    // Each simulator name doubles as its directory and as the program in /bin that the stub
    // becomes. The sweep starts the `quendra` beside the simulator's path, so the stub is what
    // runs and no simulator file is made there.
    std::ofstream(fs::path(simulator) / "quendra") << "#!/bin/sh\nexec /bin/" << simulator << "\n";
    // A newly written file is not executable, and without this the runs could not start at all.
    fs::permissions(fs::path(simulator) / "quendra", fs::perms::owner_all);
    tools_.simulator = fs::absolute(fs::path(simulator) / kSimulatorName).string();
    const std::string out = "out-" + simulator;
    EXPECT_EQ(sweep({"--packing-fractions", "0.1", "--seeds", "2", "--out", out}), 1);
    EXPECT_NE(err_.find("no result from run-001 (packing fraction 0.1, seed 1)"), std::string::npos)
        << err_;
    // A run that ends with status 0 but leaves no result file counts as failed just like one that
    // ends with status 1.
    EXPECT_NE(err_.find(says), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(fs::path(out) / kSweepCsvName));
  }
  tools_.simulator = (directory_ / "no-such-simulator").string();
  // Nothing can be started from this path, which is found out before the output directory is made,
  // so no empty "missing" is left behind.
  EXPECT_EQ(sweep({"--packing-fractions", "0.1", "--out", "missing"}), 1);
  EXPECT_NE(err_.find("cannot run the simulator"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(Sweep, AnInterruptStopsTheRunsAndKeepsNoPartialResult) {
  const fs::path quendra = builtProgram("quendra");
  ASSERT_TRUE(fs::exists(quendra)) << "build quendra before this test";
  // Four long runs with two at a time: two are in progress when the interrupt comes and two have
  // not begun.
  const pid_t pid = start({quendra.string(), "sweep", "--packing-fractions", "0.3", "--seeds", "4",
                           "--updates", "30000", "--jobs", "2", "--out", "stopped"});
  // Until both runs have started (a sweep's only children while it runs);
  // the guard only turns a sweep that never starts them into a failure.
  std::vector<pid_t> runs;
  // Each pass reads the list of children again. At a millisecond or more a pass, 60000 passes wait
  // at least a minute before giving up.
  for (int polls = 0; polls < 60000 && (runs = childrenOf(pid)).size() < 2; ++polls) {
    if (stateAndParent(pid).first == 'Z') break;  // ended: what it said is below
    usleep(1000);
  }
  ASSERT_EQ(runs.size(), 2u) << "two runs started: " << fileText("program.err");
  // Held still, so that neither can end before the interrupt, however slow
  // the machine is to deliver it; the sweep then kills them where they stand.
  for (pid_t run : runs) kill(run, SIGSTOP);
  for (pid_t run : runs) {
    for (int polls = 0; polls < 60000 && stateAndParent(run).first != 'T'; ++polls) usleep(1000);
    // The parent is compared along with the state, so a process that merely took over the number
    // of an ended run does not pass for it.
    ASSERT_EQ(stateAndParent(run), std::make_pair('T', pid)) << "a run ended before it was held";
  }
  ASSERT_FALSE(fs::exists("stopped/run-003")) << "no run has finished, so no third began";
  // The signal goes to the sweep's process alone and not to its group, so the runs do not receive
  // it and the sweep has to end them. As they are stopped, SIGKILL acts at once where SIGTERM
  // would stay pending until they are continued.
  kill(pid, SIGINT);
  // Until the sweep has ended its runs; the guard turns a sweep that leaves
  // them held into a failure, not a hang.
  std::vector<pid_t> left = childrenOf(pid);
  for (int polls = 0; polls < 60000 && !left.empty(); ++polls) {
    usleep(1000);
    left = childrenOf(pid);
  }
  EXPECT_TRUE(left.empty()) << "the interrupt left the runs going";
  // Reached with something in the list only after a failure, and keeps stopped processes from
  // outliving the test.
  for (pid_t run : left) kill(run, SIGKILL);
  // 130 is 128 + 2, the shell's status for an end by SIGINT. finish comes after the children are
  // gone, so it does not wait on a sweep stuck behind a held run.
  EXPECT_EQ(finish(pid), 130) << err_;
  EXPECT_NE(err_.find("interrupted after 0 of 4 runs"), std::string::npos) << err_;
  EXPECT_NE(err_.find("the same command resumes the sweep: "), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(fs::path("stopped") / kSweepCsvName));
  for (const auto& entry : fs::directory_iterator("stopped")) {
    // Plain files may remain in the directory, but a run directory left here could be taken for a
    // result by a later --collect.
    EXPECT_FALSE(entry.is_directory()) << "the stopped runs leave nothing to be collected: "
                                       << entry.path();
  }
}

// Between walls each plot draws hard spheres in that walled box beside the
// bulk fluid, with a legend entry saying so; a periodic sweep, or one whose
// runs are in different boxes, draws the bulk fluid alone.
TEST(SweepPlots, TheWalledBoxPredictionIsDrawnForSweepsBetweenWallsAlone) {
  // Sets the three fields that decide whether a walled curve is drawn. In the cases below boundary
  // 1 is walls and 2 periodic; container 1 is a cube and 2 a sphere.
  auto rowOf = [](long molecules, long boundary, long container) {
    SweepRow row;
    row.molecules = molecules;
    row.boundary = boundary;
    row.container = container;
    return row;
  };
  struct Case {
    std::vector<SweepRow> rows;
    const char* legend;  // the walled box's legend entry, or nothing
  };
  // The last three cases each change one field between two rows: boundary, molecules, container.
  // One differing row is enough to drop the walled curve.
  const Case cases[] = {
      {{rowOf(100, 1, 1), rowOf(100, 1, 1)}, "'hard spheres in this walled box (100 in a cube)'"},
      {{rowOf(200, 1, 2)}, "'hard spheres in this walled box (200 in a sphere)'"},
      {{rowOf(100, 2, 1), rowOf(100, 2, 1)}, nullptr},
      {{rowOf(100, 1, 1), rowOf(100, 2, 1)}, nullptr},
      {{rowOf(100, 1, 1), rowOf(200, 1, 1)}, nullptr},
      {{rowOf(100, 1, 1), rowOf(100, 1, 2)}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string script = gnuplotScript("a gas", walledSweepOf(c.rows));
    auto count = [&script](const std::string& text) {
      size_t n = 0;
      // Moves on by one character after each match, so every occurrence in the script is counted.
      for (size_t at = script.find(text); at != std::string::npos; at = script.find(text, at + 1)) {
        ++n;
      }
      return n;
    };
    // The title is left without its closing quote, so it matches in both plots whatever follows
    // these words.
    EXPECT_EQ(count("title 'hard spheres, bulk fluid"), 2u) << script;
    if (c.legend == nullptr) {
      // Without a common box even the data block must be missing, not just the curve that would
      // use it.
      EXPECT_EQ(script.find("$walled"), std::string::npos) << script;
      continue;
    }
    EXPECT_EQ(count("$walled using"), 2u) << "both plots: " << script;
    EXPECT_EQ(count(std::string("title ") + c.legend), 2u) << script;
  }

  // The walled curve is the table's prediction for that box: at packing
  // fraction 0.05 100 molecules fill a cube of edge (100 pi / 0.3)^(1/3) d.
  const std::string script = gnuplotScript("", walledSweepOf({rowOf(100, 1, 1)}));
  // The search starts at the walled data block, so a 0.05 row in an earlier block is not picked
  // up, and the leading newline ties the match to the start of a row. If the block is missing, the
  // result is npos and the next check fails.
  const size_t at = script.find("\n0.05,", script.find("$walled << EOD"));
  ASSERT_NE(at, std::string::npos) << script;
  const std::vector<std::string> point = fields(script.substr(at + 1, script.find('\n', at + 1) - at - 1));
  ASSERT_EQ(point.size(), 4u);
  const double pi = 3.141592653589793;
  // The edge is in molecule diameters: L^3 = 100 pi / (6 x 0.05) = 100 pi / 0.3, about 1047, so L
  // is about 10.15.
  const WalledBox box{WalledShape::Cube, std::cbrt(100 * pi / 0.3), 100};
  const double factor = walledCollisionFactor(box, 0.05);
  // The factor scales just the excess over 1, the part of Z that collisions add, and leaves the
  // ideal gas's 1 alone. The contact value below is scaled whole.
  EXPECT_NEAR(std::stod(point[1]), 1 + (hardSphereZ(0.05) - 1) * factor, 1e-7);
  EXPECT_NEAR(std::stod(point[3]), contactValue(0.05) * factor, 1e-7);
}

TEST(SweepMeans, OneSeedGivesNoErrorBarRatherThanPlusMinusZero) {
  SweepMean one;
  one.packingFraction = 0.1;
  one.runs = 1;
  one.zMean = 1.5;
  one.collisionRatioMean = 1.3;
  SweepMean four = one;
  // Copied from `one`, so the two points differ just in the fields set below.
  four.packingFraction = 0.2;
  four.runs = 4;
  four.zStandardError = 0.0123;
  const std::string table = sweepMeansTable({one, four});
  const std::vector<std::string> rows = lines(table);
  // Two heading lines, one line for each point, and the note about the missing error bar.
  ASSERT_EQ(rows.size(), 5u) << table;
  EXPECT_EQ(rows[2].find("+/-"), std::string::npos) << rows[2];
  EXPECT_NE(rows[2].find("(one run)"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find("+/- 0.0123"), std::string::npos) << rows[3];
  EXPECT_EQ(rows[4], "one seed gives no error bar: --seeds 2 or more measures the spread over seeds");
  // Two heading lines and one point: the note has gone.
  EXPECT_EQ(lines(sweepMeansTable({four})).size(), 3u) << "no note when every point has seeds";
}

TEST(SweepProgress, BarShowsRunsFinishedOfAllAndTheTime) {
  // The arguments are runs finished, running and in all, then seconds. Finished runs alone fill
  // the 30 places: 12 of 24 gives 15. The time is cut and not rounded, so 67.9 s shows as 1:07.
  EXPECT_EQ(sweepProgressText(12, 4, 24, 67.9),
            "[###############...............] 12 of 24 runs, 4 running, 1:07");
  EXPECT_EQ(sweepProgressText(0, 2, 3, 0),
            "[..............................] 0 of 3 runs, 2 running, 0:00");
  EXPECT_EQ(sweepProgressText(3, 0, 3, 5),
            "[##############################] 3 of 3 runs, 0 running, 0:05");
}

}  // namespace
}  // namespace quendra
