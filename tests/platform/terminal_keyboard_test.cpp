#include "platform/terminal_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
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
  void type(const std::string& bytes) const {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Let the line discipline pass the bytes on to the slave side.
    usleep(20000);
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

TEST(TerminalKeyboard, InterruptAndTerminateActAsEscapeAtTheNextPoll) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  for (int signalNumber : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    PseudoTerminal pty;
    TerminalKeyboard keyboard(pty.slave);
    EXPECT_FALSE(interruptReceived());
    ASSERT_EQ(raise(signalNumber), 0);  // the process lives on
    EXPECT_TRUE(interruptReceived());
    EXPECT_EQ(keyboard.pollKey(), kEscapeKey);
    EXPECT_EQ(keyboard.pollKey(), kEscapeKey) << "the run ends at whichever poll comes first";
  }
  // The guard is gone: the handler from before is back.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before.sa_handler);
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
