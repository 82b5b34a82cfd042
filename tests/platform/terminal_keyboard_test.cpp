#include "platform/terminal_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace quendra {
namespace {

// A pseudo-terminal: the keyboard reads the slave side, the test types into the master.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  PseudoTerminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~PseudoTerminal() {
    close(master);
    close(slave);
  }
  // Types `bytes` and returns once the line discipline has passed every one
  // of them on to the slave side, however long a loaded machine takes; the
  // guard of a minute only turns a lost byte into a failure.
  void type(const std::string& bytes) const {
    const int before = waiting();
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const int expected = before + static_cast<int>(bytes.size());
    for (int polls = 0; polls < 60000 && waiting() < expected; ++polls) usleep(1000);
    ASSERT_EQ(waiting(), expected) << "the typed bytes never reached the slave side";
  }
  // The bytes the slave side holds unread.
  int waiting() const {
    int count = -1;
    EXPECT_EQ(ioctl(slave, FIONREAD, &count), 0);
    return count;
  }
  termios mode() const {
    termios m{};
    tcgetattr(slave, &m);
    return m;
  }
};

TEST(TerminalKeyboard, NonCanonicalNoEchoWhileAliveAndRestoredAfter) {
  PseudoTerminal pty;
  const termios before = pty.mode();
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    TerminalKeyboard keyboard(pty.slave);
    ASSERT_TRUE(keyboard.isTerminal());
    const termios during = pty.mode();
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_FALSE(during.c_lflag & ECHO);
    EXPECT_TRUE(during.c_lflag & ISIG) << "Ctrl-C must still raise a signal";
  }
  const termios after = pty.mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
}

TEST(TerminalKeyboard, ReturnsEachKeyOnceWithoutWaitingForALine) {
  PseudoTerminal pty;
  TerminalKeyboard keyboard(pty.slave);
  EXPECT_EQ(keyboard.pollKey(), 0) << "nothing typed yet";
  pty.type("ab");
  EXPECT_EQ(keyboard.pollKey(), 'a');
  EXPECT_EQ(keyboard.pollKey(), 'b');
  EXPECT_EQ(keyboard.pollKey(), 0);
  pty.type(std::string(1, '\x1b'));
  EXPECT_EQ(keyboard.pollKey(), kEscapeKey);
  EXPECT_EQ(keyboard.pollKey(), 0);
}

TEST(TerminalKeyboard, ArrowAndFunctionKeysAreNotEscape) {
  PseudoTerminal pty;
  TerminalKeyboard keyboard(pty.slave);
  // Right arrow, F1 (SS3 form), F5 (CSI with parameters), then a plain key.
  pty.type("\x1b[C\x1bOP\x1b[15~x");
  EXPECT_EQ(keyboard.pollKey(), kTerminalSequenceKey + 'C');
  EXPECT_EQ(keyboard.pollKey(), kTerminalSequenceKey + 'P');
  EXPECT_EQ(keyboard.pollKey(), kTerminalSequenceKey + '~');
  EXPECT_EQ(keyboard.pollKey(), 'x');
  EXPECT_EQ(keyboard.pollKey(), 0);
}

TEST(TerminalKeyboard, NotATerminalGivesNoKeys) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "\x1b", 1), 1);
  {
    TerminalKeyboard keyboard(pipeEnds[0]);
    EXPECT_FALSE(keyboard.isTerminal());
    EXPECT_EQ(keyboard.pollKey(), 0);
  }
  char left = 0;
  EXPECT_EQ(read(pipeEnds[0], &left, 1), 1) << "the keyboard must not read a pipe";
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(TerminalKeyboard, InterruptTerminateAndHangUpActAsEscapeHoweverOftenTheyCome) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    PseudoTerminal pty;
    TerminalKeyboard keyboard(pty.slave);
    EXPECT_FALSE(interruptReceived());
    // `timeout` signals the child and then its group: the second one, and
    // any after it, must not kill a run that is ending on the first.
    for (int time = 0; time < 3; ++time) ASSERT_EQ(raise(signalNumber), 0);
    EXPECT_TRUE(interruptReceived());
    EXPECT_EQ(keyboard.pollKey(), kEscapeKey);
    EXPECT_EQ(keyboard.pollKey(), kEscapeKey) << "the run ends at whichever poll comes first";
  }
  // The guard is gone: the handler from before is back.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
}

