// Faults from outside, on the programs themselves: stop signals at random
// moments (once, twice, during start-up), for the simulator, the front end
// and the fast engine. Every run must end as on Escape, with every file
// written whole and no temporary file left; none may hang, and every child
// has a watchdog that kills it and fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run/run_fixture.h"

namespace quendra::validation {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Child {
  pid_t pid = -1;
};

// Starts `arguments` in `directory` with standard input from /dev/null and
// standard output and error in out.txt and err.txt there. The stop signals
// are held back until the program takes them (it unblocks them once its
// handlers are in), so a signal sent at once lands in its start-up, never in
// the dynamic loader before any code of its own has run.
Child start(const std::vector<std::string>& arguments, const fs::path& directory) {
  Child child;
  // Held from before the fork, so that none lands between fork and exec.
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &held, &before);
  child.pid = fork();
  if (child.pid != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
  if (child.pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The child's wait status; after `limitSeconds` the watchdog kills it and the
// test fails.
int finish(const Child& child, int limitSeconds = 120) {
  int status = 0;
  for (long polls = 0; polls < limitSeconds * 1000L; ++polls) {
    const pid_t got = waitpid(child.pid, &status, WNOHANG);
    if (got == child.pid) return status;
    if (got < 0) return -1;
    usleep(1000);
  }
  kill(child.pid, SIGKILL);
  waitpid(child.pid, &status, 0);
  ADD_FAILURE() << "the watchdog killed a run that did not end within " << limitSeconds << " s";
  return -1;
}

// The names in `directory` other than out.txt and err.txt.
std::vector<std::string> filesLeft(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name != "out.txt" && name != "err.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string signalName(int s) {
  return s == SIGINT ? "INT" : s == SIGTERM ? "TERM" : "HUP";
}

struct Moment {
  int signalNumber;
  int times;
  int delayMicroseconds;  // after the start; 0 is during start-up
};

// Every stop signal once and twice in a row, at start-up and at random moments
// (the same ones on every run).
std::vector<Moment> moments(int randomPerSignal, int longestMicroseconds) {
  std::mt19937 random(15);
  std::uniform_int_distribution<int> delay(1, longestMicroseconds);
  std::vector<Moment> list;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    for (int times : {1, 2}) {
      list.push_back({s, times, 0});
      for (int k = 0; k < randomPerSignal; ++k) list.push_back({s, times, delay(random)});
    }
  }
  return list;
}

void deliver(const Child& child, const Moment& m) {
  if (m.delayMicroseconds > 0) usleep(static_cast<useconds_t>(m.delayMicroseconds));
  for (int k = 0; k < m.times; ++k) kill(child.pid, m.signalNumber);
}

TEST(FaultInjection, StopSignalsEndTheSimulatorWithItsResultFile) {
  for (const Moment& m : moments(3, 300000)) {
    SCOPED_TRACE(signalName(m.signalNumber) + " x" + std::to_string(m.times) + " after " +
                 std::to_string(m.delayMicroseconds) + " us");
    testing::ScratchDirectory dir;
    // An endless run: only Escape, or a stop signal, ends it.
    const Child child = start({QUENDRA_SIM_PROGRAM, "100", "300.", ".37", "280.", "1000.", "2",
                               "3", "1", "2", "1", "0", "1", "1", "1"},
                              dir.path);
    deliver(child, m);
    const int status = finish(child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir.path / "err.txt");
    EXPECT_EQ(readFile(dir.path / "QUENDRA.TMP").size(), 306u);
    EXPECT_EQ(filesLeft(dir.path), std::vector<std::string>{"QUENDRA.TMP"});
  }
}

TEST(FaultInjection, StopSignalsEndTheFrontEndWithEveryFileWhole) {
  for (const Moment& m : moments(2, 500000)) {
    SCOPED_TRACE(signalName(m.signalNumber) + " x" + std::to_string(m.times) + " after " +
                 std::to_string(m.delayMicroseconds) + " us");
    testing::ScratchDirectory dir;
    const Child child = start({QUENDRA_PROGRAM, "--headless", "--updates", "0", "--molecules",
                               "60", "--csv", "readouts.csv", "--gif", "gas.gif", "--gif-every",
                               "2"},
                              dir.path);
    deliver(child, m);
    const int status = finish(child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir.path / "err.txt");
    const std::vector<std::string> expected{"QUENDRA.TMP", "gas.gif", "quendra-final.png",
                                            "readouts.csv"};
    EXPECT_EQ(filesLeft(dir.path), expected);
    EXPECT_EQ(readFile(dir.path / "QUENDRA.TMP").size(), 306u);
    const std::string gif = readFile(dir.path / "gas.gif");
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';') << "the GIF has its trailer";
    const std::string csv = readFile(dir.path / "readouts.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n') << "the CSV ends on a whole row";
    EXPECT_NE(readFile(dir.path / "out.txt").find("quantity"), std::string::npos)
        << "the table is printed";
  }
}

TEST(FaultInjection, StopSignalsCutAFastRunShortWithItsTableAndSummary) {
  // Without equilibration every block counts from the first collision, so a
  // signal at any moment leaves something measured.
  for (const Moment& m : moments(1, 400000)) {
    SCOPED_TRACE(signalName(m.signalNumber) + " x" + std::to_string(m.times) + " after " +
                 std::to_string(m.delayMicroseconds) + " us");
    testing::ScratchDirectory dir;
    const Child child =
        start({QUENDRA_PROGRAM, "--engine", "fast", "--molecules", "20000", "--equilibration", "0",
               "--run-length", "100000", "--summary", "summary.csv"},
              dir.path);
    deliver(child, m);
    const int status = finish(child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir.path / "err.txt");
    EXPECT_NE(readFile(dir.path / "out.txt").find("cut short by a signal"), std::string::npos)
        << readFile(dir.path / "out.txt");
    EXPECT_EQ(filesLeft(dir.path), std::vector<std::string>{"summary.csv"});
    const std::string summary = readFile(dir.path / "summary.csv");
    EXPECT_EQ(summary.substr(summary.size() - 3), ",1\n") << "marked as cut short";
  }
}

}  // namespace
}  // namespace quendra::validation
