// The pair tests of the neighbour lists, two partners a step, give the same
// bits as one partner at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"
#include "gas_test_support.h"

namespace quendra::fast {
namespace {

TEST(ListScan, TwoAtATimeGivesTheBitsOfOneAtATime) {
  // Melted gases, so that the lists hold partners through every image of
  // the periodic cube and lists of every length, odd and even.
  const testing::GasRecipe recipes[] = {{2000, 0.45, true, true, 21, 1.4, 0.4, 1},
                                        {1500, 0.35, false, true, 22, 1.5, 0.5, 1}};
  for (const testing::GasRecipe& recipe : recipes) {
    GasState gas;
    ASSERT_EQ(testing::buildGas(recipe, gas), "");
    ASSERT_TRUE(neighbourListsOn(gas));
    ASSERT_EQ(advance(gas, 20u * static_cast<std::uint64_t>(recipe.molecules), kNever),
              StopReason::CollisionLimit);
    synchronise(gas);
    int found = 0;
    for (std::int32_t i = 0; i < gas.n; ++i) {
      Candidate paired{kNever, -1}, single{kNever, -1};
      scanList(gas, i, paired);
      scanListOneByOne(gas, i, single);
      ASSERT_EQ(paired.partner, single.partner) << "molecule " << i;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(paired.time),
                std::bit_cast<std::uint64_t>(single.time))
          << "molecule " << i;
      found += paired.partner >= 0;
    }
    EXPECT_GT(found, gas.n / 2);
  }
}

}  // namespace
}  // namespace quendra::fast
