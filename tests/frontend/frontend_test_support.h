// What the front-end tests share: reading files and CSV tables back, finding
// the built programs, and a fixture that runs each test in a scratch
// directory of its own with no display, capturing what it prints, and one
// that runs the front end there.
#pragma once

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

#include "frontend/frontend_run.h"
#include "run/run_fixture.h"

extern char** environ;

namespace quendra::testing {

namespace fs = std::filesystem;

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) result.push_back(field);
  return result;
}

// The rows of a CSV file as maps from the header's names to the fields.
inline std::vector<std::map<std::string, std::string>> csvRows(const fs::path& path) {
  const std::vector<std::string> all = lines(fileText(path));
  std::vector<std::map<std::string, std::string>> rows;
  if (all.empty()) return rows;
  const std::vector<std::string> header = fields(all[0]);
  for (size_t k = 1; k < all.size(); ++k) {
    const std::vector<std::string> values = fields(all[k]);
    EXPECT_EQ(values.size(), header.size()) << all[k];
    std::map<std::string, std::string> row;
    for (size_t c = 0; c < header.size() && c < values.size(); ++c) row[header[c]] = values[c];
    rows.push_back(row);
  }
  return rows;
}

// The programs built with the tests, in the build's apps/ folder.
inline fs::path builtProgram(const std::string& name) {
  return fs::path(QUENDRA_PROGRAMS) / name;
}

// Each test runs in a directory of its own, since result files are written in
// the working directory, and without a display.
class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    directory_ = fs::temp_directory_path() / ("quendra-test-" + std::to_string(getpid()) + "-" +
                                              test->test_suite_name() + "-" + test->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    fs::current_path(directory_);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  // Calls `body`, keeping what it printed in out_ and err_.
  template <typename Body>
  int captured(Body body) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = body();
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // Starts a program here, without a shell, with no input and its output in
  // files; returns its process.
  pid_t start(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "program.out", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "program.err", O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Waits for a started program; its output goes to out_ and err_.
  int finish(pid_t pid) {
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    out_ = fileText("program.out");
    err_ = fileText("program.err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  fs::path previous_;
  fs::path directory_;
  std::string out_;
  std::string err_;
};

// Runs the front end in the scratch directory, keeping what it printed.
class FrontEndRunTest : public ScratchDirectoryTest {
 protected:
  int run(std::vector<std::string> arguments) {
    return captured([&] { return runFrontEnd(arguments); });
  }
};

}  // namespace quendra::testing
