// Faults from outside on a sweep: its runs end with it however it ends, two
// sweeps into one directory never mix, a minute's fuzz of what --collect
// reads, and runs killed, cut short, failed and never begun, after which
// --collect takes only what finished and the line it prints makes the sweep
// whole. Every child has a watchdog that kills it and fails the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fastengine/fast_gas.h"
#include "request/fast_run_summary.h"
#include "run/run_fixture.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_options.h"
#include "sweep/sweep_results.h"
#include "validation/fault_child.h"

namespace quendra::validation {
namespace {

using testing::fileText;
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) found.push_back(line);
  return found;
}

// The processes whose working directory lies under `directory`.
std::vector<pid_t> processesIn(const fs::path& directory) {
  std::vector<pid_t> found;
  std::error_code error;
  const std::string prefix = fs::canonical(directory, error).string() + "/";
  if (error) return found;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", gone).string();
    if (!gone && cwd.rfind(prefix, 0) == 0) found.push_back(std::stoi(name));
  }
  return found;
}

TEST(FaultInjection, ASweepsRunsEndWithTheSweepHoweverItEnds) {
  // The runs live in process groups of their own, out of reach of a Ctrl-C at
  // the terminal; they outlived a sweep ended by HUP, QUIT or KILL and wrote
  // into its directories afterwards.
  for (int s : {SIGHUP, SIGQUIT, SIGKILL, SIGTERM}) {
    SCOPED_TRACE("signal " + std::to_string(s));
    testing::ScratchDirectory dir;
    const fs::path out = dir.path / "sweep";
    const Child sweep =
        start({QUENDRA_PROGRAM, "sweep", "--packing-fractions", "0.3", "--seeds", "2", "--jobs",
               "2", "--molecules", "200", "--updates", "30000", "--out", out.string()},
              dir.path);
    // Until both runs are going.
    long polls = 0;
    while (processesIn(out).size() < 2 && ++polls < 60000) usleep(1000);
    ASSERT_EQ(processesIn(out).size(), 2u) << fileText(dir.path / "err.txt");
    kill(sweep.pid, s);
    finish(sweep);
    polls = 0;
    while (!processesIn(out).empty() && ++polls < 60000) usleep(1000);
    EXPECT_TRUE(processesIn(out).empty()) << "runs outlived the sweep";
    for (pid_t left : processesIn(out)) kill(left, SIGKILL);
  }
}

TEST(FaultInjection, TwoSweepsIntoOneDirectoryOneRunsAndTheOtherIsRefused) {
  testing::ScratchDirectory dir;
  const fs::path out = dir.path / "shared";
  std::vector<Child> sweeps;
  for (const char* name : {"first", "second"}) {
    fs::create_directory(dir.path / name);
    sweeps.push_back(start({QUENDRA_PROGRAM, "sweep", "--packing-fractions", "0.1", "--seeds", "1",
                            "--molecules", "20", "--updates", "2", "--out", out.string()},
                           dir.path / name));
  }
  int succeeded = 0;
  for (size_t k = 0; k < sweeps.size(); ++k) {
    const fs::path own = dir.path / (k == 0 ? "first" : "second");
    const int status = finish(sweeps[k]);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) {
      ++succeeded;
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 2) << fileText(own / "err.txt");
      EXPECT_NE(fileText(own / "err.txt").find("--out"), std::string::npos)
          << fileText(own / "err.txt");
    }
  }
  EXPECT_EQ(succeeded, 1);
  const std::string csv = fileText(out / "sweep.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << "a header and one run:\n" << csv;
  EXPECT_FALSE(fs::exists(out / ".quendra-sweep")) << "the claim goes with the sweep";
}

// A result file and a fast run's summary as the programs write them.
const char* const kResultSeed =
    "    100     2     3     1     2     7     2     1     1     1\r\n"
    "   .100000E+03  .300000E+03  .340000E-09  .663363E-25  .411591E-24  .371652E-08\r\n"
    "   .100630E+07  .187318E+06  .398748E+03  .432802E+03  .248785E+13  .137495E+14\r\n"
    "   .105770E+07  .112540E+07  .132000E+03  .910000E+02  .971226E-11  .401810E+03\r\n";

// A fast run's summary as it writes it, from a short run.
std::string summarySeed() {
  fast::FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = 500;
  config.runCollisionsPerMolecule = 2;
  config.equilibrationCollisionsPerMolecule = 0;
  config.blocks = 4;
  return fastSummaryHeader() + "\n" + fastSummaryRow(fast::runFastGas(config)) + "\n";
}

