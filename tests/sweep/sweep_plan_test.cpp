// A sweep collects only what finished: the plan it leaves names every run, so
// that a run cut short by a signal, one that never began and one killed with
// its sweep are each listed with the line that runs just those again; a sweep
// killed outright is resumed by its own command; and its Slurm arrays split a
// plan at the cluster's limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sweep/sweep_collect.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_plan_file.h"
#include "sweep/sweep_results.h"
#include "sweep/sweep_slurm.h"
#include "sweep/sweep_test_support.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

// Until `done` holds, or a minute has gone (then the test fails on what it checks).
template <typename Condition>
void waitFor(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The lines of `text` that start with two blanks: the lines to run.
std::vector<std::string> indented(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : lines(text)) {
    if (line.rfind("  ", 0) == 0) found.push_back(line.substr(2));
  }
  return found;
}

std::string lineStarting(const std::vector<std::string>& candidates, const std::string& start) {
  for (const std::string& line : candidates) {
    if (line.rfind(start, 0) == 0) return line;
  }
  ADD_FAILURE() << "no line starts with " << start;
  return "false";
}

class SweepPlanTest : public SweepTest {
 protected:
  // Three runs of about a second each: long enough to be stopped in the middle.
  const std::vector<std::string> runs_ = {"--packing-fractions", "0.1", "--seeds",   "3",
                                          "--molecules",         "30",  "--updates", "300"};
  std::vector<std::string> with(std::vector<std::string> more) const {
    more.insert(more.begin(), runs_.begin(), runs_.end());
    return more;
  }
  // The same sweep run here, for the bytes every other way must give.
  std::string referenceCsv() {
    EXPECT_EQ(sweep(with({"--out", "reference", "--jobs", "3"})), 0) << err_;
    return fileText(fs::path("reference") / kSweepCsvName);
  }
};

TEST_F(SweepPlanTest, CutShortAndMissingRunsAreNamedWithTheLineThatRerunsJustThem) {
  ASSERT_EQ(sweep(with({"--print-jobs", "--out", "printed"})), 0) << err_;
  const std::vector<std::string> jobs = lines(out_);
  ASSERT_EQ(jobs.size(), 3u);
  // Run 1 to its end; run 2 stopped by SIGTERM, as scancel and a time limit
  // stop it (it then writes its files as on Escape); run 3 never begins.
  ASSERT_EQ(finish(start({"/bin/sh", "-c", jobs[0]})), 0) << err_;
  const SweepOptionsOutcome parsed = parseSweepOptions(with({"--print-jobs"}), 2);
  ASSERT_TRUE(parsed.proceed);
  const SweepLaunch second =
      sweepLaunch(planSweepRun(parsed.plan, 1), fs::absolute("printed").string(), tools_.simulator);
  fs::create_directory(second.workingDirectory);
  std::vector<std::string> direct = {"/usr/bin/env", "--chdir=" + second.workingDirectory};
  direct.insert(direct.end(), second.arguments.begin(), second.arguments.end());
  const pid_t stopped = start(direct);
  // Its first line comes once its stop signals are taken.
  waitFor([] { return fileText("program.out").find("quendra-sim ") != std::string::npos; });
  // Held while the signal is sent, so that it cannot reach its end first: on
  // the continue it takes the pending SIGTERM before it runs on.
  kill(stopped, SIGSTOP);
  waitFor([stopped] { return stateAndParent(stopped).first == 'T'; });
  kill(stopped, SIGTERM);
  kill(stopped, SIGCONT);
  ASSERT_EQ(finish(stopped), 0) << "a stop signal ends the run as Escape does: " << err_;
  ASSERT_TRUE(fs::exists(fs::path(second.workingDirectory) / kResultFileName));

  tools_.gnuplot = "quendra-test-no-gnuplot";
  EXPECT_EQ(sweep({"--collect", "printed"}), 1)
      << "a sweep with runs missing is not collected whole";
  EXPECT_NE(err_.find("run-002 (packing fraction 0.1, seed 2): "), std::string::npos) << err_;
  EXPECT_NE(err_.find("cut short by a signal"), std::string::npos) << err_;
  EXPECT_NE(err_.find("run-003 (packing fraction 0.1, seed 3): "), std::string::npos) << err_;
  EXPECT_NE(err_.find("the run never began"), std::string::npos) << err_;
  EXPECT_NE(err_.find("2 of the 3 runs of printed did not finish"), std::string::npos) << err_;
  const std::vector<std::string> reruns = indented(err_);
  const std::string jobsFile = fs::absolute(fs::path("printed") / kSweepJobsName).string();
  EXPECT_EQ(lineStarting(reruns, "sed "), "sed -n '2,3p' " + jobsFile + " | parallel --will-cite");
  const std::string here = lineStarting(reruns, builtProgram("quendra").string() + " sweep ");
  EXPECT_EQ(lines(fileText(fs::path("printed") / kSweepCsvName)).size(), 2u)
      << "the finished run alone, under the header";

  // The local line resumes the sweep: just the two runs, and then it is whole.
  ASSERT_EQ(finish(start({"/bin/sh", "-c", here})), 0) << err_;
  EXPECT_NE(err_.find("resuming: 1 of the 3 runs have their results; running the other 2"),
            std::string::npos)
      << err_;
  ASSERT_EQ(sweep({"--collect", "printed"}), 0) << err_;
  EXPECT_EQ(fileText(fs::path("printed") / kSweepCsvName), referenceCsv());
}

