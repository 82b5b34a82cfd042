// `quendra lab`: the script's faults named by line, the run's CSV and plot,
// and nothing written when the script or one of its actions is refused.
#include "labdriver/lab_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lab/lab_csv.h"
#include "labdriver/lab_plots.h"
#include "labdriver/lab_summary.h"
#include "run/run_fixture.h"

namespace quendra {
namespace {

namespace fs = std::filesystem;
using namespace lab;

// Drives `runLab` in-process on small scripts and checks the status it returns, what it says on
// each stream and which files remain. The fixture gives each test an empty temporary directory:
// `file` writes a script there, `run` calls the driver with both streams captured, and `files`
// shows what was left behind. The expected status is 0 for success, 2 for a refused command line,
// script or action, and 1 when only the plot fails. The plain tests below need no directory, since
// they call the script parser and the panel choice directly.
class LabDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quendra-lab-test-XXXXXX").string();
    // `mkdtemp` replaces the X's in place, so the pattern has to be a writable string of our own;
    // `dir` takes the finished name only after the call has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  // An existing file of the same name is truncated, which lets a loop over cases reuse one name
  // and keep the count of files steady. A directory within `name` must exist already.
  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = (dir / name).string();
    // The stream is a temporary, closed and flushed at the end of this statement, so the text is
    // on disk before the path is handed to the driver.
    std::ofstream(path) << text;
    return path;
  }
  // The strings passed in are overwritten, not appended to, so after several runs they hold the
  // last run's text alone. The default tools name no installed experiments.
  int run(std::vector<std::string> arguments, std::string* errors = nullptr,
          const LabTools& tools = LabTools{}, std::string* output = nullptr) const {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = runLab(arguments, tools);
    // Both captures are ended even when the caller wants neither text, because GoogleTest allows
    // one capture of a stream at a time and the next `run` would otherwise abort.
    const std::string data = ::testing::internal::GetCapturedStdout();
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (errors) *errors = said;
    if (output) *output = data;
    return status;
  }
  // Names come without their directory, subdirectories are not entered, and the order is
  // unspecified, so the tests compare the count alone.
  std::vector<fs::path> files() const {
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename());
    return all;
  }
  fs::path dir;
};

// The value in `row` of the column `name` of a CSV's header.
double csvColumn(const std::string& header, const std::string& row, const std::string& name) {
  // Header and row are stepped through together, so a name is paired with the field at its own
  // position: "a,b" over "1,2" gives 2 for "b". The whole name must match, so "temperature_K" does
  // not pick up "temperature_K_a".
  std::istringstream names(header), values(row);
  std::string n, v;
  while (std::getline(names, n, ',') && std::getline(values, v, ','))
    if (n == name) return std::stod(v);
  // A missing column fails the test without stopping it; the zero only lets the caller finish.
  ADD_FAILURE() << "no column " << name;
  return 0.0;
}

constexpr const char* kSmall =
    "box walls 6 nm\n"
    "room 8 nm\n"
    "species a 60 diameter 0.34 nm mass 40 u\n"
    "species b 60 diameter 0.3 nm mass 4 u\n"
    "frame 2 ps\n"
    "run 40 ps\n";

