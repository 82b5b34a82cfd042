// The fast engine under memory limits, on the program itself: a gas larger
// than the memory at hand is refused before the run with the figures, never
// killed by the kernel without a word. The limits are set in a child: the
// address space through setrlimit, a control group's limit where one can be
// made (skipped with the reason otherwise), and the machine's own memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"

namespace quendra::validation {
namespace {

namespace fs = std::filesystem;

std::string textOf(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Ending {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
};

// Runs quendra with `arguments` in a scratch directory; `inChild` runs in the
// child before the program starts (and ends it with status 120 on failure).
Ending runQuendra(const std::vector<std::string>& arguments, const std::function<bool()>& inChild) {
  char name[] = "/tmp/quendra-memory-XXXXXX";
  EXPECT_NE(mkdtemp(name), nullptr);
  const fs::path directory = name;
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0 || !inChild()) _exit(120);
    // No input; the output and the messages into files read afterwards.
    const struct {
      int descriptor;
      const char* file;
      int flags;
    } streams[] = {{0, "/dev/null", O_RDONLY},
                   {1, "out.txt", O_WRONLY | O_CREAT | O_TRUNC},
                   {2, "err.txt", O_WRONLY | O_CREAT | O_TRUNC}};
    for (const auto& stream : streams)
      dup2(open(stream.file, stream.flags, 0644), stream.descriptor);
    std::vector<std::string> words{QUENDRA_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ending ending;
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ending.out = textOf(directory / "out.txt");
  ending.err = textOf(directory / "err.txt");
  fs::remove_all(directory);
  return ending;
}

const std::vector<std::string> kTenMillion{"--molecules", "10000000",     "--boundary",
                                           "periodic",    "--run-length", "1"};

void expectRefusedBy(const Ending& ending, const std::string& limit) {
  EXPECT_EQ(ending.status, 1) << ending.err;
  EXPECT_EQ(ending.out, "") << "nothing was run";
  EXPECT_NE(ending.err.find("quendra: not enough memory for 10000000 molecules: they need about "),
            std::string::npos)
      << ending.err;
  EXPECT_NE(ending.err.find(", more than " + limit + " allows ("), std::string::npos) << ending.err;
}

TEST(MemoryLimit, ALoweredAddressSpaceLimitIsNamedBeforeTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  const Ending ending = runQuendra(kTenMillion, [] {
    const rlimit limit{1ul << 30, 1ul << 30};
    return setrlimit(RLIMIT_AS, &limit) == 0;
  });
  expectRefusedBy(ending, "the address-space limit (ulimit -v)");
}

// The most molecules the fast engine takes, on a machine that has not the memory.
TEST(MemoryLimit, AGasLargerThanTheMachinesMemoryIsNamedBeforeTheRun) {
  const std::string meminfo = textOf("/proc/meminfo");
  const std::size_t at = meminfo.find("MemAvailable:");
  if (at == std::string::npos) GTEST_SKIP() << "this kernel does not say MemAvailable";
  const double available = std::strtod(meminfo.c_str() + at + 13, nullptr) * 1024;
  fast::FastGasConfig largest = fast::defaultFastGasConfig();
  largest.molecules = fast::kMaxFastMolecules;
  const double need = static_cast<double>(fast::estimatedBytes(largest));
  if (available >= need) GTEST_SKIP() << "this machine has " << available / 1e9 << " GB available";
  const Ending ending =
      runQuendra({"--molecules", std::to_string(fast::kMaxFastMolecules), "--run-length", "1"},
                 [] { return true; });
  EXPECT_EQ(ending.status, 1) << ending.err;
  EXPECT_EQ(ending.out, "") << "nothing was run";
  EXPECT_NE(ending.err.find(", more than available memory (MemAvailable) allows ("),
            std::string::npos)
      << ending.err;
}

// A control group of its own below the test's, with a limit of 256 MiB.
class LimitedGroup {
 public:
  LimitedGroup() {
    std::istringstream lines(textOf("/proc/self/cgroup"));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t first = line.find(':');
      const std::size_t second = line.find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      const std::string controllers = line.substr(first + 1, second - first - 1);
      const std::string group = line.substr(second + 1);
      if (line.rfind("0::", 0) == 0) {
        for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
          const fs::path parent = fs::path(mount) / group.substr(1);
          if (textOf(parent / "cgroup.subtree_control").find("memory") != std::string::npos) {
            make(parent, "memory.max");
            if (!path_.empty()) return;
          }
        }
      } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
        make(fs::path("/sys/fs/cgroup/memory") / group.substr(1), "memory.limit_in_bytes");
        if (!path_.empty()) return;
      }
    }
    if (reason_.empty()) reason_ = "no memory controller is open to this process";
  }
  ~LimitedGroup() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  const fs::path& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  void make(const fs::path& parent, const char* limitFile) {
    const fs::path group = parent / ("quendra-test-" + std::to_string(getpid()));
    std::error_code error;
    if (!fs::create_directory(group, error)) {
      reason_ = "cannot make a control group in " + parent.string() + ": " + error.message();
      return;
    }
    std::ofstream(group / limitFile) << (256u << 20) << '\n';
    if (textOf(group / limitFile) != std::to_string(256u << 20) + "\n") {
      reason_ = "cannot set " + (group / limitFile).string();
      rmdir(group.c_str());
      return;
    }
    path_ = group;
  }
  fs::path path_;
  std::string reason_;
};

TEST(MemoryLimit, AControlGroupsLimitIsNamedBeforeTheRun) {
  const LimitedGroup group;
  if (group.path().empty()) GTEST_SKIP() << group.reason();
  const std::string procs = (group.path() / "cgroup.procs").string();
  const Ending ending = runQuendra(kTenMillion, [&procs] {
    std::ofstream(procs) << getpid() << '\n';
    return textOf("/proc/self/cgroup").find("quendra-test-") != std::string::npos;
  });
  ASSERT_NE(ending.status, 120) << "the child could not join " << group.path();
  expectRefusedBy(ending,
                  "the cgroup limit (" +
                      std::string(group.path().string().find("/memory/") != std::string::npos
                                      ? "memory.limit_in_bytes"
                                      : "memory.max") +
                      ")");
}

}  // namespace
}  // namespace quendra::validation