// One hostile variation of `seed`: bytes changed, numbers that are none,
// fields too wide, lines lost or doubled, the whole cut short.
std::string mutated(const std::string& seed, std::mt19937& random) {
  static const char* const kTokens[] = {
      "nan", "-nan",   "inf",   "-inf", "1e99", "1e-400", "-0", "*************",  "******",
      "0",   ".0E+00", "9e307", ",",    "\r\n", "\n",     "",   "               "};
  static const char kBytes[] = "0123456789.E+- *,naif\r\n\t\x01\xff";
  std::string text = seed;
  const int changes = std::uniform_int_distribution<int>(1, 6)(random);
  for (int k = 0; k < changes && !text.empty(); ++k) {
    const size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(random);
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0:
        text[at] = kBytes[std::uniform_int_distribution<size_t>(0, sizeof kBytes - 2)(random)];
        break;
      case 1: {
        const std::string token =
            kTokens[std::uniform_int_distribution<size_t>(0, std::size(kTokens) - 1)(random)];
        const size_t length = std::min(token.size(), text.size() - at);
        text.replace(at, length, token);
        break;
      }
      case 2:
        text.erase(at, std::uniform_int_distribution<size_t>(1, 20)(random));
        break;
      case 3:
        text.insert(at, text.substr(at, std::uniform_int_distribution<size_t>(1, 80)(random)));
        break;
      case 4:
        text.resize(at);
        break;
      default: {
        // A number of the same width at a field's place.
        const size_t space = text.rfind(' ', at);
        if (space == std::string::npos) break;
        text.replace(space + 1, std::min<size_t>(3, text.size() - space - 1),
                     std::to_string(std::uniform_int_distribution<int>(-99, 999)(random)));
      }
    }
  }
  return text;
}

TEST(FaultInjection, AMinutesFuzzOfCollectedFilesNeverHangsNorPassesABadRow) {
  // Each input is collected in a child under a watchdog: a hang fails the test
  // and leaves the input that caused it.
  testing::ScratchDirectory dir;
  const fs::path run = dir.path / "runs" / "run-001";
  fs::create_directories(run);
  const fs::path kept = dir.path / "current-input";
  constexpr int kSeconds = 60;
  const Child child{fork()};
  if (child.pid == 0) {
    std::mt19937 random(15);
    const std::string seeds[] = {kResultSeed, summarySeed()};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
    long inputs = 0;
    while (std::chrono::steady_clock::now() < until) {
      const bool summary = (inputs % 2) == 1;
      // The seeds themselves first: both must be collected.
      const std::string input =
          inputs < 2 ? seeds[summary ? 1 : 0] : mutated(seeds[summary ? 1 : 0], random);
      ++inputs;
      { std::ofstream(kept, std::ios::binary) << input; }
      fs::remove(run / kResultFileName);
      fs::remove(run / kFastSummaryName);
      {
        std::ofstream(run / (summary ? kFastSummaryName : kResultFileName), std::ios::binary)
            << input;
      }
      const CollectedResults collected = collectResults({(dir.path / "runs").string()});
      if (collected.rows.size() + collected.problems.size() != 1) _exit(3);
      if (inputs <= 2 && collected.rows.size() != 1) _exit(6);
      for (const SweepRow& row : collected.rows) {
        if (!sweepRowRefusal(row).empty()) _exit(4);
      }
      const std::string csv = sweepCsv(collected.rows) + sweepMeansCsv(sweepMeans(collected.rows));
      if (csv.find("nan") != std::string::npos || csv.find("inf") != std::string::npos) _exit(5);
    }
    std::printf("collected %ld hostile inputs in %d s\n", inputs, kSeconds);
    std::fflush(stdout);
    _exit(0);
  }
  const int status = finish(child, kSeconds + 120);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "status " << status << " on this input:\n"
      << fileText(kept);
}

