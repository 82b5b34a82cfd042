/*
 * Runs gnuplot as a child process, feeds it a script on standard input and collects its standard
 * output and standard error. One poll loop serves all three pipes until both outputs close, after
 * which the child is reaped and its exit status judged. Descriptors set to -1 count as closed
 * throughout, which lets the cleanup run at any stage. Success needs the whole script delivered
 * and a zero exit status; otherwise the output is dropped and the reason quotes gnuplot's own
 * message.
 */
#include "platform/gnuplot_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quendra {

namespace {

// gnuplot's first lines of complaint, joined, without its pointer lines.
std::string firstLines(const std::string& text, int count) {
  std::string joined;
  std::size_t start = 0;
  while (count > 0 && start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Lines of only blanks and carets are skipped without counting: "plot x y", a line with a
    // caret and "undefined variable" become "plot x y / undefined variable".
    if (line.find_first_not_of(" \t^") == std::string::npos) continue;
    if (!joined.empty()) joined += " / ";
    joined += line;
    --count;
  }
  return joined;
}

void closeAll(int a[2], int b[2], int c[2]) {
  for (int* p : {a, b, c})
    for (int k = 0; k < 2; ++k)
      if (p[k] >= 0) ::close(p[k]);
}

}  // namespace

GnuplotRun runGnuplot(const std::string& gnuplot, const std::string& script,
                      const std::string& directory) {
  GnuplotRun run;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps the parent's ends out of gnuplot; if it inherited the write end of its own
  // input, it would never see the script end. The dup2 copies made below do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    run.reason = std::string("cannot make a pipe to gnuplot: ") + std::strerror(errno);
    closeAll(in, out, err);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // argv needs writable characters, hence the copy of the const name.
  std::string program = gnuplot;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  // posix_spawnp returns the error number itself, so errno is not consulted.
  const int error = posix_spawnp(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The child's ends are closed in the parent because an output pipe reports its end only when no
  // writer is left; -1 keeps closeAll from closing them twice.
  in[0] = out[1] = err[1] = -1;
  if (error != 0) {
    closeAll(in, out, err);
    run.outcome = error == ENOENT ? GnuplotOutcome::NoGnuplot : GnuplotOutcome::Failed;
    run.reason = "cannot start " + gnuplot + ": " + std::strerror(error);
    return run;
  }

  // A gnuplot that stops early must not end the program by a broken pipe.
  struct sigaction ignore {};
  struct sigaction saved {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Done after the spawn, since an ignored signal stays ignored across exec and gnuplot would
  // inherit it. A write to a closed pipe now fails with EPIPE instead.
  sigaction(SIGPIPE, &ignore, &saved);
  // A blocking write of a long script could wait for gnuplot while gnuplot waits for its output to
  // be read.
  fcntl(in[1], F_SETFL, fcntl(in[1], F_GETFL) | O_NONBLOCK);
  // Feed the script and read both outputs at once: gnuplot may write before
  // it has read everything, and either pipe may fill.
  std::size_t sent = 0;
  bool fedAll = script.empty();
  if (fedAll) {
    ::close(in[1]);
    in[1] = -1;
  }
  char buffer[65536];
  while (out[0] >= 0 || err[0] >= 0) {
    pollfd watch[3];
    int count = 0;
    // Closed pipes are left out, so positions in watch shift and the events below are matched by
    // descriptor.
    if (in[1] >= 0) watch[count++] = {in[1], POLLOUT, 0};
    if (out[0] >= 0) watch[count++] = {out[0], POLLIN, 0};
    if (err[0] >= 0) watch[count++] = {err[0], POLLIN, 0};
    if (poll(watch, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < count; ++k) {
      if (watch[k].revents == 0) continue;
      if (watch[k].fd == in[1]) {
        const ssize_t n = ::write(in[1], script.data() + sent, script.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
        // EAGAIN and EINTR leave the pipe open for another try; other errors end the feeding with
        // fedAll false. Closing the pipe is what tells gnuplot that the script is complete.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == script.size()) {
          fedAll = sent == script.size();
          ::close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      // A reference, so that the -1 below lands in the right pair and its address tells which text
      // to append to.
      int& fd = watch[k].fd == out[0] ? out[0] : err[0];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        (&fd == &out[0] ? run.output : run.said).append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(fd);
        fd = -1;
      }
    }
  }
  // Closed before waiting, so that after a poll error gnuplot is not left blocked on a pipe nobody
  // serves.
  closeAll(in, out, err);
  sigaction(SIGPIPE, &saved, nullptr);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit status of 0 before the whole script was taken still counts as a failure.
  if (fedAll && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    run.outcome = GnuplotOutcome::Done;
    return run;
  }
  run.output.clear();
  run.reason = "gnuplot could not draw the plot";
  const std::string first = firstLines(run.said, 3);
  if (!first.empty()) run.reason += ": " + first;
  return run;
}

}  // namespace quendra
