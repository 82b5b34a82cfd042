// The lab page's program, built natively, plays a script as `quendra lab`
// does: the same frames, the same actions at the same times, the same CSV
// bytes, however the animation cuts the time and whatever it reads between.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "labdriver/lab_driver.h"
#include "run/run_fixture.h"

extern "C" {
const char* quendra_lab_load(const char* text);
int quendra_lab_advance(double seconds);
const char* quendra_lab_csv();
const char* quendra_lab_stages_csv();
const char* quendra_lab_law_panels();
const char* quendra_lab_fault();
const float* quendra_lab_molecules();
const double* quendra_lab_readouts();
const double* quendra_lab_box();
double quendra_lab_run_time();
}

namespace quendra {
namespace {

namespace fs = std::filesystem;

// The frames' CSV, then the stages' CSV.
std::pair<std::string, std::string> csvOfQuendraLab(const std::string& script) {
  std::string pattern = (fs::temp_directory_path() / "quendra-lab-page-XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "s.txt") << script;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status =
      runLab(std::vector<std::string>{(dir / "s.txt").string(), "--csv", (dir / "s.csv").string(), "--stages",
                                      (dir / "stages.csv").string()},
             LabTools{});
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  std::pair<std::string, std::string> csv{testing::fileText(dir / "s.csv"), testing::fileText(dir / "stages.csv")};
  fs::remove_all(dir);
  return csv;
}

// Plays the script on the page in animation frames of `piece` seconds,
// reading the gas between them as the page does.
std::pair<std::string, std::string> csvOfThePage(const std::string& script, double piece) {
  EXPECT_STREQ(quendra_lab_load(script.c_str()), "");
  const double end = quendra_lab_run_time();
  for (int frame = 0; frame < 100000 && quendra_lab_box()[3] < end; ++frame) {
    quendra_lab_advance(piece * (1 + 0.5 * (frame % 3)));
    quendra_lab_molecules();
    quendra_lab_readouts();
  }
  EXPECT_STREQ(quendra_lab_fault(), "");
  return {quendra_lab_csv(), quendra_lab_stages_csv()};
}

TEST(LabPage, PlaysAScriptToTheBytesOfQuendraLab) {
  struct Case {
    const char* name;
    std::string script;
    double piece;  // s of an animation frame, against the script's frame
  };
  const Case cases[] = {
      {"two species, every action",
       "box walls 6 nm\nroom 8 nm\nspecies a 60 diameter 0.34 nm mass 40 u\n"
       "species b 60 diameter 0.3 nm mass 4 u\ncapacity 200\nseed 5\nframe 2 ps\nrun 60 ps\ntag 3\n"
       "at 4 ps heat walls to 600 K\nat 9.3 ps set temperature 400 K of species 1\n"
       "at 12 ps piston in at 40 m/s for 5 ps\nat 20 ps resize by 1.05\nat 24 ps open hole 1 nm^2\n"
       "at 30 ps pump 3e12 /s of species 2 at 300 K through z-\nat 40 ps pump off\n"
       "at 44.1 ps insulate wall x-\n",
       0.37e-12},
      // The held piston is steered over the script's frame, not the page's.
      {"the piston held",
       "box walls 6 nm\nroom 9 nm\nspecies a 120 diameter 0.34 nm mass 40 u\nframe 1 ps\nrun 40 "
       "ps\n"
       "at 3 ps piston hold 50 bar\n",
       0.23e-12},
      {"periodic, frames longer than the page's",
       "box periodic 5 nm\nspecies a 100 diameter 0.34 nm mass 40 u\nframe 3 ps\nrun 30 ps\n"
       "at 10 ps set temperature 200 K\n",
       1.1e-12},
  };
  for (const Case& c : cases) {
    const auto native = csvOfQuendraLab(c.script);
    EXPECT_GT(std::count(native.first.begin(), native.first.end(), '\n'), 10) << c.name;
    EXPECT_GT(std::count(native.second.begin(), native.second.end(), '\n'), 1) << c.name;
    const auto page = csvOfThePage(c.script, c.piece);
    EXPECT_EQ(page.first, native.first) << c.name;
    EXPECT_EQ(page.second, native.second) << c.name;
  }
}

TEST(LabPage, DrawsTheScriptsLawPanelsFromItsStages) {
  const std::string script =
      "box walls 6 nm\nspecies a 100 diameter 0.34 nm mass 40 u\nframe 1 ps\nrun 40 ps\n"
      "plot pressure against temperature\nplot kurtosis against time\n"
      "at 0 ps heat walls to 300 K\nat 20 ps heat walls to 500 K\n";
  csvOfThePage(script, 0.7e-12);
  const std::string panels = quendra_lab_law_panels();
  ASSERT_EQ(panels.front(), '[');
  EXPECT_EQ(panels.find("{\"title\":\"Gay-Lussac's law"), 1u) << panels;
  EXPECT_NE(panels.find("},{\"title\":\"Kurtosis"), std::string::npos) << panels;
  EXPECT_NE(panels.find("\"title\":\"stages (measured)\",\"style\":\"points\",\"x\":[3"), std::string::npos)
      << panels;  // two stages, the first near 300 K
}

}  // namespace
}  // namespace quendra
