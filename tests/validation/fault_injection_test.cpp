// Faults from outside, on the programs themselves: stop signals at random
// moments (once, twice, during start-up), for the simulator, the front end
// and the fast engine; links, FIFOs and devices planted at the names of the
// outputs and of temporary files; a full disk; many runs in one directory
// (the sweep's in sweep_fault_injection_test.cpp). Every run must end as documented, with every file written whole or not at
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
#include "validation/fault_child.h"

namespace quendra::validation {
namespace {

using testing::fileText;
namespace fs = std::filesystem;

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