TEST(TerminalKeyboard, AGuardInsideAnotherKeepsASignalThatCameBeforeIt) {
  const InterruptAsEscape outer;
  ASSERT_EQ(raise(SIGTERM), 0);
  {
    const InterruptAsEscape inner;
    EXPECT_TRUE(interruptReceived()) << "a signal during start-up is not forgotten";
  }
  EXPECT_TRUE(interruptReceived());
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL) << "the inner guard took the outer one's handler away";
}

TEST(TerminalKeyboard, AnIgnoredSignalStaysIgnoredAndAHeldBackOneArrives) {
  // nohup ignores the hang-up: the run must outlive the terminal, not end.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  {
    const InterruptAsEscape signals;
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_FALSE(interruptReceived());
  }
  sigaction(SIGHUP, &before, nullptr);
  // A terminate sent while the starter held the signals back, before main.
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &held, nullptr), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  {
    const InterruptAsEscape signals;
    EXPECT_TRUE(interruptReceived());
  }
}

// Waits for a change of the child's state, killing it after a minute.
int waitForChild(pid_t pid, int options) {
  int status = 0;
  for (int polls = 0; polls < 60000; ++polls) {
    const pid_t got = waitpid(pid, &status, options | WNOHANG);
    if (got == pid) return status;
    if (got < 0) break;
    usleep(1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "the child did not change state within a minute";
  return -1;
}

bool readsAByte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = 0;
  return poll(&ready, 1, 60000) == 1 && read(fd, &byte, 1) == 1;
}

TEST(TerminalKeyboard, StopAndQuitGiveTheTerminalBackAndContinueTakesItAgain) {
  PseudoTerminal pty;
  int toParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own under this process: the kernel drops a stop signal
    // sent to an orphaned group, as the test runner's may be.
    setpgid(0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const InterruptAsEscape signals;
    TerminalKeyboard keyboard(pty.slave);
    if (!keyboard.isTerminal()) _exit(2);
    raise(SIGTSTP);  // Ctrl-Z: stops here until continued
    if (write(toParent[1], "c", 1) != 1) _exit(3);
    // Wait for the parent to have looked at the mode, then Ctrl-\.
    char byte = 0;
    while (read(pty.slave, &byte, 1) != 1) usleep(1000);
    raise(SIGQUIT);
    _exit(4);
  }
  const int stopped = waitForChild(child, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped));
  termios mode = pty.mode();
  EXPECT_TRUE(mode.c_lflag & ICANON) << "stopped with the keyboard's mode";
  EXPECT_TRUE(mode.c_lflag & ECHO);
  ASSERT_EQ(kill(child, SIGCONT), 0);
  ASSERT_TRUE(readsAByte(toParent[0]));
  // The handler of the continue runs as the child goes on: wait for its mode
  // (the minute's guard only turns a child that never takes it into a failure).
  for (int polls = 0; polls < 60000 && (pty.mode().c_lflag & ICANON); ++polls) usleep(1000);
  mode = pty.mode();
  EXPECT_FALSE(mode.c_lflag & ICANON) << "continued without the keyboard's mode";
  EXPECT_FALSE(mode.c_lflag & ECHO);
  ASSERT_EQ(write(pty.master, "x", 1), 1);
  const int quit = waitForChild(child, 0);
  ASSERT_TRUE(WIFSIGNALED(quit)) << "status " << quit;
  EXPECT_EQ(WTERMSIG(quit), SIGQUIT);
  mode = pty.mode();
  EXPECT_TRUE(mode.c_lflag & ICANON) << "ended by a quit with the keyboard's mode";
  EXPECT_TRUE(mode.c_lflag & ECHO);
  close(toParent[0]);
  close(toParent[1]);
}

TEST(EscapeAtPoll, EscapeFromTheKthPollOnAndOtherKeysBefore) {
  int asked = 0;
  auto keys = escapeAtPoll(3, [&asked] {
    ++asked;
    return 'q';
  });
  EXPECT_EQ(keys(), 'q');
  EXPECT_EQ(keys(), 'q');
  EXPECT_EQ(keys(), kEscapeKey);
  EXPECT_EQ(keys(), kEscapeKey);
  EXPECT_EQ(asked, 2);
  auto silent = escapeAtPoll(1, nullptr);
  EXPECT_EQ(silent(), kEscapeKey);
}

}  // namespace
}  // namespace quendra
