// The density profile's files: the CSV of --profile from both engines, and
// the plot of --profile-png.
#include "frontend/profile_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "request/exact_run_summary.h"
#include "request/fast_run_summary.h"
#include "frontend/frontend_run.h"
#include "frontend/frontend_test_support.h"
#include "request/result_table.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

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

using ProfileOutput = testing::FrontEndRunTest;

// Both engines write the same columns: one row per bin from the wall to the
// middle, in nanometres and diameters, densities that average to the mean.
TEST_F(ProfileOutput, BothEnginesWriteTheProfileCsv) {
  struct Case {
    const char* engine;
    std::vector<std::string> arguments;
    bool walls;
  };
  const Case cases[] = {
      {"exact", {"--headless", "--molecules", "100", "--updates", "20", "--seed", "4"}, true},
      {"fast", {"--molecules", "2000", "--run-length", "20", "--packing-fraction", "0.2"}, true},
      {"fast, periodic",
       {"--molecules", "2000", "--run-length", "20", "--boundary", "periodic"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--profile", "profile.csv"});
    ASSERT_EQ(run(arguments), 0) << err_;
    EXPECT_NE(err_.find("the density profile is in profile.csv"), std::string::npos) << err_;
    // Walls have a contact density; the table shows it and its pressure.
    for (const char* row : {"pressure, contact theorem (Pa)", "density at contact (1/m^3)"}) {
      EXPECT_EQ(out_.find(row) != std::string::npos, c.walls) << row << "\n" << out_;
    }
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
      // The cube's shells, from the wall inwards, hold (L - 2u)^2 of the
      // volume; the periodic box's slabs are all alike.
      const double l = 2 * std::stod(rows.back().at("distance_d"));
      const double weight = c.walls ? (l - 2 * d) * (l - 2 * d) : 1.0;
      weightedOverMean += weight * std::stod(row.at("density_over_mean"));
      weights += weight;
    }
    EXPECT_NEAR(weightedOverMean / weights, 1.0, 0.02) << "the molecules are all counted";
  }
}

// The contact rows stand beside the wall pressure, set against the same hard
// spheres in this box: the contact theorem turns the box's predicted pressure
// into its contact density. A periodic box has no wall and no such rows.
TEST(ContactRows, StandBesideTheWallPressure) {
  const char* const result =
      "    200     2     1     1     2     1   200     3     1     1\r\n"
      "   .200000E+03  .300000E+03  .340000E-09  .663363E-25  .823181E-25  .217427E-08\r\n"
      "   .100630E+08  .187318E+06  .398748E+03  .432802E+03  .497570E+14  .274990E+14\r\n"
      "   .120270E+08  .120100E+08  .318200E+04  .473800E+04  .963850E-10  .401810E+03\r\n";
  std::string reason;
  ResultFile file = *parseResultFile(result, reason);
  const WallContact contact{2.43e27, {2.9e27, 1e26}, {1.2e7, 4e5}};
  const TableFigures figures = exactTableFigures(file, nullptr, &contact);
  const std::vector<ResultRow> rows = tableRows(figures);
  ASSERT_EQ(rows.size(), tableRows(exactTableFigures(file)).size() + 2);
  EXPECT_EQ(rows[0].quantity, "pressure from wall hits (Pa)");
  EXPECT_EQ(rows[1].quantity, "pressure, contact theorem (Pa)");
  EXPECT_EQ(*rows[1].hardSphere, figures.predictedPressure);
  EXPECT_EQ(*rows[1].measured, 1.2e7);
  EXPECT_NEAR(*rows[1].differenceErrors, (1.2e7 - figures.predictedPressure) / 4e5, 1e-9);
  EXPECT_EQ(rows[2].quantity, "density at contact (1/m^3)");
  EXPECT_EQ(rows[2].theory, 2.43e27) << "an ideal gas is as dense at the wall as anywhere";
  EXPECT_NEAR(*rows[2].hardSphere, figures.predictedZ * 2.43e27, 1e15);
  EXPECT_EQ(*rows[2].measuredError, 1e26);
  EXPECT_NE(tableText(figures).find("contact theorem: P = kT n(contact)"), std::string::npos);

  file.switches[9] = 2;  // periodic
  const TableFigures periodic = exactTableFigures(file, nullptr, &contact);
  EXPECT_EQ(tableRows(periodic).size(), tableRows(exactTableFigures(file)).size());
  EXPECT_EQ(tableText(periodic).find("contact"), std::string::npos);
}

std::vector<std::string> headerNames(const std::string& header) {
  std::vector<std::string> names;
  std::stringstream text(header);
  for (std::string name; std::getline(text, name, ',');) names.push_back(name);
  return names;
}

// Both summaries carry the profile's columns under the same names, with or
// without a profile, right before cut_short, which stays the fast summary's last.
TEST(ProfileSummaryColumns, StandBeforeCutShortInBothSummaries) {
  const std::vector<std::string> profile = {"contact_density",
                                            "contact_density_error",
                                            "contact_theorem_pressure",
                                            "contact_theorem_pressure_error",
                                            "middle_packing_fraction",
                                            "middle_packing_fraction_error",
                                            "cut_short"};
  for (const std::string& header : {fastSummaryHeader(), exactSummaryHeader()}) {
    SCOPED_TRACE(header);
    const std::vector<std::string> names = headerNames(header);
    const auto at = std::find(names.begin(), names.end(), profile[0]);
    ASSERT_GE(names.end() - at, static_cast<long>(profile.size()));
    EXPECT_EQ(std::vector<std::string>(at, at + profile.size()), profile);
  }
  EXPECT_EQ(headerNames(fastSummaryHeader()).back(), "cut_short");
}

// The measured and error columns of a row of the printed table.
struct PrintedFigure {
  double measured = 0, error = 0;
};
std::optional<PrintedFigure> printedRow(const std::string& table, const std::string& quantity) {
  const std::size_t at = table.find("\n" + quantity);
  if (at == std::string::npos) return std::nullopt;
  std::istringstream row(table.substr(at + 1 + quantity.size()));
  double theory = 0, hardSpheres = 0;
  PrintedFigure figure;
  if (!(row >> theory >> hardSpheres >> figure.measured >> figure.error)) return std::nullopt;
  return figure;
}

// A run with --profile puts the table's contact-theorem pressure and contact
// density in its summary, and the middle's packing fraction; without walls
// there is no contact, and without --profile every such column reads nan
// under the same header.
TEST_F(ProfileOutput, TheSummaryCarriesTheProfilesFigures) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool profile, walls;
    double packingFraction;
  };
  const std::vector<std::string> exact = {"--headless", "--molecules", "100", "--updates",
                                          "20",         "--seed",      "4"};
  const std::vector<std::string> fast = {"--molecules",        "2000", "--run-length", "20",
                                         "--packing-fraction", "0.2",  "--seed",       "2"};
  std::vector<std::string> fastPeriodic = fast;
  fastPeriodic.insert(fastPeriodic.end(), {"--boundary", "periodic"});
  const Case cases[] = {
      {"exact", exact, true, true, 0.05},
      {"exact without a profile", exact, false, true, 0.05},
      {"fast", fast, true, true, 0.2},
      {"fast without a profile", fast, false, true, 0.2},
      {"fast, periodic", fastPeriodic, true, false, 0.2},
  };
  const std::vector<std::string> contactColumns = {"contact_density", "contact_density_error",
                                                   "contact_theorem_pressure",
                                                   "contact_theorem_pressure_error"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--summary", "s.csv"});
    if (c.profile) arguments.insert(arguments.end(), {"--profile", "profile.csv"});
    ASSERT_EQ(run(arguments), 0) << err_;
    std::string reason;
    const auto summary = parseFastSummary(fileText("s.csv"), reason);
    ASSERT_TRUE(summary) << reason;
    const auto& row = *summary;
    const bool contact = c.profile && c.walls;
    for (const std::string& column : contactColumns) {
      EXPECT_EQ(std::isnan(row.at(column)), !contact) << column;
    }
    for (const char* column : {"middle_packing_fraction", "middle_packing_fraction_error"}) {
      EXPECT_EQ(std::isnan(row.at(column)), !c.profile) << column;
    }
    if (contact) {
      // The figures the table printed, to its digits.
      const auto pressure = printedRow(out_, "pressure, contact theorem (Pa)");
      const auto density = printedRow(out_, "density at contact (1/m^3)");
      ASSERT_TRUE(pressure && density) << out_;
      EXPECT_NEAR(row.at("contact_theorem_pressure"), pressure->measured,
                  6e-5 * pressure->measured);
      EXPECT_NEAR(row.at("contact_theorem_pressure_error"), pressure->error,
                  6e-3 * pressure->error);
      EXPECT_NEAR(row.at("contact_density"), density->measured, 6e-5 * density->measured);
      EXPECT_NEAR(row.at("contact_density_error"), density->error, 6e-3 * density->error);
    }
    if (c.profile) {
      // A packing fraction, not a density: near the gas's own.
      EXPECT_NEAR(row.at("middle_packing_fraction"), c.packingFraction, 0.1 * c.packingFraction);
      EXPECT_GT(row.at("middle_packing_fraction_error"), 0);
    }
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

// A run cut short before its first snapshot has no profile: it says so and
// leaves no file rather than a header without rows.
TEST_F(ProfileOutput, ARunWithoutSnapshotsWritesNoProfile) {
  FrontEndRequest request;
  request.profilePath = "profile.csv";
  request.profilePngPath = "profile.png";
  const ProfileReading none;
  EXPECT_EQ(captured([&] { return writeProfileFiles(request, none, 0.34, "a gas", true); }), 1);
  EXPECT_NE(err_.find("before a snapshot of the positions was taken"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists("profile.csv"));
  EXPECT_FALSE(fs::exists("profile.png"));
  EXPECT_FALSE(wallContactOf(none, true, 3.4e-10, 1e7));
}

}  // namespace
}  // namespace quendra
