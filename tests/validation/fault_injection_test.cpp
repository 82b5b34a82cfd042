// Faults from outside, on the programs themselves: stop signals at random
// moments (once, twice, during start-up), for the simulator, the front end
// and the fast engine; links, FIFOs and devices planted at the names of the
// outputs and of temporary files; a full disk; many runs in one directory;
// sweeps ended in every way; and a minute's fuzz of what --collect reads.
// Every run must end as documented, with every file written whole or not at
// all and nothing followed; none may hang, and every child has a watchdog that
// kills it and fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "request/fast_run_summary.h"
#include "run/run_fixture.h"
#include "sweep/sweep_results.h"

namespace quendra::validation {
namespace {

using testing::fileText;
namespace fs = std::filesystem;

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
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(dir.path / "err.txt");
    EXPECT_EQ(fileText(dir.path / "QUENDRA.TMP").size(), 306u);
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
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(dir.path / "err.txt");
    const std::vector<std::string> expected{"QUENDRA.TMP", "gas.gif", "quendra-final.png",
                                            "readouts.csv"};
    EXPECT_EQ(filesLeft(dir.path), expected);
    EXPECT_EQ(fileText(dir.path / "QUENDRA.TMP").size(), 306u);
    const std::string gif = fileText(dir.path / "gas.gif");
    ASSERT_GT(gif.size(), 6u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(gif.back(), ';') << "the GIF has its trailer";
    const std::string csv = fileText(dir.path / "readouts.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n') << "the CSV ends on a whole row";
    EXPECT_NE(fileText(dir.path / "out.txt").find("quantity"), std::string::npos)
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
    EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(dir.path / "err.txt");
    EXPECT_NE(fileText(dir.path / "out.txt").find("cut short by a signal"), std::string::npos)
        << fileText(dir.path / "out.txt");
    EXPECT_EQ(filesLeft(dir.path), std::vector<std::string>{"summary.csv"});
    const std::string summary = fileText(dir.path / "summary.csv");
    EXPECT_EQ(summary.substr(summary.size() - 3), ",1\n") << "marked as cut short";
  }
}

TEST(FaultInjection, StopSignalsEndALabExperimentWithWhatItMeasured) {
  for (const Moment& m : moments(1, 400000)) {
    SCOPED_TRACE(signalName(m.signalNumber) + " x" + std::to_string(m.times) + " after " +
                 std::to_string(m.delayMicroseconds) + " us");
    testing::ScratchDirectory dir;
    const Child child = start({QUENDRA_PROGRAM, "lab", QUENDRA_EXPERIMENTS "/boyle.txt", "--csv",
                               "lab.csv"},
                              dir.path);
    deliver(child, m);
    const int status = finish(child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 3) << fileText(dir.path / "err.txt");
    EXPECT_NE(fileText(dir.path / "err.txt").find("cut short by a signal"), std::string::npos)
        << fileText(dir.path / "err.txt");
    EXPECT_EQ(filesLeft(dir.path), std::vector<std::string>{"lab.csv"});
    const std::string csv = fileText(dir.path / "lab.csv");
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
  }
}

// CPU time the process has used, in clock ticks (utime + stime of
// /proc/PID/stat), or -1 once it has ended.
long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  if (!std::getline(in, all)) return -1;
  std::istringstream fields(all.substr(all.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 3 && (field == "Z" || field == "X")) return -1;
    if (k == 14) utime = std::stol(field);
    if (k == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST(FaultInjection, StopSignalsEndALabFrameThatWouldRunForMinutes) {
  // One frame of 2 microseconds of argon takes about 90 s: the stop must come
  // from inside the frame, within a few thousand events.
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalName(s));
    testing::ScratchDirectory dir;
    std::ofstream(dir.path / "long.txt")
        << "box walls 10 nm\nspecies argon 200 diameter 0.34 nm mass 39.948 u\nrun 1 ms\n";
    const Child child = start({QUENDRA_PROGRAM, "lab", "long.txt", "--csv", "lab.csv"}, dir.path);
    // Inside the first frame: set-up takes milliseconds, and a tenth of a
    // second of work has gone into the frame.
    long ticks = 0;
    while ((ticks = cpuTicks(child.pid)) >= 0 && ticks < sysconf(_SC_CLK_TCK) / 10) usleep(1000);
    kill(child.pid, s);
    const int status = finish(child, 30);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 3) << fileText(dir.path / "err.txt");
    EXPECT_NE(fileText(dir.path / "err.txt").find("cut short by a signal"), std::string::npos)
        << fileText(dir.path / "err.txt");
    // No frame ended: the header alone.
    EXPECT_EQ(fileText(dir.path / "lab.csv").find('\n'), fileText(dir.path / "lab.csv").size() - 1);
  }
}

// Sets an environment variable (or unsets it, for null) for the runs started
// while it lives.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const char* name, const char* value) : name_(name) {
    const char* before = std::getenv(name);
    had_ = before != nullptr;
    if (had_) before_ = before;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentSetting() {
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

// With a broken SDL first on the loader's path, a run that shows no window
// still runs (it never loads SDL), and a run that wants one says that SDL
// cannot be loaded, then runs headless and writes its result file.
TEST(FaultInjection, OnlyARunThatWantsAWindowLoadsSdl) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    const char* display;
    const char* expectedWords;  // on standard error; null: nothing about SDL
  };
  const std::vector<std::string> sim{QUENDRA_SIM_PROGRAM, "10", "300.", ".37", "280.", ".1", "1",
                                     "3", "1", "2", "1", "2", "1", "1", "1"};
  const std::vector<std::string> frontEnd{QUENDRA_PROGRAM, "--molecules", "10", "--updates", "2"};
  const Case cases[] = {
      {"simulator, no display", sim, nullptr, nullptr},
      {"simulator, a display", sim, ":75", "quendra-sim: running headless: cannot load SDL2 ("},
      {"front end, no display", frontEnd, nullptr, nullptr},
      {"front end, a display", frontEnd, ":75", "quendra: running headless: cannot load SDL2 ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDirectory dir;
    fs::create_directory(dir.path / "lib");
    std::ofstream(dir.path / "lib" / "libSDL2-2.0.so.0") << "not a library\n";
    const EnvironmentSetting libraries("LD_LIBRARY_PATH", (dir.path / "lib").c_str());
    const EnvironmentSetting display("DISPLAY", c.display);
    const EnvironmentSetting wayland("WAYLAND_DISPLAY", nullptr);
    const int status = finish(start(c.words, dir.path));
    const std::string err = fileText(dir.path / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(fileText(dir.path / "QUENDRA.TMP").size(), 306u);
    if (c.expectedWords == nullptr) {
      EXPECT_EQ(err.find("SDL"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(c.expectedWords), std::string::npos) << err;
      EXPECT_NE(err.find("libSDL2-2.0.so.0"), std::string::npos) << err;
    }
  }
}

// What stands at a name: "file:<its bytes>", "link:<its target>", "fifo",
// "device", "none".
std::string standing(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "none";
  if (S_ISLNK(info.st_mode)) return "link:" + fs::read_symlink(path).string();
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "device";
  return "file:" + fileText(path);
}

// A run of the front end that writes every kind of output, ended by itself.
std::vector<std::string> frontEndWritingAll(const std::string& molecules = "20") {
  return {QUENDRA_PROGRAM, "--headless", "--molecules", molecules, "--updates", "2",
          "--seed", "5", "--csv", "readouts.csv", "--gif", "gas.gif", "--png", "screen.png"};
}

TEST(FaultInjection, ALinkFifoOrDevicePlantedAtAnOutputIsRefusedAndLeftAlone) {
  struct Plant {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool needsRoot;
  };
  const Plant plants[] = {
      {"a link to another file",
       [](const fs::path& p) { fs::create_symlink("victim.txt", p); }, false},
      {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere/at/all", p); },
       false},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
      {"a device like /dev/null",
       [](const fs::path& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
       true},
  };
  struct Output {
    std::vector<std::string> arguments;
    std::string name;
  };
  const Output outputs[] = {
      {frontEndWritingAll(), "readouts.csv"},
      {frontEndWritingAll(), "gas.gif"},
      {frontEndWritingAll(), "screen.png"},
      {frontEndWritingAll(), "QUENDRA.TMP"},
      {{QUENDRA_PROGRAM, "--engine", "fast", "--molecules", "1000", "--run-length", "2",
        "--summary", "summary.csv"},
       "summary.csv"},
      {{QUENDRA_SIM_PROGRAM, "20", "300.", ".37", "280.", "1000.", "2", "3", "1", "2", "5", "1",
        "1", "1", "1"},
       "QUENDRA.TMP"},
  };
  for (const Plant& plant : plants) {
    if (plant.needsRoot && geteuid() != 0) {
      std::printf("skipped %s: making a device node needs root\n", plant.what);
      continue;
    }
    for (const Output& output : outputs) {
      SCOPED_TRACE(std::string(plant.what) + " at " + output.name + " for " +
                   output.arguments.front());
      testing::ScratchDirectory dir;
      { std::ofstream(dir.path / "victim.txt") << "keep me"; }
      plant.make(dir.path / output.name);
      const std::string before = standing(dir.path / output.name);
      const int status = finish(start(output.arguments, dir.path));
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 1) << fileText(dir.path / "err.txt");
      const std::string said = fileText(dir.path / "err.txt");
      EXPECT_NE(said.find("cannot write "), std::string::npos) << said;
      EXPECT_NE(said.find(output.name + ": "), std::string::npos) << said;
      EXPECT_EQ(standing(dir.path / output.name), before) << "replaced or written through";
      EXPECT_EQ(standing(dir.path / "victim.txt"), "file:keep me");
      for (const std::string& name : filesLeft(dir.path)) {
        EXPECT_TRUE(name == output.name || name == "victim.txt") << "left behind: " << name;
      }
    }
  }
}

TEST(FaultInjection, LinksPlantedAtTheOldTemporaryNamesRedirectNothing) {
  // The temporary files once had fixed names beside their targets.
  testing::ScratchDirectory dir;
  { std::ofstream(dir.path / "victim.txt") << "keep me"; }
  for (const char* name : {"gas.gif.partial", "screen.png.partial", "readouts.csv.partial",
                           "QUENDRA.TMP.partial", "summary.csv.part", "QUENDRA.TMP.tmp"}) {
    fs::create_symlink("victim.txt", dir.path / name);
  }
  const int status = finish(start(frontEndWritingAll(), dir.path));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << fileText(dir.path / "err.txt");
  EXPECT_EQ(standing(dir.path / "victim.txt"), "file:keep me");
  for (const char* name : {"gas.gif", "screen.png", "readouts.csv", "QUENDRA.TMP"}) {
    EXPECT_EQ(standing(dir.path / name).substr(0, 5), "file:") << name;
  }
}

TEST(FaultInjection, RunsSideBySideInOneDirectoryEachReportTheirOwnResults) {
  // Fourteen runs of different gases at once in one directory: each prints the
  // table of its own run, as it does alone, and none fails on another's files.
  constexpr int kRuns = 14;
  auto molecules = [](int k) { return std::to_string(20 + 3 * k); };
  auto table = [](const std::string& out) { return out.substr(out.find("quantity")); };
  std::vector<std::string> alone(kRuns);
  for (int k = 0; k < kRuns; ++k) {
    testing::ScratchDirectory dir;
    const int status = finish(start(frontEndWritingAll(molecules(k)), dir.path));
    ASSERT_EQ(status, 0) << fileText(dir.path / "err.txt");
    alone[static_cast<size_t>(k)] = table(fileText(dir.path / "out.txt"));
  }
  testing::ScratchDirectory shared;
  std::vector<Child> children;
  for (int k = 0; k < kRuns; ++k) {
    const fs::path own = shared.path / ("run" + std::to_string(k));
    fs::create_directory(own);
    // Each its own standard output, all their files in the shared directory.
    std::vector<std::string> arguments = frontEndWritingAll(molecules(k));
    arguments.insert(arguments.begin(), {"/usr/bin/env", "--chdir=" + shared.path.string()});
    children.push_back(start(arguments, own));
  }
  for (int k = 0; k < kRuns; ++k) {
    const fs::path own = shared.path / ("run" + std::to_string(k));
    const int status = finish(children[static_cast<size_t>(k)]);
    EXPECT_EQ(status, 0) << "run " << k << ": " << fileText(own / "err.txt");
    const std::string out = fileText(own / "out.txt");
    ASSERT_NE(out.find("quantity"), std::string::npos) << "run " << k << ": " << out;
    EXPECT_EQ(table(out), alone[static_cast<size_t>(k)]) << "run " << k;
  }
  for (const std::string& name : filesLeft(shared.path)) {
    EXPECT_TRUE(name.rfind("run", 0) == 0 || name == "QUENDRA.TMP" || name == "gas.gif" ||
                name == "screen.png" || name == "readouts.csv")
        << "left behind: " << name;
  }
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
    const Child sweep = start({QUENDRA_PROGRAM, "sweep", "--packing-fractions", "0.3", "--seeds",
                               "2", "--jobs", "2", "--molecules", "200", "--updates", "30000",
                               "--out", out.string()},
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
    sweeps.push_back(start({QUENDRA_PROGRAM, "sweep", "--packing-fractions", "0.1", "--seeds",
                            "1", "--molecules", "20", "--updates", "2", "--out", out.string()},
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

TEST(FaultInjection, RefusalsQuoteHostileWordsOnOneShortLine) {
  // An escape sequence coloured the terminal, a line break split the
  // message in two, a word of 10,000 characters was quoted whole.
  const std::string hostile[] = {"\x1b[31mRED\x1b[0m", "two\nlines", std::string(10000, 'x')};
  for (const std::string& word : hostile) {
    const std::vector<std::vector<std::string>> runs = {
        {QUENDRA_PROGRAM, "--gas", word},
        {QUENDRA_PROGRAM, "--temperature", word},
        {QUENDRA_PROGRAM, "--csv", "a" + word + "/r.csv"},
        {QUENDRA_PROGRAM, "sweep", "--out", word, "--seeds", word},
        {QUENDRA_SIM_PROGRAM, "20", word, ".37", "280.", "1000.", "2", "3", "1", "2", "5", "1", "1",
         "1", "1"},
    };
    for (const auto& arguments : runs) {
      SCOPED_TRACE(arguments[1] + " " + arguments[2].substr(0, 20));
      testing::ScratchDirectory dir;
      const int status = finish(start(arguments, dir.path));
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 0);
      const std::string said = fileText(dir.path / "err.txt");
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
      EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
      EXPECT_LT(said.size(), 600u) << said;
    }
  }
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
  static const char* const kTokens[] = {"nan", "-nan", "inf", "-inf", "1e99", "1e-400", "-0",
                                        "*************", "******", "0", ".0E+00", "9e307",
                                        ",", "\r\n", "\n", "", "               "};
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

// A directory no one may write in: a read-only mount of its own as root (for
// whom permissions are no bar), a directory without write permission otherwise.
struct ReadOnlyDirectory {
  fs::path where;
  bool mounted = false;
  explicit ReadOnlyDirectory(const fs::path& path) : where(path) {
    fs::create_directory(where);
    if (geteuid() == 0) {
      mounted = mount("tmpfs", where.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
    } else {
      fs::permissions(where, fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  ~ReadOnlyDirectory() {
    if (mounted) umount2(where.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(where, fs::perms::owner_all, ignored);
  }
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
};

// Refusals that once misled ("must be positive when no volume is given" for a
// tiny volume, "up to 0.3, not 0.3", "inf m/s, step -nan m", "No such file or
// directory" for a directory that cannot be made): each names the option, the
// value, written so that it visibly differs from its bound, and what is allowed.
TEST(FaultInjection, RefusalsNameTheOptionTheValueAndWhatIsAllowed) {
  testing::ScratchDirectory dir;
  fs::create_directory(dir.path / "results");
  std::ofstream(dir.path / "plain-file") << "not a directory\n";
  const ReadOnlyDirectory readOnly(dir.path / "read-only");
  if (geteuid() == 0 && !readOnly.mounted) GTEST_SKIP() << "a read-only mount needs mount (tmpfs)";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::vector<std::string> said;
  };
  const std::string q = QUENDRA_PROGRAM;
  const Case cases[] = {
      {{q, "--engine", "fast", "--volume", "1e-300"},
       2,
       {"--volume accepts at least 6.431 nm^3", "random close packing", "got '1e-300'"}},
      {{q, "--engine", "fast", "--packing-fraction", "0.30000000000000004"},
       2,
       {"--start: random placement goes up to packing fraction 0.3, not 0.30000000000000004; "
        "start from the lattice"}},
      {{q, "--engine", "fast", "--packing-fraction", "0.6400001"},
       2,
       {"--packing-fraction: packing fraction 0.6400001 is above random close packing (0.64)"}},
      {{q, "--molar-mass", "4.9e-324"},
       2,
       {"--molar-mass accepts a molar mass in g/mol of at least 0.000001; got '4.9e-324'"}},
      {{q, "--engine", "fast", "--molar-mass", "4.9e-324"},
       2,
       {"--molar-mass accepts a molar mass in g/mol of at least 0.000001; got '4.9e-324'"}},
      {{QUENDRA_SIM_PROGRAM, "200", "300.", ".34", "5.E-323", "82.3181051044622", "2", "1", "1",
        "2", "1", "200", "3", "1", "1"},
       1,
       {"the molar mass is too small: a molecule's mass of 0 kg gives it no finite speed"}},
      {{q, "sweep", "--collect", "results", "--out", "plain-file/x"},
       1,
       {"quendra sweep: --out plain-file/x: cannot make the directory: Not a directory"}},
      {{q, "sweep", "--collect", "results", "--out", "read-only/x"},
       1,
       {"quendra sweep: --out read-only/x: cannot make the directory: ",
        geteuid() == 0 ? "Read-only file system" : "Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    const int status = finish(start(c.words, dir.path));
    const std::string said = fileText(dir.path / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << said;
    for (const std::string& words : c.said) EXPECT_NE(said.find(words), std::string::npos) << said;
    for (const char* misleading : {" inf", "nan", "No such file", "when no volume"}) {
      EXPECT_EQ(said.find(misleading), std::string::npos) << said;
    }
    EXPECT_FALSE(fs::exists(dir.path / "QUENDRA.TMP"));
  }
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
      { std::ofstream(run / (summary ? kFastSummaryName : kResultFileName), std::ios::binary) << input; }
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
      << "status " << status << " on this input:\n" << fileText(kept);
}

// A small file system of its own, mounted for the test: root only.
struct SmallDisk {
  fs::path where;
  bool mounted = false;
  SmallDisk(const fs::path& path, const char* size) : where(path) {
    fs::create_directory(where);
    const std::string options = std::string("size=") + size;
    mounted = geteuid() == 0 && mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(where.c_str(), MNT_DETACH);
  }
};

TEST(FaultInjection, OnAFullDiskTheResultFileComesFirstAndEveryFailureNamesItsFile) {
  testing::ScratchDirectory dir;
  SmallDisk disk(dir.path / "disk", "48k");
  if (!disk.mounted) GTEST_SKIP() << "a small disk of its own needs root and mount (tmpfs)";
  // The animation outgrows the disk while the run goes on.
  const int status =
      finish(start({QUENDRA_PROGRAM, "--headless", "--molecules", "200", "--updates", "20",
                    "--gif", "gas.gif", "--gif-every", "1", "--csv", "readouts.csv"},
                   disk.where));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = fileText(disk.where / "err.txt");
  EXPECT_EQ(fileText(disk.where / "QUENDRA.TMP").size(), 306u) << said;
  EXPECT_NE(said.find("gas.gif"), std::string::npos) << said;
  EXPECT_EQ(said.find("cannot write QUENDRA.TMP"), std::string::npos) << said;
  EXPECT_NE(fileText(disk.where / "out.txt").find("quantity"), std::string::npos)
      << "the table is printed";
  for (const std::string& name : filesLeft(disk.where)) {
    EXPECT_NE(standing(disk.where / name).substr(0, 5), "none") << name;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << "left behind: " << name;
  }
}

}  // namespace
}  // namespace quendra::validation
