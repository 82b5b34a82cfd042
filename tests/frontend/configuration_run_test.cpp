// The front end's configurations: a fast run's last gas saved as extended
// XYZ starts the next run, and what cannot be read is refused before a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_test_support.h"
#include "request/fast_run_summary.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

using FastFrontEndRun = testing::FrontEndRunTest;

// A run's last configuration starts the next: the same molecules, cube and
// boundary; what the file sets is not given twice, and only a regular file is
// read.
TEST_F(FastFrontEndRun, ASavedConfigurationStartsTheNextRun) {
  ASSERT_EQ(run({"--molecules", "1000", "--packing-fraction", "0.35", "--start", "lattice",
                 "--run-length", "5", "--save-configuration", "a.xyz"}),
            0)
      << err_;
  EXPECT_NE(err_.find("the last configuration is in a.xyz"), std::string::npos) << err_;
  EXPECT_EQ(lines(fileText("a.xyz")).size(), 1002u);
  ASSERT_EQ(run({"--start-from", "a.xyz", "--run-length", "5", "--summary", "s.csv"}), 0) << err_;
  EXPECT_NE(out_.find("1000 molecules of argon"), std::string::npos) << out_;
  EXPECT_NE(out_.find("configuration's start"), std::string::npos) << out_;
  std::string reason;
  const auto summary = parseFastSummary(fileText("s.csv"), reason);
  ASSERT_TRUE(summary) << reason;
  EXPECT_NEAR(summary->at("packing_fraction"), 0.35, 1e-12);
  EXPECT_EQ(summary->at("periodic"), 0);

  ASSERT_EQ(mkfifo("pipe.xyz", 0600), 0);
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--start-from", "a.xyz", "--molecules", "50"}, "--molecules is set by the configuration"},
      {{"--start-from", "a.xyz", "--boundary", "periodic"}, "--boundary is set by"},
      {{"--start-from", "pipe.xyz"}, "not a regular file"},
      {{"--start-from", "/dev/zero"}, "not a regular file"},
      {{"--start-from", "missing.xyz"}, "missing.xyz"},
      {{"--start-from", "s.csv"}, "line 1: the number of molecules"},
      {{"--start-from", "a.xyz", "--engine", "exact"}, "--start-from is for the fast engine"},
  };
  for (const auto& [arguments, says] : refused) {
    EXPECT_EQ(run(arguments), 2) << says;
    EXPECT_NE(err_.find(says), std::string::npos) << says << ": " << err_;
    EXPECT_EQ(out_, "") << says;
  }
}

}  // namespace
}  // namespace quendra
