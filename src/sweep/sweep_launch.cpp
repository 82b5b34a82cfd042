#include "sweep/sweep_launch.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <signal.h>

#include <cstring>
#include <filesystem>

#include "request/fast_run_summary.h"
#include "request/frontend_options.h"
#include "request/result_table.h"

namespace quendra {

std::string frontEndBeside(const std::string& simulator) {
  return (std::filesystem::path(simulator).parent_path() / "quendra").string();
}

SweepLaunch sweepLaunch(const SweepRun& run, const std::string& sweepDirectory,
                        const std::string& simulator) {
  SweepLaunch launch;
  launch.workingDirectory = (std::filesystem::path(sweepDirectory) / run.directoryName).string();
  // Every run is the front end with the run's own options: the simulator's
  // result file alone cannot tell a whole run from one that a signal cut short.
  const OptionsOutcome gas = parseFrontEndOptions(run.frontEndArguments);
  launch.fast = gas.run && gas.request.engine == Engine::Fast;
  launch.arguments.push_back(frontEndBeside(simulator));
  launch.arguments.insert(launch.arguments.end(), run.frontEndArguments.begin(),
                          run.frontEndArguments.end());
  launch.arguments.insert(launch.arguments.end(), {"--summary", kFastSummaryName});
  launch.resultFile = launch.fast ? kFastSummaryName : kResultFileName;
  return launch;
}

std::string shellQuoted(std::string_view text) {
  const std::string_view safe =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+./:,@%";
  // Empty text must not pass as it is, since the word would vanish from the command; it becomes
  // ''.
  if (!text.empty() && text.find_first_not_of(safe) == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
      // quote added, and the string reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string shellCommand(const SweepLaunch& launch) {
  const std::string directory = shellQuoted(launch.workingDirectory);
  // Empty display variables count as none, and the plain assignment form works
  // in every POSIX shell.
  std::string command =
      "mkdir -p " + directory + " && cd " + directory + " && DISPLAY= WAYLAND_DISPLAY=";
  for (const std::string& argument : launch.arguments) command += " " + shellQuoted(argument);
  return command + " </dev/null";
}

std::vector<std::string> headlessEnvironment(char** environment) {
  std::vector<std::string> kept;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // The equals sign is part of the match, so a variable such as DISPLAY_MODE is kept.
    if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=")) continue;
    kept.emplace_back(variable);
  }
  return kept;
}

namespace {

// The pointers borrow from texts, which must stay alive and unchanged while they are used. The
// closing null is the end mark execve requires.
std::vector<char*> pointers(const std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (const std::string& text : texts) result.push_back(const_cast<char*>(text.c_str()));
  result.push_back(nullptr);
  return result;
}

}  // namespace

StartedRun startLaunch(const SweepLaunch& launch, const std::vector<std::string>& environment) {
  StartedRun started;
  // Both arrays are built before the fork because allocating memory in the child is not
  // async-signal-safe.
  const std::vector<char*> argv = pointers(launch.arguments);
  const std::vector<char*> envp = pointers(environment);
  // The child tells why it could not start through a pipe closed by exec.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    started.failure = "cannot start " + launch.arguments.front() + ": " + std::strerror(errno);
    return started;
  }
  // Taken before the fork so that the child can notice a parent that died before the death signal
  // was armed.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::close(report[0]);
    auto giveUp = [&report] {
      // Saved first, since write may itself change errno.
      const int error = errno;
      if (::write(report[1], &error, sizeof error) < 0) _exit(127);
      _exit(127);
    };
    // Its own process group, so that a Ctrl-C at the terminal reaches the
    // sweep alone (which stops its runs itself); and the kernel kills it when
    // the sweep ends in any way, a SIGKILL of the sweep included.
    setpgid(0, 0);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) giveUp();
    if (getppid() != parent) _exit(127);  // the sweep ended before the line above
    // Ignored signals and the blocked mask survive exec, so both are reset here; otherwise the
    // program could start deaf to SIGTERM.
    struct sigaction ordinary {};
    ordinary.sa_handler = SIG_DFL;
    sigemptyset(&ordinary.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGPIPE}) {
      sigaction(s, &ordinary, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(launch.workingDirectory.c_str()) != 0) giveUp();
    const int in = ::open("/dev/null", O_RDONLY);
    // Opened after chdir, so the relative name falls in the run's directory. An earlier output is
    // truncated, and a symbolic link under that name makes the open fail.
    const int out = ::open(kRunOutputName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
    if (in < 0 || out < 0) giveUp();
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) giveUp();
    execve(argv[0], argv.data(), envp.data());
    giveUp();
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    started.failure = "cannot start " + launch.arguments.front() + ": " + std::strerror(errno);
    return started;
  }
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // A whole int means the child gave up before or at exec, so it is reaped here to leave no
  // zombie. A successful exec closes the last write end, and read returns 0.
  if (got == static_cast<ssize_t>(sizeof error)) {
    int ignored = 0;
    waitpid(pid, &ignored, 0);
    started.failure = "cannot start " + launch.arguments.front() + " in " +
                      launch.workingDirectory + ": " + std::strerror(error);
    return started;
  }
  // The child is not waited for here; reaping it falls to whoever holds this pid.
  started.pid = pid;
  return started;
}

std::string simulatorBesideThisProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return (self.parent_path() / kSimulatorName).string();
}

}  // namespace quendra
