// Printed jobs: one self-contained line each, for GNU parallel or an array
// job, made one by one as they are printed, so that a million of them stream
// in the memory of one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "request/result_table.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_test_support.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

using PrintedJobs = SweepTest;

TEST_F(PrintedJobs, PrintedJobsStayOnOneLineForALinePerJobRunner) {
  const std::vector<std::string> runs = {"--packing-fractions", "0.05,0.25", "--seeds", "1",
                                         "--molecules", "20", "--updates", "2"};
  auto with = [&runs](std::vector<std::string> more) {
    more.insert(more.begin(), runs.begin(), runs.end());
    return more;
  };
  // A line break in the path put the rest of a job on a line of its own,
  // outside the quotes: GNU parallel ran it as a command of its own.
  for (const std::string out : {"evil\ntouch injected", "tab\there", "bell\a"}) {
    EXPECT_EQ(sweep(with({"--print-jobs", "--out", out})), 2) << out;
    EXPECT_EQ(out_, "") << "no job printed";
    EXPECT_NE(err_.find("--out holds a control character"), std::string::npos) << err_;
    EXPECT_EQ(lines(err_).size(), 1u) << err_;
  }
  EXPECT_FALSE(fs::exists("injected"));

  // Through GNU parallel itself, with a path the shell must be kept from reading.
  if (!onPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string printed = "printed 'jobs' $HOME; touch injected";
  ASSERT_EQ(sweep(with({"--print-jobs", "--out", printed})), 0) << err_;
  std::ofstream("jobs.txt") << out_;
  ASSERT_EQ(finish(start({"/bin/sh", "-c", "parallel --will-cite < jobs.txt"})), 0) << err_;
  EXPECT_FALSE(fs::exists("injected"));
  EXPECT_TRUE(fs::exists(fs::path(printed) / "run-001" / kResultFileName));
  EXPECT_TRUE(fs::exists(fs::path(printed) / "run-002" / kResultFileName));
}

// A plan of printed jobs holds no run: each is made as it is printed, and is
// the run a sweep that runs them makes.
TEST(SweepPlan, PrintedJobsAreMadeOneByOneAsTheSweepsOwnRuns) {
  const std::vector<std::string> million = {"--seeds", "1000", "--steps", "1000",
                                            "--print-jobs"};
  const SweepOptionsOutcome printed = parseSweepOptions(million, 2);
  ASSERT_TRUE(printed.proceed) << printed.text;
  EXPECT_TRUE(printed.plan.runs.empty());
  ASSERT_EQ(sweepRunCount(printed.plan), 1000000u);
  const SweepRun last = planSweepRun(printed.plan, 999999);
  EXPECT_EQ(last.directoryName, "run-1000000");
  EXPECT_EQ(last.seed, 1000);
  EXPECT_EQ(last.packingFraction, 0.3);

  const std::vector<std::string> small = {"--packing-fractions", "0.05,0.2,0.25", "--seeds", "2",
                                          "--seed-base", "7", "--molecules", "20"};
  const SweepOptionsOutcome run = parseSweepOptions(small, 2);
  ASSERT_TRUE(run.proceed) << run.text;
  ASSERT_EQ(run.plan.runs.size(), 6u);
  for (size_t k = 0; k < run.plan.runs.size(); ++k) {
    const SweepRun made = planSweepRun(run.plan, k);
    const SweepRun& planned = run.plan.runs[k];
    EXPECT_EQ(made.number, static_cast<int>(k) + 1);
    EXPECT_EQ(made.directoryName, planned.directoryName);
    EXPECT_EQ(made.packingFraction, planned.packingFraction);
    EXPECT_EQ(made.seed, planned.seed);
    EXPECT_EQ(made.frontEndArguments, planned.frontEndArguments);
    EXPECT_EQ(made.words, planned.words);
  }
  EXPECT_EQ(run.plan.runs[3].seed, 8);
  EXPECT_EQ(run.plan.runs[3].packingFraction, 0.2);
}

// A million printed jobs in a quarter of a gigabyte of address space: the
// first come at once, whatever the number of jobs (the whole plan, made
// first, took 1.2 GB and ran out of memory before printing anything).
TEST_F(PrintedJobs, AMillionPrintedJobsStreamInTheMemoryOfOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#else
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string quendra = builtProgram("quendra").string();
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{256L << 20, 256L << 20};
    setrlimit(RLIMIT_AS, &limit);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(quendra.c_str(), quendra.c_str(), "sweep", "--seeds", "1000", "--steps", "1000",
          "--print-jobs", "--out", "million", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  FILE* jobs = fdopen(pipeEnds[0], "r");
  ASSERT_NE(jobs, nullptr);
  std::vector<std::string> first;
  char line[4096];
  while (first.size() < 3 && std::fgets(line, sizeof line, jobs) != nullptr) first.push_back(line);
  std::fclose(jobs);  // the rest of the stream ends on a closed pipe
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(first.size(), 3u) << "status " << status;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
  for (size_t k = 0; k < first.size(); ++k) {
    const std::string name = "run-000000" + std::to_string(k + 1);
    EXPECT_EQ(first[k].rfind("mkdir -p ", 0), 0u) << first[k];
    EXPECT_NE(first[k].find("/million/" + name + " && cd "), std::string::npos) << first[k];
  }
  EXPECT_FALSE(fs::exists("million")) << "a reader that stopped reading leaves no plan";
#endif
}

}  // namespace
}  // namespace quendra
