// A sweep run in a scratch directory of its own, its jobs on two processors
// started from the simulator built with the tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_test_support.h"
#include "sweep/sweep_launch.h"
#include "sweep/sweep_run.h"

namespace quendra::testing {

// True when `program` is on the path.
inline bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path == nullptr ? "" : path);
  for (std::string directory; std::getline(directories, directory, ':');) {
    if (::access((fs::path(directory) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The state letter and parent of process `pid` from its /proc stat line,
// or {'?', 0} once it is gone.
inline std::pair<char, pid_t> stateAndParent(pid_t pid) {
  const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');  // the program's name may hold blanks
  if (name == std::string::npos) return {'?', 0};
  char state = '?';
  long parent = 0;
  if (std::sscanf(stat.c_str() + name + 1, " %c %ld", &state, &parent) != 2) return {'?', 0};
  return {state, static_cast<pid_t>(parent)};
}

// The living children of `parent`.
inline std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const auto [state, itsParent] = stateAndParent(pid);
    if (itsParent == parent && state != 'Z') found.push_back(pid);
  }
  return found;
}

class SweepTest : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    tools_.simulator = builtProgram(kSimulatorName).string();
    tools_.processors = 2;
  }
  int sweep(std::vector<std::string> arguments) {
    return captured([&] { return runSweep(arguments, tools_); });
  }

  SweepTools tools_;
};

}  // namespace quendra::testing