// Seven action lines become eight actions, because a piston run with a duration is stored as a
// start and a stop. The lines are given out of order: 30, 10, 20, 20, 25, 26 and 27 ps are
// expected back as 10, 20, 20, 25, 26, 27, 30 and 35 ps.
TEST(LabScriptReading, ReadsSetUpAndActionsInTimeOrderWithUnits) {
  LabScript s;
  ASSERT_EQ(
      parseLabScript(std::string(kSmall) +
                         "at 30 ps piston in at 50 m/s for 5 ps  # the stop comes 5 ps later\n"
                         "at 10ps heat wall y+ to 600 K\n"
                         "at 20 ps pump 2e12 /s of species 2 at 300 K through z-\n"
                         "at 20 ps open hole 1 nm^2\n"
                         "at 25 ps set temperature 400 K of species 1\n"
                         "at 26 ps piston hold 2 bar\n"
                         "at 27 ps resize by 1.1\n",
                     s),
      "");
  EXPECT_EQ(s.setup.speciesCount, 2);
  EXPECT_DOUBLE_EQ(s.setup.edge, 6e-9);
  EXPECT_DOUBLE_EQ(s.setup.species[1].mass, 4 * 1.66053906660e-27);
  EXPECT_DOUBLE_EQ(s.frame, 2e-12);
  ASSERT_EQ(s.actions.size(), 8u);
  // Equal times are allowed: the pump and the hole both come at 20 ps, and the pump, written
  // first, is expected first.
  for (std::size_t k = 1; k < s.actions.size(); ++k)
    EXPECT_LE(s.actions[k - 1].time, s.actions[k].time);
  EXPECT_EQ(s.actions[0].kind, ActionKind::WallTemperature);
  EXPECT_EQ(s.actions[0].face, YHigh);
  EXPECT_EQ(s.actions[1].kind, ActionKind::Pump);
  // Scripts number the species from 1 and actions from 0, so "species 2" is index 1.
  EXPECT_EQ(s.actions[1].species, 1);
  EXPECT_EQ(s.actions[1].face, ZLow);
  EXPECT_EQ(s.actions[4].kind, ActionKind::PistonHold);
  EXPECT_DOUBLE_EQ(s.actions[4].value, 2e5);
  EXPECT_EQ(s.actions[6].kind, ActionKind::Piston);
  // Inward motion is negative: "in at 50 m/s" is stored as -50.
  EXPECT_DOUBLE_EQ(s.actions[6].value, -50);
  EXPECT_EQ(s.actions[7].kind, ActionKind::Piston);
  // The stop is the start plus the duration, 30 ps + 5 ps, with speed 0.
  EXPECT_DOUBLE_EQ(s.actions[7].time, 35e-12);
  EXPECT_DOUBLE_EQ(s.actions[7].value, 0);
}

TEST(LabScriptReading, NamesTheLineAndTheFault) {
  const std::string setUp = kSmall;  // six lines
  struct Case {
    std::string script, expected;
  };
  const Case cases[] = {
      {"box walls 6 parsecs\n", "line 1: unknown unit \"parsecs\""},
      {"box walls 6 K\n", "line 1: \"K\" is not a length"},
      {"box jar 6 nm\n", "line 1: \"jar\" is not a box"},
      {"box walls -6 nm\n", "line 1: the box edge must be positive"},
      {"box walls six nm\n", "line 1: \"six\" is not a number"},
      {"temperature 300\n", "line 1: expected a temperature"},
      {"volume 3 nm\n", "line 1: unknown line \"volume\""},
      {setUp + "run 5 ns\n", "line 7: \"run\" is given twice"},
      {setUp + "at 1 ps heat walls to 300 K\nseed 4\n", "line 8: \"seed\" is a set-up line"},
      {setUp + "at 1 ps boil\n", "line 7: unknown action \"boil\""},
      {setUp + "at 1 ps heat walls to -3 K\n", "line 7: \"-3 K\" is below absolute zero"},
      {setUp + "at 1 ps heat wall w+ to 3 K\n", "line 7: \"w+\" is not a face"},
      {setUp + "at 1 ps piston in at 5 m/s for 2 ps now\n", "line 7: unexpected \"now\""},
      {setUp + "at 1 ps pump 1 /s of species 3 at 300 K\n", "line 7: no species 3"},
      {setUp + "at 1 ns open hole 1 nm^2\n", "line 7: after the end of the run"},
      {setUp + "species c 1 diameter 1 nm mass 1 u\n", "line 7: at most two species"},
      {"box walls 1 nm\nspecies a 60 diameter 0.34 nm mass 40 u\nrun 1 ns\n",
       "line 2: molecules: too many to place"},
      {"box walls 6 nm\nroom 2 nm\nspecies a 6 diameter 0.34 nm mass 40 u\nrun 1 ns\n",
       "line 2: maximum edge"},
      {"box walls 6 nm\nspecies a 6 diameter 0.34 nm mass 40 u\n", "line 2: no \"run\" line"},
      {"box walls 6 nm\nspecies a 6 diameter 0.34 nm mass 40 u\nrun 1 ns\nframe 2 ns\n",
       "line 4: the frame is longer than the run"},
      {setUp + "plot pressure against volume\n",
       "line 7: cannot plot \"pressure against volume\"; plot one of: "},
      {setUp + "plot\n", "line 7: cannot plot \"\""},
      {setUp + "at 1 ps heat walls to 300 K\nplot kurtosis against time\n",
       "line 8: \"plot\" is a set-up line"},
  };
  for (const Case& c : cases) {
    LabScript s;
    const std::string fault = parseLabScript(c.script, s);
    // `rfind` with position 0 matches only at the start, so the fault must begin with the expected
    // words and may go on, as the plot fault does with its list of panels.
    EXPECT_EQ(fault.rfind(c.expected, 0), 0u) << c.script << "gave: " << fault;
  }
}

