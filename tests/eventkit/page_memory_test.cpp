#include "eventkit/page_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace quendra::kit {
namespace {

// Arrays on both sides of the huge-page size start on a cache line, hold
// every element written (the last one too, where the huge pages are rounded
// up), and the large ones start on a huge page where the system has them.
TEST(PageMemory, ArraysAreAlignedAndHoldWhatIsWritten) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  for (const std::size_t bytes : {std::size_t{8}, std::size_t{4096}, kHugePage - 8, kHugePage,
                                  kHugePage + 8, 5 * kHugePage + 24}) {
    PageVector<std::uint64_t> values(bytes / sizeof(std::uint64_t));
    const auto address = reinterpret_cast<std::uintptr_t>(values.data());
    EXPECT_EQ(address % kCacheLine, 0u) << bytes << " bytes";
    if (onHugePages(bytes)) {
      EXPECT_EQ(address % kHugePage, 0u) << bytes << " bytes";
    }
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = k * 2654435761u;
    for (std::size_t k = 0; k < values.size(); ++k) {
      ASSERT_EQ(values[k], k * 2654435761u) << bytes << " bytes, element " << k;
    }
  }
}

// The mapping that holds address, from the process's own map: its length and
// the memory it holds resident, in bytes; both 0 where there is no such map.
struct Mapping {
  std::size_t length = 0;
  std::size_t resident = 0;
};

Mapping mappingOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  Mapping found;
  bool inside = false;
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      if (inside) found.length = to - from;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      found.resident = std::stoul(line.substr(4)) * 1024;
    }
  }
  return found;
}

// A written array on huge pages holds what heldBytes says and no more: the
// huge pages its whole 2 MB take and ordinary pages for the rest, not a huge
// page for a tail of a few bytes.
TEST(PageMemory, AWrittenArrayHoldsWhatIsCounted) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  for (const std::size_t bytes : {3 * kHugePage, 5 * kHugePage + 24, kHugePage + 3 * 4096 + 8}) {
    if (!onHugePages(bytes)) GTEST_SKIP() << "no huge pages on this system";
    PageVector<std::uint64_t> values(bytes / sizeof(std::uint64_t), 1);
    const Mapping mapping = mappingOf(values.data());
    if (mapping.length == 0) GTEST_SKIP() << "this system does not show a process its map";
    EXPECT_EQ(mapping.length, heldBytes(bytes)) << bytes << " bytes";
    EXPECT_GE(mapping.resident, bytes) << bytes << " bytes";
    EXPECT_LT(heldBytes(bytes) - bytes, 4096u * 16) << bytes << " bytes";
  }
}

}  // namespace
}  // namespace quendra::kit
