/*
 * Checks how a memory need is weighed against what the machine allows, from kernel text to the
 * refusal message. The meminfo and cgroup tests feed in literal text and a scratch directory tree,
 * so results do not depend on the host's own limits. The shortfall test passes limits in directly,
 * each a byte count with the name the message prints.
 */
#include "platform/memory_limits.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quendra {
namespace {

namespace fs = std::filesystem;

TEST(MemoryLimits, AvailableMemoryIsReadInBytes) {
  // A number without a kB suffix counts as plain bytes, so 7 stays 7. The last figure, about 1e20,
  // exceeds the 64-bit maximum of about 1.8e19 and must give no value rather than a wrapped one.
  const struct {
    const char* meminfo;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"MemTotal:       24678068 kB\nMemFree:        19557416 kB\nMemAvailable:   21781612 kB\n",
       21781612ull * 1024},
      {"MemAvailable: 7\n", 7},
      {"MemTotal:       24678068 kB\n", std::nullopt},  // a kernel before 3.14
      {"MemAvailable:   lots kB\n", std::nullopt},
      {"MemAvailable:   99999999999999999999 kB\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(availableMemory(c.meminfo), c.bytes) << c.meminfo;
}

// A hierarchy laid out as the kernel mounts it, in a scratch directory.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the name has to be a writable array, not a pointer
    // to a literal.
    char name[] = "/tmp/quendra-cgroup-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
  }
  void TearDown() override { fs::remove_all(root_); }
  void put(const std::string& file, const std::string& text) {
    fs::create_directories((root_ / file).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test reads it.
    std::ofstream(root_ / file) << text;
  }
  fs::path root_;
};

TEST_F(CgroupTree, TheLeastLimitOfTheGroupAndTheGroupsAboveItHolds) {
  // v2 alone: a limit on the parent binds the child without one.
  put("a/memory.max", "1073741824\n");
  put("a/b/memory.max", "max\n");
  auto limit = cgroupMemoryLimit("0::/a/b\n", root_.string());
  ASSERT_TRUE(limit.has_value());
  EXPECT_EQ(limit->bytes, 1073741824u);
  EXPECT_EQ(limit->what, "the cgroup limit (memory.max)");

  // v1 beside v2 ("unified"): the memory controller's line, with v1's "no limit".
  put("memory/s/memory.limit_in_bytes", "9223372036854771712\n");
  put("memory/s/t/memory.limit_in_bytes", "536870912\n");
  put("unified/s/memory.max", "max\n");
  limit = cgroupMemoryLimit("4:memory:/s/t\n1:cpu:/\n0::/s\n", root_.string());
  ASSERT_TRUE(limit.has_value());
  EXPECT_EQ(limit->bytes, 536870912u);
  EXPECT_EQ(limit->what, "the cgroup limit (memory.limit_in_bytes)");

  // A controller list that names memory among others; the least of two hierarchies.
  put("unified/u/memory.max", "268435456\n");
  // Files from the earlier steps remain: /s/t still holds 536870912 under v1, and the 268435456 of
  // /u under v2 is less, so it wins.
  limit = cgroupMemoryLimit("7:cpu,memory:/s/t\n0::/u\n", root_.string());
  ASSERT_TRUE(limit.has_value());
  EXPECT_EQ(limit->bytes, 268435456u);
}

TEST_F(CgroupTree, NoLimitWhereNoneIsSetOrNoneCanBeRead) {
  // This figure is 2^63 - 4096, which v1 reports for a group without a limit.
  put("memory/s/memory.limit_in_bytes", "9223372036854771712\n");
  put("a/memory.max", "max\n");
  for (const char* groups :
       {"4:memory:/s\n", "0::/a\n", "0::/missing/group\n", "", "garbage\n", "3:cpu:/s\n"}) {
    EXPECT_FALSE(cgroupMemoryLimit(groups, root_.string()).has_value()) << groups;
  }
}

TEST(MemoryLimits, AShortfallNamesTheNeedTheLeastLimitAndEveryLimit) {
  const std::vector<MemoryLimit> limits{{21'000'000'000, "available memory (MemAvailable)"},
                                        {1'073'741'824, "the cgroup limit (memory.max)"}};
  EXPECT_EQ(memoryShortfall(1'340'000'000, limits),
            "they need about 1.34 GB, more than the cgroup limit (memory.max) allows "
            "(available memory (MemAvailable): 21.00 GB; the cgroup limit (memory.max): 1.07 GB)");
  EXPECT_EQ(memoryShortfall(1'073'741'824, limits), "") << "exactly the limit fits";
  EXPECT_EQ(memoryShortfall(900'000'000'000, {}), "") << "nothing known, nothing refused";
  // Megabytes are printed whole, so the limit of 1.5 MB reads as 2 MB, though the comparison uses
  // exact bytes.
  EXPECT_EQ(memoryShortfall(2'000'000, {{1'500'000, "x"}}),
            "they need about 2 MB, more than x allows (x: 2 MB)");
}

}  // namespace
}  // namespace quendra