TEST_F(LabDriver, WritesOneRowAFrameWithTheSpeciesColumns) {
  const std::string script = file("mix.txt", std::string(kSmall) +
                                                 "at 10 ps heat walls to 500 K\n"
                                                 "at 21 ps open hole 4 nm^2\n");
  const std::string csv = (dir / "mix.csv").string();
  std::string errors, output;
  ASSERT_EQ(run({script, "--csv", csv}, &errors, LabTools{}, &output), 0);
  // The summary is the data on standard output; what was written is a message.
  EXPECT_EQ(output.rfind("molecules ", 0), 0u) << output;
  EXPECT_EQ(output.find("wrote"), std::string::npos) << output;
  EXPECT_NE(errors.find("quendra lab: wrote " + csv + "\n"), std::string::npos) << errors;
  std::istringstream in(testing::fileText(csv));
  std::string header, row;
  std::getline(in, header);
  // The species' own columns are named after them ("a" and "b").
  for (const char* column :
       {"time_s", "molecules", "temperature_K", "volume_m3", "pressure_Pa", "pressure_error_Pa",
        "temperature_K_a", "temperature_K_b", "effused_a", "effused_b"}) {
    // The comma ends the match, so "temperature_K" is not satisfied by "temperature_K_a".
    EXPECT_NE(header.find(column + std::string(",")), std::string::npos) << column;
  }
  // A numbered column such as "effused_1" would show that the names had not replaced the numbers.
  EXPECT_EQ(header.find("_1,"), std::string::npos) << header;
  std::vector<double> times;
  while (std::getline(in, row)) times.push_back(std::stod(row));
  // 20 frames, the one the hole's opening cut in two counted twice.
  ASSERT_EQ(times.size(), 21u);
  EXPECT_NEAR(times.back(), 40e-12, 1e-24);
  // Rows carry the time at which their frame ends. Rows 0 to 9 end at 2 to 20 ps; the hole opens
  // at 21 ps, inside the frame from 20 to 22 ps, so row 10 ends at 21 ps and row 11 at 22 ps. The
  // heating at 10 ps falls on a frame's end and cuts nothing.
  EXPECT_NEAR(times[10], 21e-12, 1e-24);
  EXPECT_EQ(files().size(), 2u);  // the script and the CSV, nothing left beside
}

