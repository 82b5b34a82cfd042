// A sweep run in a scratch directory of its own, its jobs on two processors
// started from the simulator built with the tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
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