TEST_F(SweepPlanTest, APrintedSweepThatRanIsNotPrintedAgainNorIsAnotherSweepMixedIn) {
  tools_.gnuplot = "quendra-test-no-gnuplot";
  // Printing the same plan again before any run began is harmless.
  for (int time = 0; time < 2; ++time) {
    ASSERT_EQ(sweep(with({"--print-jobs", "--out", "sweep"})), 0) << err_;
  }
  ASSERT_EQ(sweep(with({"--out", "sweep", "--jobs", "3"})), 0) << "runs the printed plan: " << err_;
  struct Case {
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {with({"--print-jobs", "--out", "sweep"}), "its runs have begun: quendra sweep --collect"},
      {{"--packing-fractions", "0.2", "--out", "sweep"}, "holds another sweep"},
      {{"--packing-fractions", "0.2", "--print-jobs", "--out", "sweep"}, "holds another sweep"},
  };
  const std::string csv = fileText(fs::path("sweep") / kSweepCsvName);
  for (const Case& c : cases) {
    EXPECT_EQ(sweep(c.arguments), 2) << c.arguments.back();
    EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
    EXPECT_EQ(lines(err_).size(), 1u) << err_;
    EXPECT_EQ(out_, "");
  }
  EXPECT_NE(err_.find("rm -r "), std::string::npos) << "says how to clear it: " << err_;
  EXPECT_EQ(fileText(fs::path("sweep") / kSweepCsvName), csv);

  // A misspelt directory to collect makes no directory, with or without --out.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--collect", "sweeep"},
        {"--collect", "sweep", "sweeep", "--out", "all"}}) {
    EXPECT_EQ(sweep(arguments), 1);
    EXPECT_NE(err_.find("--collect sweeep: no such directory"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists("sweeep"));
    EXPECT_FALSE(fs::exists("all"));
  }
}

TEST_F(SweepPlanTest, ASweepKilledOutrightIsResumedByItsOwnCommand) {
  const std::string reference = referenceCsv();
  const fs::path quendra = builtProgram("quendra");
  for (const int signal : {SIGKILL, SIGQUIT}) {
    SCOPED_TRACE(signal);
    const std::string out = "killed-" + std::to_string(signal);
    std::vector<std::string> command = {quendra.string(), "sweep"};
    for (const std::string& argument : with({"--jobs", "1", "--out", out})) {
      command.push_back(argument);
    }
    const pid_t pid = start(command);
    waitFor([&] { return fs::exists(fs::path(out) / "run-001"); });
    // Held still, so that the sweep is surely going while another tries.
    kill(pid, SIGSTOP);
    EXPECT_EQ(sweep(with({"--out", out})), 2);
    EXPECT_NE(err_.find("is taken by a sweep that runs now (process " + std::to_string(pid) + ")"),
              std::string::npos)
        << err_;
    kill(pid, signal);
    kill(pid, SIGCONT);
    EXPECT_EQ(finish(pid), 128 + signal);
    ASSERT_TRUE(fs::exists(fs::path(out) / ".quendra-sweep")) << "the lock of a sweep now gone";

    ASSERT_EQ(sweep(with({"--out", out, "--jobs", "3"})), 0) << err_;
    EXPECT_NE(err_.find("quendra sweep: resuming: "), std::string::npos) << err_;
    EXPECT_EQ(fileText(fs::path(out) / kSweepCsvName), reference);
    EXPECT_FALSE(fs::exists(fs::path(out) / ".quendra-sweep"));
  }
}