// The first case fails while the script is read, the others only when their action comes due at 5
// ps, with the run already under way. Both kinds must give status 2 and leave neither output.
TEST_F(LabDriver, RefusedScriptsAndActionsWriteNothing) {
  struct Case {
    const char* name;
    std::string script, expected;
  };
  const Case cases[] = {
      {"bad line", std::string(kSmall) + "at 1 ps piston sideways\n", "line 7: expected \"in\""},
      // Too dense to resize at once: refused when the action comes.
      {"refused action",
       "box walls 4 nm\nspecies a 400 diameter 0.4 nm mass 40 u\nrun 10 ps\nat 5 ps resize by "
       "0.5\n",
       "line 4: at 0.005 ns: volume: molecules would overlap"},
      {"periodic piston",
       "box periodic 6 nm\nspecies a 60 diameter 0.34 nm mass 40 u\nrun 10 ps\nat 5 ps piston hold "
       "1 bar\n",
       "line 4: at 0.005 ns: piston: a periodic box has none"},
  };
  for (const Case& c : cases) {
    const std::string script = file("s.txt", c.script);
    const std::string csv = (dir / "out.csv").string();
    std::string errors;
    EXPECT_EQ(run({script, "--csv", csv, "--png", (dir / "out.png").string()}, &errors), 2)
        << c.name;
    EXPECT_NE(errors.find(script + ": " + c.expected), std::string::npos)
        << c.name << ": " << errors;
    // One newline means one message: the refusal is not followed by a second complaint about the
    // CSV or the plot.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    // Only the script remains, so no output and no scratch file was left; it is the same "s.txt"
    // each time, overwritten.
    EXPECT_EQ(files().size(), 1u) << c.name;
  }
}

TEST_F(LabDriver, BadCommandLinesAreRefusedWithStatusTwo) {
  const std::string script = file("ok.txt", kSmall);
  // The script itself is good, so where it is given the fault lies in the other arguments. Two
  // outputs may not share a file, even when it is spelled in two ways, as "x.csv" and "./x.csv" in
  // the same directory are.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {script, "--csv"},
      {script, "--frobnicate"},
      {script, script},
      {(dir / "missing.txt").string()},
      {dir.string()},
      {script, "--csv", "x", "--png", "x"},
      {script, "--stages", "x", "--csv", "x"},
      {script, "--stages", "x", "--png", "x"},
      {script, "--stages"},
      {script, "--profile", "x", "--stages", "x"},
      {script, "--csv", (dir / "x.csv").string(), "--stages", (dir / "." / "x.csv").string()},
      {script, "--csv", (dir / "no" / "such.csv").string()},
  };
  for (const auto& arguments : bad) {
    std::string errors;
    EXPECT_EQ(run(arguments, &errors), 2);
    EXPECT_FALSE(errors.empty());
  }
  EXPECT_EQ(run({"--help"}), 0);
}

TEST_F(LabDriver, PlotsThroughGnuplotOrSaysWhyNot) {
  const std::string script = file("one.txt", kSmall);
  const std::string png = (dir / "one.png").string(), csv = (dir / "one.csv").string();
  std::string errors;
  LabTools none;
  // A path that does not exist stands in for a machine without gnuplot, so this half of the test
  // runs anywhere.
  none.gnuplot = (dir / "no-gnuplot").string();
  // Status 1, not 2: the script was accepted and run, and only the drawing failed.
  EXPECT_EQ(run({script, "--csv", csv, "--png", png}, &errors, none), 1);
  EXPECT_NE(errors.find("no plot"), std::string::npos);
  EXPECT_TRUE(fs::exists(csv));  // the measurements are kept
  EXPECT_FALSE(fs::exists(png));
  EXPECT_EQ(files().size(), 2u);  // no scratch directory left behind

  // The skip leaves the test here, after the checks that need no gnuplot have been made.
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gnuplot here";
  ASSERT_EQ(run({script, "--png", png}, &errors), 0) << errors;
  // A PNG file starts with the byte 0x89 and then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(testing::fileText(png).substr(1, 3), "PNG");
  // The script, the CSV kept from the first run, and now the picture.
  EXPECT_EQ(files().size(), 3u);
}

