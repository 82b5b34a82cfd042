// The density profile's files: the CSV of --profile from both engines, and
// the plot of --profile-png.
#include "frontend/profile_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frontend/frontend_run.h"
#include "frontend/frontend_test_support.h"

namespace quendra {
namespace {

namespace fs = std::filesystem;
using testing::csvRows;
using testing::fileText;
using testing::lines;

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string directory = rest.substr(0, colon);
    if (!directory.empty() && access((fs::path(directory) / program).c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string::npos) break;
    rest = rest.substr(colon + 1);
  }
  return false;
}

class ProfileOutput : public testing::ScratchDirectoryTest {
 protected:
  int run(std::vector<std::string> arguments) {
    return captured([&] { return runFrontEnd(arguments); });
  }
};

// Both engines write the same columns: one row per bin from the wall to the
// middle, in nanometres and diameters, densities that average to the mean.
TEST_F(ProfileOutput, BothEnginesWriteTheProfileCsv) {
  struct Case {
    const char* engine;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"exact", {"--headless", "--molecules", "100", "--updates", "20", "--seed", "4"}},
      {"fast", {"--molecules", "2000", "--run-length", "20", "--packing-fraction", "0.2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--profile", "profile.csv"});
    ASSERT_EQ(run(arguments), 0) << err_;
    EXPECT_NE(err_.find("the density profile is in profile.csv"), std::string::npos) << err_;
    const std::vector<std::string> text = lines(fileText("profile.csv"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0],
              "distance_nm,distance_d,density_per_nm3,density_over_mean,density_error_per_nm3");
    const auto rows = csvRows("profile.csv");
    ASSERT_GT(rows.size(), 20u);
    double previous = -1;
    double weightedOverMean = 0;
    double weights = 0;
    for (const auto& row : rows) {
      const double d = std::stod(row.at("distance_d"));
      EXPECT_GT(d, previous);
      previous = d;
      // 0.34 nm argon: the two distances differ by the diameter.
      EXPECT_NEAR(std::stod(row.at("distance_nm")), 0.34 * d, 1e-6 * d);
      EXPECT_GE(std::stod(row.at("density_error_per_nm3")), 0);
      // The cube's shells, from the wall inwards, hold (L - 2u)^2 of the volume.
      const double l = 2 * std::stod(rows.back().at("distance_d"));
      const double weight = (l - 2 * d) * (l - 2 * d);
      weightedOverMean += weight * std::stod(row.at("density_over_mean"));
      weights += weight;
    }
    EXPECT_NEAR(weightedOverMean / weights, 1.0, 0.02) << "the molecules are all counted";
  }
}

TEST_F(ProfileOutput, PlotIsAPngDrawnByGnuplot) {
  if (!onPath("gnuplot")) GTEST_SKIP() << "gnuplot is not installed (scripts/deps.sh installs it)";
  ASSERT_EQ(run({"--molecules", "2000", "--run-length", "10", "--profile-png", "profile.png"}), 0)
      << err_;
  EXPECT_NE(err_.find("the density profile's plot is in profile.png"), std::string::npos) << err_;
  EXPECT_EQ(fileText("profile.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(fs::exists("profile.csv"));
}

// Without gnuplot, or when it fails, the plot is not written and the reason
// says what to do; nothing is left at the name.
TEST_F(ProfileOutput, APlotGnuplotCannotDrawIsReported) {
  ProfileReading reading;
  reading.meanDensity = 1;
  reading.bins = {{0, 1, 0.5, 1.0, 0.1}};
  const std::string missing =
      writeProfilePng("p.png", reading, "a gas", true, "quendra-test-no-gnuplot");
  EXPECT_NE(missing.find("apt-get install gnuplot-nox"), std::string::npos) << missing;
  const std::string failed = writeProfilePng("p.png", reading, "a gas", true, "false");
  EXPECT_NE(failed.find("gnuplot could not draw the plot"), std::string::npos) << failed;
  EXPECT_FALSE(fs::exists("p.png"));
}

}  // namespace
}  // namespace quendra
