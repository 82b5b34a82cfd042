/*
 * Checks the result text byte by byte and the writing of it to QUENDRA.TMP. The first tests build
 * a state by hand and compare slices of resultFileText at fixed offsets, so no simulation is
 * needed. The middle ones call writeResultFile on a scratch directory and look at what is left on
 * disk after success, refusal and failure. The last two go through runSimulation and check how it
 * reports an unwritable directory or a wrong number of words.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/run_fixture.h"
#include "run/simulation.h"

namespace quendra {
namespace {

using testing::fileText;
namespace fs = std::filesystem;
using testing::Gas;
using testing::ScratchDirectory;

RunState stateWithParameters() {
  RunState state;
  RunParameters& p = state.parameters;
  // Aggregate initialisation fills the members in declaration order, so reordering RunParameters
  // would silently move these values.
  p = {100, 300.0, 0.34, 399.5, 1000.0, 2, 3, 1, 2, 0, 0, 3, 2, 1};
  state.model = makePhysicalModel(p);
  return state;
}

TEST(ResultFile, HasFourFixedWidthLines) {
  RunState state = stateWithParameters();
  state.measurements.wallPressure = -1.5;
  // Seven digits ending in 5, shown with six, give a tie: .1234565E+07 becomes .123457E+07.
  // Rounding half to even would give .123456E+07, so this value tells the two rules apart.
  state.measurements.wallHitCount = 1234565;
  const std::string text = resultFileText(state);
  // One integer line of 7 + 9 * 6 + 2 = 63 bytes and three lines of 81 make 63 + 243 = 306.
  ASSERT_EQ(text.size(), 306u);
  EXPECT_EQ(text.substr(0, 63),
            "    100     2     3     1     2     0     0     3     2     1\r\n");
  // Line ends fall at 63 - 2 = 61 and then 81 bytes apart, the last at 304.
  for (std::size_t end : {61u, 142u, 223u, 304u}) EXPECT_EQ(text.substr(end, 2), "\r\n");
  EXPECT_EQ(text.substr(63, 14), "   .100000E+03");      // N
  EXPECT_EQ(text.substr(63 + 14, 13), "  .300000E+03");  // temperature
  // Line four starts at 63 + 2 * 81 = 225. Its first field is 14 wide and the later ones 13, so
  // the third starts 14 + 13 = 27 bytes in.
  EXPECT_EQ(text.substr(225, 14), "  -.150000E+01");
  EXPECT_EQ(text.substr(225 + 27, 13), "  .123457E+07");  // an exact tie rounds up
}

TEST(ResultFile, NegativeIntegersKeepTheirSignInsideTheField) {
  RunState state = stateWithParameters();
  state.parameters.seed = -5;
  state.parameters.cycleLimit = -32768;
  const std::string text = resultFileText(state);
  // The seed is the sixth integer and starts at 7 + 4 * 6 = 31. The value -32768 fills its six
  // characters completely, so no blank separates the two fields.
  EXPECT_EQ(text.substr(31, 12), "    -5-32768");
}

TEST(ResultFile, IsReplacedWholeAndALinkIsRefusedNotFollowed) {
  ScratchDirectory dir;
  RunState state = stateWithParameters();
  ASSERT_EQ(writeResultFile(state, dir.path.string()), "");
  state.parameters.seed = 9;  // a second run overwrites the first
  ASSERT_EQ(writeResultFile(state, dir.path.string()), "");
  EXPECT_EQ(fileText(dir.path / "QUENDRA.TMP"), resultFileText(state));
  // One entry means that the second write left no helper file beside the result.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);

  const fs::path target = dir.path / "target.txt";
  { std::ofstream(target) << "keep me"; }
  // The earlier result has to go first, because create_symlink throws when the name already
  // exists.
  fs::remove(dir.path / "QUENDRA.TMP");
  fs::create_symlink(target, dir.path / "QUENDRA.TMP");
  EXPECT_EQ(writeResultFile(state, dir.path.string()), "cannot write " +
                                                           (dir.path / "QUENDRA.TMP").string() +
                                                           ": it is a symbolic link, not a file");
  EXPECT_TRUE(fs::is_symlink(dir.path / "QUENDRA.TMP"));
  EXPECT_EQ(fileText(target), "keep me");
  // The two entries are the link and its target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 2);
}

TEST(ResultFile, FailuresAreReportedAndLeaveNoPartialFile) {
  ScratchDirectory dir;
  RunState state = stateWithParameters();
  const std::string missing = writeResultFile(state, (dir.path / "no-such-dir").string());
  EXPECT_NE(missing.find("QUENDRA.TMP"), std::string::npos);
  EXPECT_NE(missing.find("No such file or directory"), std::string::npos) << missing;

  // A directory under the result's own name blocks the write. The single entry counted below is
  // that directory, so nothing else was left behind.
  fs::create_directory(dir.path / "QUENDRA.TMP");
  const std::string blocked = writeResultFile(state, dir.path.string());
  EXPECT_NE(blocked.find("QUENDRA.TMP"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

TEST(ResultFile, WholeRunReportsAnUnwritableDirectoryWithStatusOne) {
  ScratchDirectory dir;
  RunState state;
  state.display.drawing = false;
  Gas gas;
  gas.cycleLimit = 1;
  const RunOutcome outcome =
      runSimulation(state, gas.words(), HostServices{}, (dir.path / "missing").string());
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.errorLine.find("QUENDRA.TMP"), std::string::npos);
}

TEST(ResultFile, ABadWordCountWritesNothing) {
  ScratchDirectory dir;
  // One word too few, one too many and none at all; resize pads the fifteenth word with "1".
  for (int count : {13, 15, 0}) {
    std::vector<std::string> words = Gas{}.words();
    words.resize(count, "1");
    RunState state;
    const RunOutcome outcome = runSimulation(state, words, HostServices{}, dir.path.string());
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.standardOutput, "BAD COMMAND LINE\r\n");
    EXPECT_FALSE(fs::exists(dir.path / "QUENDRA.TMP"));
  }
}

}  // namespace
}  // namespace quendra