TEST_F(LabDriver, AScriptIsFoundByNameAmongTheInstalledExperiments) {
  fs::create_directory(dir / "experiments");
  file("experiments/small.txt", kSmall);
  LabTools installed;
  installed.experiments = (dir / "experiments").string();
  const std::string csv = (dir / "small.csv").string();
  std::string errors, output;
  for (const char* name : {"small", "small.txt"}) {
    // Without this the file from the first name would make the second name's check pass.
    fs::remove(csv);
    EXPECT_EQ(run({name, "--csv", csv}, &errors, installed), 0) << name << ": " << errors;
    EXPECT_TRUE(fs::exists(csv)) << name;
  }
  // A name with a directory is a path, and an unknown name is refused as given.
  for (const std::string& given : {std::string("missing"), std::string("./small")}) {
    // "small" is installed, yet "./small" is refused: the directory part keeps it from being
    // looked up among the experiments.
    EXPECT_EQ(run({given}, &errors, installed), 2) << given;
    EXPECT_NE(errors.find("quendra lab: " + given + ": "), std::string::npos) << errors;
  }
  EXPECT_EQ(run({"small"}, &errors), 2);  // none installed
  ASSERT_EQ(run({"--help"}, &errors, installed, &output), 0);
  // The help lists an experiment without its ".txt", the short form that a command line accepts.
  EXPECT_NE(output.find(installed.experiments + ":\n  small\n"), std::string::npos) << output;
}