TEST(SweepSlurm, APlanPastTheArrayLimitIsSplitIntoArraysThatEachSubmitAlone) {
  struct Case {
    size_t runs;
    int perTask;
    long maxArraySize;
    std::vector<std::string> submit;  // after "sbatch --array=", before " S "
    std::vector<int> rerun;
    std::vector<std::string> rerunLines;
  };
  const Case cases[] = {
      {4, 1, 1001, {"1-4 S 0"}, {2, 3}, {"2-3 S 0"}},
      {1500,
       1,
       1001,
       {"1-1000 S 0", "1-500 S 1000"},
       {7, 13, 1000, 1001, 1500},
       {"7,13,1000 S 0", "1,500 S 1000"}},
      {25, 1, 11, {"1-10 S 0", "1-10 S 10", "1-5 S 20"}, {25}, {"5 S 20"}},
      // Two runs a task: runs 3 and 4 are task 2, run 23 is task 12.
      {25, 2, 11, {"1-10 S 0", "1-3 S 10"}, {3, 4, 23}, {"2 S 0", "2 S 10"}},
  };
  for (const Case& c : cases) {
    SlurmSettings settings;
    settings.runsPerTask = c.perTask;
    settings.maxArraySize = c.maxArraySize;
    const SlurmArrays arrays = slurmArraysOf(settings, "S");
    std::vector<std::string> expected;
    for (const std::string& line : c.submit) expected.push_back("sbatch --array=" + line);
    EXPECT_EQ(sbatchLines(arrays, c.runs, 0), expected) << c.runs << " runs";
    expected.clear();
    for (const std::string& line : c.rerunLines) expected.push_back("sbatch --array=" + line);
    EXPECT_EQ(sbatchRerunLines(arrays, c.rerun), expected) << c.runs << " runs";
  }
  SlurmSettings throttled;
  throttled.throttle = 8;
  EXPECT_EQ(sbatchLines(slurmArraysOf(throttled, "S"), 3, 8),
            std::vector<std::string>{"sbatch --array=1-3%8 S 0"});
}

TEST_F(SweepTest, EachArrayTaskRunsTheLinesOfItsTaskAndOffset) {
  // Jobs that say which line they are, in a directory the shell must be kept from reading.
  const std::string where = fs::absolute("it's here").string();
  fs::create_directory(where);
  std::ofstream jobs(fs::path(where) / "jobs.txt");
  for (int k = 1; k <= 7; ++k) jobs << "echo " << k << " >> ran.txt\n";
  jobs.close();
  SlurmSettings settings;
  settings.runsPerTask = 2;
  settings.maxArraySize = 3;
  settings.throttle = 2;
  const SlurmArrays arrays = slurmArraysOf(settings, "array.sh");
  const std::string script = slurmScript(settings, arrays, 7, where, where + "/jobs.txt");
  std::ofstream("array.sh") << script;
  EXPECT_NE(script.find("#SBATCH --array=1-2%2\n"), std::string::npos) << script;
  EXPECT_NE(script.find("#SBATCH --output=\"" + where + "/slurm-%A_%a.out\"\n"),
            std::string::npos)
      << "quoted, as the directory holds a blank: " << script;
  EXPECT_NE(script.find("#SBATCH --time=1:00:00\n#SBATCH --mem=1G\n"), std::string::npos);
  struct Case {
    const char* task;
    const char* offset;  // nullptr: none given
    int status;
    std::string ran;
  };
  const Case cases[] = {
      {"1", nullptr, 0, "1\n2\n"}, {"2", "0", 0, "3\n4\n"}, {"2", "2", 0, "7\n"},
      {"1", "2", 0, "5\n6\n"},     {"3", "2", 2, ""},       {"0", "0", 2, ""},
      {"1", "x", 2, ""},           {"", "0", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.task) + " " + (c.offset ? c.offset : "-"));
    fs::remove("ran.txt");
    std::vector<std::string> command = {
        "/usr/bin/env", std::string("SLURM_ARRAY_TASK_ID=") + c.task, "/bin/bash", "array.sh"};
    if (c.offset != nullptr) command.push_back(c.offset);
    EXPECT_EQ(finish(start(command)), c.status) << err_;
    EXPECT_EQ(fs::exists("ran.txt") ? fileText("ran.txt") : "", c.ran);
  }
}

}  // namespace
}  // namespace quendra
