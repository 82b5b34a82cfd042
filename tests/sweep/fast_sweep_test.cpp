// Sweeps of gases too large for the exact simulator: each run is the front
// end on the fast engine, here or through printed commands, and the CSV is
// the same either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "request/fast_run_summary.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_results.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_test_support.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

// Checks sweeps of 1000 molecules from three sides: equal results by different routes, collecting
// damaged results, and refusing unsuitable options. Sweeps run either in this process through
// sweep() or as child processes through runProgram(), and both leave their output in out_ and
// err_. Each new call replaces that text, so a test must check or save it before the next one.
// Relative paths such as "here" and "runs" are shared by the sweep, the child processes and the
// file checks, so all depend on the same working directory.
class FastSweep : public testing::SweepTest {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    // Set after the base SetUp so that this name is the one that stands when the test body runs.
    tools_.gnuplot = "quendra-test-no-gnuplot";
  }

  // Runs a program here to its end, its output in out_ and err_; returns its status.
  int runProgram(const std::vector<std::string>& arguments) { return finish(start(arguments)); }
};

TEST_F(FastSweep, JobsHereAndPrintedCommandsWithCollectGiveTheSameCsv) {
  const fs::path quendra = builtProgram("quendra");
  ASSERT_TRUE(fs::exists(quendra)) << "build quendra before this test";
  // 0.4 is beyond the exact simulator's limit; the lattice start reaches it.
  const std::vector<std::string> runs = {
      "--molecules", "1000",    "--packing-fractions", "0.1,0.4", "--seeds",         "2",
      "--start",     "lattice", "--run-length",        "10",      "--equilibration", "2"};
  // Takes its argument by value and puts the shared options first, so the routes differ only in
  // what follows them.
  auto with = [&runs](std::vector<std::string> more) {
    more.insert(more.begin(), runs.begin(), runs.end());
    return more;
  };

  ASSERT_EQ(sweep(with({"--jobs", "1", "--out", "here"})), 0) << err_;
  EXPECT_NE(err_.find("4 runs (2 packing fractions x 2 seeds, 1000 molecules)"), std::string::npos)
      << err_;
  EXPECT_TRUE(fs::exists(fs::path("here") / "run-004" / kFastSummaryName));

  // Three jobs at once may finish in another order than one at a time; the comparison below
  // requires the files not to show it.
  std::vector<std::string> program = {quendra.string(), "sweep"};
  for (const std::string& argument : with({"--jobs", "3", "--out", "three"})) {
    program.push_back(argument);
  }
  ASSERT_EQ(runProgram(program), 0) << err_;

  ASSERT_EQ(sweep(with({"--print-jobs", "--out", "printed"})), 0) << err_;
  const std::vector<std::string> commands = lines(out_);
  ASSERT_EQ(commands.size(), 4u);
  for (const std::string& command : commands) {
    EXPECT_NE(command.find(quendra.string() + " --engine fast "), std::string::npos) << command;
    EXPECT_NE(command.find(" --summary " + std::string(kFastSummaryName)), std::string::npos)
        << command;
    EXPECT_EQ(command.find("--updates"), std::string::npos) << "no exact-run defaults";
    EXPECT_EQ(command.find("--molecules-as"), std::string::npos) << "no exact-run defaults";
  }
  // Written before the next runProgram replaces out_; the temporary stream closes at the end of
  // this statement, so the shell reads a complete file.
  std::ofstream("jobs.sh") << out_;
  ASSERT_EQ(runProgram({"/bin/sh", "jobs.sh"}), 0) << err_;
  // The printed commands only make the runs; this step gathers them into the CSV and means files
  // compared below.
  ASSERT_EQ(sweep({"--collect", "printed"}), 0) << err_;

  const std::string csv = fileText(fs::path("here") / kSweepCsvName);
  EXPECT_EQ(fileText(fs::path("three") / kSweepCsvName), csv);
  EXPECT_EQ(fileText(fs::path("printed") / kSweepCsvName), csv);
  const std::string means = fileText(fs::path("here") / kSweepMeansName);
  EXPECT_EQ(fileText(fs::path("three") / kSweepMeansName), means);
  EXPECT_EQ(fileText(fs::path("printed") / kSweepMeansName), means);

  const auto rows = csvRows(fs::path("here") / kSweepCsvName);
  ASSERT_EQ(rows.size(), 4u);
  // The seed varies fastest, so rows 0 and 1 are packing fraction 0.1 and rows 2 and 3 are 0.4.
  const std::pair<std::string, std::string> expected[] = {
      {"0.1", "1"}, {"0.1", "2"}, {"0.4", "1"}, {"0.4", "2"}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(rows[k].at("packing_fraction"), expected[k].first);
    EXPECT_EQ(rows[k].at("seed"), expected[k].second);
    EXPECT_EQ(rows[k].at("molecules"), "1000");
    EXPECT_EQ(rows[k].at("boundary"), "periodic") << "the sweep's default boundary";
    EXPECT_EQ(rows[k].at("histogram_updates"), "0");
    // 1000 molecules times the run length of 10 gives 10000; counting the equilibration of 2 as
    // well would give 12000.
    EXPECT_EQ(rows[k].at("pair_collisions"), "10000");
  }
  EXPECT_NE(rows[0].at("z_measured"), rows[1].at("z_measured")) << "seeds differ";
  EXPECT_NEAR(std::stod(rows[2].at("z_measured")),
              std::stod(rows[2].at("z_kolafa_labik_malijevsky")), 0.3)
      << "a dense gas near its equation of state";
  EXPECT_NEAR(std::stod(rows[0].at("collision_rate_ratio")), std::stod(rows[0].at("enskog_factor")),
              0.1);
}