TEST_F(LabDriver, OutputOntoALinkIsRefusedBeforeTheRunAndItsTargetKept) {
  const std::string script = file("one.txt", kSmall);
  const std::string target = file("target.txt", "keep");
  const fs::path link = dir / "link.csv";
  fs::create_symlink(target, link);
  std::string errors;
  // Status 2 is the refusal of the output path; a good script and an ordinary path would give 0.
  EXPECT_EQ(run({script, "--csv", link.string()}, &errors), 2);
  EXPECT_NE(errors.find("link.csv"), std::string::npos) << errors;
  EXPECT_EQ(testing::fileText(target), "keep");
  // Renaming a finished file over the link would leave the target's text intact but replace the
  // link, so the link is checked as well.
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(LabDriver, ScriptsThatAreNotRegularFilesAreRefusedBeforeAnyRead) {
  const fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would wait for good
  // The loop stops at the first whole line past 1 MiB: 27,595 lines of 38 bytes are 1,048,610
  // bytes, 34 over the limit.
  std::string comments;
  while (comments.size() <= (1u << 20)) comments += "# a line of comment, read and dropped\n";
  struct Case {
    std::string path, says;
  };
  // The two devices never come to an end, so reading them whole would not finish. The last two
  // cases fix the limit as inclusive: 1,048,576 bytes reach the parser, which finds only comments
  // and misses the "box" line, while the longer file is refused for its length.
  const Case cases[] = {
      {fifo.string(), "is a pipe or socket, not a regular file"},
      {"/dev/zero", "is a device, not a regular file"},
      {"/dev/urandom", "is a device, not a regular file"},
      {dir.string(), "is a directory"},
      {file("long.txt", comments), "longer than 1 MiB (1,048,576 bytes)"},
      {file("exact.txt", comments.substr(0, 1u << 20)),
       "no \"box\" line"},  // read whole, then read as a script
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(run({c.path}, &errors), 2) << c.path;
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.path << ": " << errors;
  }
}

// Control bytes from a file name, a script word or an option must not reach the terminal, where
// they would clear the screen, change colours or set the window title. The escape byte is shown as
// "\e" and the bell as "\x07".
TEST_F(LabDriver, FileNamesAndScriptWordsAreEchoedEscaped) {
  const std::string script =
      file("\x1b[2Jx.txt", std::string(kSmall) + "at 1 ps heat wall \x1b[31m to 3 K\n");
  std::string errors;
  EXPECT_EQ(run({script}, &errors), 2);
  EXPECT_NE(errors.find("\\e[2Jx.txt: line 7: \"\\e[31m\" is not a face"), std::string::npos)
      << errors;
  EXPECT_EQ(run({(dir / "\x1b]0;t\x07.txt").string()}, &errors), 2);
  EXPECT_NE(errors.find("\\e]0;t\\x07.txt: No such file"), std::string::npos) << errors;
  EXPECT_EQ(run({script, "--\x1b[1mcsv"}, &errors), 2);
  EXPECT_NE(errors.find("unknown option --\\e[1mcsv"), std::string::npos) << errors;
  EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
}

TEST_F(LabDriver, APumpThatFillsItsRoomSaysSoOnce) {
  // 50 free slots, a pump of 10^13 a second: full after 5 ps of pumping; the
  // hole then empties slots and the pump fills them again, without a word.
  const std::string script =
      file("pump.txt",
           "box walls 10 nm\nspecies argon 100\ncapacity 150\nframe 1 ps\nrun 60 ps\n"
           "at 10 ps pump 1e13 /s of species 1 at 300 K\nat 30 ps open hole 20 nm^2\n");
  std::string errors;
  // A full room is worth a message but is no fault, so the status stays 0.
  ASSERT_EQ(run({script}, &errors), 0) << errors;
  // The room has 150 - 100 = 50 free slots and the pump adds 10 a picosecond from 10 ps on, which
  // fills it at 15 ps, written as 0.015 ns.
  const std::string says = "quendra lab: at 0.015 ns the pump has filled all 150 slots";
  const std::size_t at = errors.find(says);
  EXPECT_NE(at, std::string::npos) << errors;
  // The search starts behind the first message and leaves out the time, so a repeat at any later
  // moment is caught.
  EXPECT_EQ(errors.find("the pump has filled", at + says.size()), std::string::npos) << errors;
}

// The name is one letter short of nitrogen, but diameter and mass are given, so the script can run
// as written. The note goes to standard error with its line number, and the status is still 0.
TEST_F(LabDriver, AGasOfItsOwnNamedNearATableGasIsRunWithANote) {
  const std::string script = file(
      "own.txt",
      "box walls 6 nm\nspecies nitrogn 60 diameter 0.364 nm mass 28 u\nframe 2 ps\nrun 10 ps\n");
  std::string errors;
  EXPECT_EQ(run({script}, &errors), 0) << errors;
  EXPECT_NE(errors.find(script + ": line 2: \"nitrogn\" is taken as a gas of its own"),
            std::string::npos)
      << errors;
}

TEST_F(LabDriver, WritesTheStagesAndPrintsTheirTable) {
  const std::string script =
      file("stages.txt", std::string(kSmall) + "at 20 ps set temperature 500 K\n");
  const std::string stages = (dir / "stages.csv").string();
  std::string errors, output;
  ASSERT_EQ(run({script, "--stages", stages}, &errors, LabTools{}, &output), 0) << errors;
  // One stage before the rescale and one after, each in a row of the file and of the table.
  const std::string text = testing::fileText(stages);
  // The header and two stages make three lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_EQ(text.rfind("stage,from_s,to_s,", 0), 0u);
  const std::size_t table = output.find("\nstage ");
  ASSERT_NE(table, std::string::npos) << output;
  // The table's rows are looked for from its heading on, so a figure in the text above it cannot
  // be taken for a stage number.
  EXPECT_NE(output.find("\n1 ", table), std::string::npos) << output;
  EXPECT_NE(output.find("\n2 ", table), std::string::npos) << output;
  EXPECT_NE(errors.find("wrote " + stages), std::string::npos) << errors;
  // The summary quotes the last stage, as the table does, not the gas's last instant.
  std::istringstream rows(text);
  std::string header, row, line;
  std::getline(rows, header);
  while (std::getline(rows, line)) row = line;
  auto column = [&](const std::string& name) { return csvColumn(header, row, name); };
  // The expected text is built from the CSV's own last row with the driver's rounding, so the test
  // holds whatever values the gas reaches. Pressure and error are both scaled to kPa before
  // rounding, so that the digits kept still follow the error.
  const std::string figures =
      "temperature " + roundedToError(column("temperature_K"), column("temperature_error_K")) +
      " K, pressure " +
      roundedToError(column("pressure_Pa") * 1e-3, column("pressure_error_Pa") * 1e-3) + " kPa\n";
  EXPECT_NE(output.find("last stage ("), std::string::npos) << output;
  EXPECT_NE(output.find(figures), std::string::npos) << figures << output;
}

TEST_F(LabDriver, PredictionsInTheCsvFollowThePistonWhileItMoves) {
  const std::string script =
      file("piston.txt",
           "box walls 6 nm\nspecies a 60 diameter 0.34 nm mass 40 u\n"
           "frame 2 ps\nrun 40 ps\nat 10 ps piston in at 50 m/s for 20 ps\n");
  const std::string csv = (dir / "piston.csv").string();
  ASSERT_EQ(run({script, "--csv", csv}), 0);
  std::istringstream in(testing::fileText(csv));
  std::string header, row;
  std::getline(in, header);
  int moving = 0;
  while (std::getline(in, row)) {
    auto column = [&](const char* name) { return csvColumn(header, row, name); };
    // Only the x edge changes as the piston moves, so the volume over the fixed 6 nm by 6 nm face
    // gives the piston's place.
    const double edge = 6e-9, d = 0.34e-9, x = column("volume_m3") / (edge * edge);
    // The small margins keep rounding at the two rest positions, 6 nm and 5 nm, from counting as
    // motion.
    moving += x < edge * (1 - 1e-9) && x > 5e-9 * (1 + 1e-9);  // it stops at 5 nm
    // N k T on the volume the centres reach, with the piston where it is,
    // spread from the faces the centres reach over the whole faces.
    const double ax = x - d, a = edge - d;
    // The last factor is reached area over whole area, with the common 2 of opposite faces
    // cancelled. Before the piston moves, the reached edge is 5.66 nm of 6 nm, so the factor is
    // (5.66 / 6)^2, about 0.89.
    const double ideal = column("molecules") * 1.380649e-23 * column("temperature_K") /
                         (ax * a * a) * (2 * ax * a + a * a) / (2 * x * edge + edge * edge);
    EXPECT_NEAR(column("reached_ideal_pressure_Pa") / ideal, 1, 1e-4) << row;
    // Spheres that exclude one another press harder than an ideal gas on the same reached volume.
    EXPECT_GT(column("hard_sphere_pressure_Pa"), column("reached_ideal_pressure_Pa")) << row;
  }
  // At 50 m/s for 20 ps the piston covers 1 nm in ten frames of 2 ps, so more than five moving
  // rows leaves room for how the end frames are counted. Without this check the loop could pass on
  // a piston that stood still.
  EXPECT_GT(moving, 5);  // frames with the piston between its start and its stop
}

TEST_F(LabDriver, ProfileRunsFromTheColdWallToTheHotAndHoldsTheMolecules) {
  const std::string script = file("profile.txt",
                                  "box walls 8 nm\nspecies a 300 diameter 0.34 nm mass 40 u\n"
                                  "frame 5 ps\nrun 400 ps\nat 0 ps heat wall x- to 150 K\n"
                                  "at 0 ps heat wall x+ to 600 K\n");
  const std::string profile = (dir / "profile.csv").string();
  std::string errors;
  ASSERT_EQ(run({script, "--profile", profile}, &errors), 0) << errors;
  std::istringstream in(testing::fileText(profile));
  std::string line;
  // The columns are read by position below, so their order and units are fixed here first.
  std::getline(in, line);
  EXPECT_EQ(line, "x_nm,density_per_nm3,temperature_K");
  std::vector<double> x, density, temperature;
  while (std::getline(in, line)) {
    double a = 0, b = 0, c = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &a, &b, &c), 3) << line;
    x.push_back(a);
    density.push_back(b);
    temperature.push_back(c);
  }
  ASSERT_EQ(x.size(), 20u);  // the default slabs
  // Twenty slabs across 8 nm are 0.4 nm thick, and x is a slab's middle, so the first lies at 0.2
  // nm.
  EXPECT_NEAR(x.front(), 0.2, 1e-9);
  double molecules = 0;
  // Density times slab volume, 0.4 x 8 x 8 = 25.6 nm^3, summed over the slabs must give back the
  // 300 molecules of the closed box.
  for (double n : density) molecules += n * 0.4 * 8 * 8;  // nm^3 a slab
  EXPECT_NEAR(molecules, 300, 1e-6);
  // The walls differ by 450 K; asking for 100 K between the end slabs shows the gradient and its
  // direction without depending on the exact profile.
  EXPECT_LT(temperature.front() + 100, temperature.back());
  EXPECT_GT(density.front(), density.back());  // the cold side is the denser
}

