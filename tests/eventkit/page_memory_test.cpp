#include "eventkit/page_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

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

}  // namespace
}  // namespace quendra::kit