TEST_F(FastSweep, CollectReportsASummaryThatLacksAColumn) {
  fs::create_directories("runs/a");
  // The header has only two columns, so the file exists and has a data row but cannot supply all
  // the values collecting needs.
  std::ofstream("runs/a/" + std::string(kFastSummaryName)) << "molecules,Z\n1000,1.5\n";
  fs::create_directories("runs/b");
  // One call must report both directories, so the first bad run may not end the collecting.
  EXPECT_EQ(sweep({"--collect", "runs"}), 1);
  EXPECT_NE(err_.find(std::string("runs/a/") + kFastSummaryName), std::string::npos) << err_;
  EXPECT_NE(err_.find("no finite"), std::string::npos) << err_;
  EXPECT_NE(err_.find("runs/b: no QUENDRA.TMP"), std::string::npos) << err_;
}

TEST_F(FastSweep, OptionsTheFastRunsCannotTakeAreRefusedBeforeAnyRun) {
  // Each case pairs the arguments with the option the message must name. With 1000 molecules, 0.4
  // is refused through --start, because a lattice start reaches it, while 0.7 is refused as a
  // packing fraction. The last case leaves out --molecules, and there 0.4 itself is refused.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--molecules", "1000", "--updates", "10"}, "--updates"},
      {{"--molecules", "1000", "--summary", "s.csv"}, "--summary"},
      {{"--molecules", "1000", "--packing-fractions", "0.1,0.7"}, "--packing-fractions"},
      {{"--molecules", "1000", "--packing-fractions", "0.4"}, "--start"},
      {{"--molecules", "1000", "--collisions", "off"}, "--collisions"},
      {{"--packing-fractions", "0.4"}, "--packing-fractions"},
  };
  for (const auto& [arguments, option] : cases) {
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(sweep(arguments), 2);
    EXPECT_EQ(err_.rfind("quendra sweep: ", 0), 0u) << err_;
    EXPECT_NE(err_.find(option), std::string::npos) << err_;
    // The first line break must be the last character. Empty text would also satisfy this, since
    // both sides wrap to the same value, but the prefix check above rules that out.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
  }
  // Holds for all the cases together, as the test itself writes no file.
  EXPECT_TRUE(fs::is_empty(".")) << "a refused sweep makes no directory";
}

}  // namespace
}  // namespace quendra