TEST(LabPlots, PanelsOfQuantitiesThatNeverChangeAreLeftOut) {
  struct Case {
    const char* name;
    Quantity changing;  // besides the pressure, the mean speed and the rates
    std::vector<bool> shown;
  };
  // Read down the columns: the first flag follows the temperature, the third the volume and the
  // fourth the number of molecules. The other three stay true because their quantities change in
  // each case.
  const Case cases[] = {
      {"a closed box of fixed volume and energy",
       QPressure,
       {false, true, false, false, true, true}},
      {"a piston", QVolume, {false, true, true, false, true, true}},
      {"a hole", QMolecules, {false, true, false, true, true, true}},
      {"heated walls", QTemperature, {true, true, false, false, true, true}},
  };
  for (const Case& c : cases) {
    LabRecord record;
    for (int i = 0; i < 10; ++i) {
      StageFrame f;
      f.value[QTemperature] = f.value[QTemperature1] = 300;
      f.value[QVolume] = 8e-24;
      f.value[QMolecules] = f.value[QMolecules1] = 500;
      // These quantities grow from frame to frame while the others keep the constants set above.
      // In the first case the pressure is listed twice and so rises by 2 a frame, which is still
      // just a change.
      for (Quantity q : {QPressure, QMeanSpeed1, QCollisionRate, QWallHitRate, c.changing})
        f.value[q] += i + 1;
      record.frames.push_back(f);
    }
    EXPECT_EQ(changingPanels(record, 1), c.shown) << c.name;
  }
}

TEST_F(LabDriver, DrawsEveryLawPanelThroughGnuplot) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "no gnuplot here";
  // The loop takes `KurtosisAgainstTime` as the last panel; one added after it would not be drawn
  // here until the bound is moved.
  for (int k = 0; k <= static_cast<int>(LawPanel::KurtosisAgainstTime); ++k) {
    const std::string words = lawPanelWords(static_cast<LawPanel>(k));
    // Two stages on either side of a step, so that each panel has points and lines.
    const std::string script =
        file("law.txt", std::string(kSmall) + "plot " + words +
                            "\nat 0 ps heat walls to 300 K\nat 0 ps open hole 2 nm^2\n"
                            "at 20 ps heat walls to 400 K\n");
    // The "plot" line stands before the actions in the script because it is a set-up line and
    // would be refused after an "at" line.
    const std::string png = (dir / "law.png").string();
    std::string errors;
    ASSERT_EQ(run({script, "--png", png}, &errors), 0) << words << ": " << errors;
    EXPECT_EQ(testing::fileText(png).substr(1, 3), "PNG") << words;
    // Removed so that the next panel has to draw its own picture and cannot pass on this one.
    fs::remove(png);
  }
}

}  // namespace
}  // namespace quendra
