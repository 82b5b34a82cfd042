// A program started by a fault-injection test, and its end under a watchdog.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quendra::validation {

struct Child {
  pid_t pid = -1;
};

// Starts `arguments` in `directory` with standard input from /dev/null and
// standard output and error in out.txt and err.txt there. The stop signals
// are held back until the program takes them (it unblocks them once its
// handlers are in), so a signal sent at once lands in its start-up, never in
// the dynamic loader before any code of its own has run.
inline Child start(const std::vector<std::string>& arguments,
                   const std::filesystem::path& directory) {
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
inline int finish(const Child& child, int limitSeconds = 120) {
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

}  // namespace quendra::validation