// A printed sweep whose runs end in every way: to their end, killed (KILL)
// or stopped (TERM, as scancel and a time limit stop them) at random moments,
// failed before they ran (a directory stands at the summary's name), or
// never begun (cancelled while they waited). --collect must take exactly the
// runs that finished, each the very row the whole sweep gives it, name every
// other, and the line it prints must make the sweep whole, to the bytes of
// the same sweep run here.
TEST(FaultInjection, CollectTakesOnlyTheRunsThatFinishedHoweverTheOthersEnded) {
  testing::ScratchDirectory dir;
  // Ten runs of about a second each.
  const std::vector<std::string> runs = {QUENDRA_PROGRAM, "sweep", "--packing-fractions", "0.1,0.2",
                                         "--seeds",       "5",     "--molecules",         "30",
                                         "--updates",     "300"};
  auto with = [&runs](std::vector<std::string> more) {
    more.insert(more.begin(), runs.begin(), runs.end());
    return more;
  };
  const int reference = finish(start(with({"--out", "reference", "--jobs", "4"}), dir.path));
  ASSERT_EQ(reference, 0) << fileText(dir.path / "err.txt");
  ASSERT_EQ(finish(start(with({"--print-jobs", "--out", "printed"}), dir.path)), 0)
      << fileText(dir.path / "err.txt");
  const SweepOptionsOutcome plan =
      parseSweepOptions(std::vector<std::string>(runs.begin() + 2, runs.end()), 2);
  ASSERT_TRUE(plan.proceed);

  enum class Fate { Whole, Killed, Stopped, Failed, NeverBegun };
  const Fate fates[] = {Fate::Whole,   Fate::Killed,  Fate::Stopped,    Fate::Failed,
                        Fate::Killed,  Fate::Stopped, Fate::NeverBegun, Fate::Whole,
                        Fate::Stopped, Fate::Killed};
  std::mt19937 random(15);
  std::uniform_int_distribution<int> delay(0, 1'200'000);
  std::vector<Child> children;
  std::vector<std::pair<Child, int>> signals;  // the child and what ends it
  for (size_t k = 0; k < std::size(fates); ++k) {
    if (fates[k] == Fate::NeverBegun) continue;
    const SweepLaunch launch = sweepLaunch(planSweepRun(plan.plan, k),
                                           (dir.path / "printed").string(), QUENDRA_SIM_PROGRAM);
    fs::create_directories(launch.workingDirectory);
    if (fates[k] == Fate::Failed) {
      fs::create_directory(fs::path(launch.workingDirectory) / kFastSummaryName);
    }
    std::vector<std::string> command = {"/usr/bin/env", "--chdir=" + launch.workingDirectory};
    command.insert(command.end(), launch.arguments.begin(), launch.arguments.end());
    const Child child = start(command, launch.workingDirectory);
    if (fates[k] == Fate::Killed || fates[k] == Fate::Stopped) {
      signals.push_back({child, fates[k] == Fate::Killed ? SIGKILL : SIGTERM});
    }
    children.push_back(child);
  }
  std::vector<std::pair<int, size_t>> order;  // microseconds, signal
  for (size_t k = 0; k < signals.size(); ++k) order.push_back({delay(random), k});
  std::sort(order.begin(), order.end());
  const auto started = std::chrono::steady_clock::now();
  for (const auto& [at, k] : order) {
    std::this_thread::sleep_until(started + std::chrono::microseconds(at));
    kill(signals[k].first.pid, signals[k].second);
  }
  for (const Child& child : children) finish(child);

  const fs::path said = dir.path / "err.txt";
  const int collected = finish(start({QUENDRA_PROGRAM, "sweep", "--collect", "printed"}, dir.path));
  const std::vector<std::string> whole = linesOf(fileText(dir.path / "reference/sweep.csv"));
  const std::vector<std::string> rows = linesOf(fileText(dir.path / "printed/sweep.csv"));
  ASSERT_GE(rows.size(), 3u) << "the header and the two whole runs at least: " << fileText(said);
  EXPECT_EQ(rows.front(), whole.front());
  for (size_t k = 1; k < rows.size(); ++k) {
    EXPECT_NE(std::find(whole.begin() + 1, whole.end(), rows[k]), whole.end())
        << "a row no whole run gives: " << rows[k];
  }
  const size_t unfinished = std::size(fates) - (rows.size() - 1);
  EXPECT_TRUE(WIFEXITED(collected) && WEXITSTATUS(collected) == 1) << fileText(said);
  EXPECT_NE(fileText(said).find(std::to_string(unfinished) + " of the 10 runs of printed did not "
                                                             "finish"),
            std::string::npos)
      << fileText(said);
  for (const char* named :
       {"run-004 (packing fraction 0.1, seed 4)", "run-007 (packing fraction 0.2, seed 2)"}) {
    EXPECT_NE(fileText(said).find(named), std::string::npos) << named << ":\n" << fileText(said);
  }

  // The first line printed resumes the sweep here; then it is whole.
  std::string resume;
  for (const std::string& line : linesOf(fileText(said))) {
    if (line.rfind("  ", 0) == 0 && resume.empty()) resume = line.substr(2);
  }
  ASSERT_FALSE(resume.empty()) << fileText(said);
  ASSERT_EQ(finish(start({"/bin/sh", "-c", resume}, dir.path)), 0) << fileText(said);
  ASSERT_EQ(finish(start({QUENDRA_PROGRAM, "sweep", "--collect", "printed"}, dir.path)), 0)
      << fileText(said);
  EXPECT_EQ(fileText(dir.path / "printed/sweep.csv"), fileText(dir.path / "reference/sweep.csv"));
  EXPECT_EQ(fileText(dir.path / "printed/sweep-means.csv"),
            fileText(dir.path / "reference/sweep-means.csv"));
}

}  // namespace
}  // namespace quendra::validation
