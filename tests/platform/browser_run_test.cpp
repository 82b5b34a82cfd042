// A run driven frame by frame as a web page drives it: the window's keys and
// pace, and the same result file as the simulator run straight through.
#include "platform/browser_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/run_fixture.h"

namespace quendra {
namespace {

constexpr double kFrame = 1.0 / 60;

// A page at 60 frames per second whose cycles cost no time.
struct Page {
  BrowserRun run;
  double now = 100;
  std::function<double()> clock = [this] { return now; };

  explicit Page(const testing::Gas& gas) {
    const ReadResult read = readRunParameters(gas.words());
    EXPECT_EQ(read.status, ReadStatus::Ok);
    EXPECT_EQ(startBrowserRun(run, read.parameters), "");
  }
  BrowserFrame frame() {
    now += kFrame;
    return advanceBrowserRun(run, now, 0.012, clock);
  }
  int cyclesOver(int frames) {
    int cycles = 0;
    for (int k = 0; k < frames; ++k) cycles += frame().cycles;
    return cycles;
  }
  void finish() {
    for (int k = 0; k < 200000 && !run.finished; ++k) frame();
  }
};

std::string straightThrough(const testing::Gas& gas, long escapeAt = 0) {
  long polls = 0;
  auto state = std::make_unique<RunState>();
  testing::ScratchDirectory directory;
  const RunOutcome outcome = runSimulation(*state, gas.words(), testing::escapeAtPoll(escapeAt, &polls),
                                           directory.path.string());
  EXPECT_EQ(outcome.exitStatus, 0) << outcome.errorLine;
  return resultFileText(*state);
}

testing::Gas smallGas() {
  testing::Gas gas;
  gas.molecules = 40;
  gas.cycleLimit = 3;
  gas.style = 3;
  return gas;
}

TEST(BrowserRun, GivesTheSimulatorsResultWhateverThePaceAndThePauses) {
  const testing::Gas gas = smallGas();
  const std::string expected = straightThrough(gas);
  ASSERT_EQ(expected.size(), 306u);

  Page page(gas);
  page.cyclesOver(5);
  pressBrowserKey(page.run, ' ');
  page.cyclesOver(5);
  pressBrowserKey(page.run, kBrowserRightKey);
  page.cyclesOver(2);
  pressBrowserKey(page.run, ' ');
  for (int key : {'+', '+', '-', 'f', 'x'}) {
    pressBrowserKey(page.run, key);
    page.cyclesOver(3);
  }
  page.finish();
  ASSERT_TRUE(page.run.finished);
  EXPECT_EQ(page.run.ending, CycleOutcome::CycleLimit);
  EXPECT_EQ(page.run.resultText, expected);
  EXPECT_EQ(browserRunStatus(page.run), "finished");
}

TEST(BrowserRun, PausesStepsOneCycleAndResumes) {
  Page page(smallGas());
  EXPECT_GT(page.cyclesOver(10), 0);
  pressBrowserKey(page.run, ' ');
  EXPECT_EQ(browserRunStatus(page.run), "paused");
  EXPECT_EQ(page.cyclesOver(30), 0);
  pressBrowserKey(page.run, kBrowserRightKey);
  const BrowserFrame stepped = page.frame();
  EXPECT_EQ(stepped.cycles, 1);
  EXPECT_TRUE(stepped.redraw);
  EXPECT_EQ(page.cyclesOver(30), 0);
  pressBrowserKey(page.run, ' ');
  EXPECT_GT(page.cyclesOver(10), 0);
  // Right does nothing while the run goes on.
  pressBrowserKey(page.run, kBrowserRightKey);
  EXPECT_FALSE(page.run.stepRequested);
}

TEST(BrowserRun, EscapeEndsTheRunAtTheNextPollEvenWhenPaused) {
  testing::Gas gas = smallGas();
  gas.cycleLimit = 0;  // only Escape ends it
  Page page(gas);
  page.cyclesOver(20);
  pressBrowserKey(page.run, ' ');
  page.cyclesOver(5);
  const std::int64_t counted = page.run.state->loop.countedCycles;
  pressBrowserKey(page.run, kBrowserEscapeKey);
  const BrowserFrame last = page.frame();
  EXPECT_TRUE(last.ended);
  EXPECT_TRUE(page.run.finished);
  EXPECT_FALSE(page.run.running);
  EXPECT_EQ(page.run.ending, CycleOutcome::Escape);
  EXPECT_EQ(page.run.state->loop.countedCycles, counted);
  // The same file as a run that met Escape at the same poll.
  EXPECT_EQ(page.run.resultText, straightThrough(gas, counted + 1));
  // Nothing moves after the end; keys are ignored.
  pressBrowserKey(page.run, ' ');
  EXPECT_EQ(page.cyclesOver(5), 0);
}

TEST(BrowserRun, KeepsTheWindowsPaceAndItsSpeedSteps) {
  testing::Gas gas = smallGas();
  gas.cycleLimit = 0;
  Page page(gas);
  const double perSecond = page.run.pacing.baseCyclesPerSecond;
  ASSERT_GT(perSecond, 0);
  // Two seconds at 1x, then two at 2x and two at 1/2x: the schedule's counts,
  // give or take the cycle in progress.
  const int oneX = page.cyclesOver(120);
  EXPECT_NEAR(oneX, 2 * perSecond, 2);
  pressBrowserKey(page.run, '+');
  EXPECT_EQ(browserRunStatus(page.run), "2x");
  EXPECT_NEAR(page.cyclesOver(120), 4 * perSecond, 2);
  pressBrowserKey(page.run, '-');
  pressBrowserKey(page.run, '-');
  EXPECT_EQ(browserRunStatus(page.run), "1/2x");
  EXPECT_NEAR(page.cyclesOver(120), perSecond, 2);
}

TEST(BrowserRun, FullSpeedFillsTheFrameBudgetAndALateRunStartsAfresh) {
  testing::Gas gas = smallGas();
  gas.cycleLimit = 0;
  Page page(gas);
  page.frame();
  // Each cycle costs a millisecond: full speed stops at the 12 ms budget.
  int calls = 0;
  const double start = page.now + kFrame;
  const std::function<double()> costly = [&] { return start + 0.001 * ++calls; };
  pressBrowserKey(page.run, 'F');
  EXPECT_EQ(browserRunStatus(page.run), "full speed");
  page.now = start;
  EXPECT_EQ(advanceBrowserRun(page.run, start, 0.012, costly).cycles, 12);
  pressBrowserKey(page.run, 'f');
  page.frame();
  // A page hidden for ten seconds does not rush through the missed cycles.
  page.now += 10;
  EXPECT_LE(page.frame().cycles, 2);
}

TEST(BrowserRun, RefusesWhatTheSimulatorRefusesAndStaysStill) {
  testing::Gas gas = smallGas();
  gas.volumeNm3 = 1e-6;  // the molecules do not fit
  const ReadResult read = readRunParameters(gas.words());
  ASSERT_EQ(read.status, ReadStatus::Ok);
  BrowserRun run;
  EXPECT_NE(startBrowserRun(run, read.parameters), "");
  EXPECT_FALSE(run.running);
  pressBrowserKey(run, ' ');
  EXPECT_EQ(advanceBrowserRun(run, 1, 0.012, [] { return 1.0; }).cycles, 0);
  EXPECT_EQ(browserRunStatus(run), "not running");
}

}  // namespace
}  // namespace quendra
