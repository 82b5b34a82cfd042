// The neighbour lists hold every centre in reach, and their pair tests, two
// partners a step, give the same bits as one partner at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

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

// After many skin exits and a renumbering, each list names exactly the molecules whose centres
// lie within 1 + skin of its own (nearest image), each once: none missed
// where a cell near the edge of reach is passed over, none out of reach.
TEST(ListScan, EveryListHoldsTheCentresInReach) {
  const testing::GasRecipe recipes[] = {{2000, 0.45, true, true, 23, 1.4, 0.4, 1},
                                        {1200, 0.40, false, false, 24, 1.3, 0.3, 1},
                                        {300, 0.45, true, true, 25, 1.7, 0.7, 2}};
  for (const testing::GasRecipe& recipe : recipes) {
    GasState gas;
    ASSERT_EQ(testing::buildGas(recipe, gas), "");
    ASSERT_TRUE(neighbourListsOn(gas));
    ASSERT_EQ(advance(gas, 10u * static_cast<std::uint64_t>(recipe.molecules), kNever),
              StopReason::CollisionLimit);
    ASSERT_GT(gas.tally.skinExits, static_cast<std::uint64_t>(recipe.molecules / 2));
    sortByCell(gas);  // the lists follow their molecules to their new numbers
    const double reach = 1 + gas.lists.skin;
    const double edge = gas.edge;
    auto distance = [&](std::int32_t i, std::int32_t k) {
      const ListCentre& a = gas.lists.centres[static_cast<std::size_t>(i)];
      const ListCentre& b = gas.lists.centres[static_cast<std::size_t>(k)];
      double sum = 0;
      for (const double d0 : {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z}) {
        double d = d0;
        if (gas.periodic) d -= edge * std::round(d / edge);
        sum += d * d;
      }
      return std::sqrt(sum);
    };
    for (std::int32_t i = 0; i < gas.n; ++i) {
      std::vector<std::int32_t> listed;
      for (const std::uint32_t entry : listedNeighbours(gas, i)) {
        listed.push_back(static_cast<std::int32_t>(entry & kListIdMask));
      }
      // Two partners a step: an odd list's last one is paired with the
      // molecule itself, which never closes in on itself.
      const std::span<const std::uint32_t> entries = listedNeighbours(gas, i);
      if (entries.size() % 2 == 1) {
        ASSERT_EQ(entries.data()[entries.size()],
                  static_cast<std::uint32_t>(i) | 13u << kListIdBits)
            << "molecule " << i;
      }
      std::sort(listed.begin(), listed.end());
      ASSERT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end())
          << "molecule " << i << " lists a neighbour twice";
      for (const std::int32_t k : listed) {
        ASSERT_LT(distance(i, k), reach + 1e-6) << "molecule " << i << " lists " << k;
      }
      for (std::int32_t k = 0; k < gas.n; ++k) {
        if (k == i || distance(i, k) >= reach - 1e-6) continue;
        ASSERT_TRUE(std::binary_search(listed.begin(), listed.end(), k))
            << "molecule " << i << " misses " << k << " at " << distance(i, k);
      }
    }
  }
}

// The second pass of the pair tests against its definition, one pair at a
// time: touching and closing meets now, a pair whose paths miss never, and of
// the contacts before the limit the earliest wins, the first of a tie.
// Batches of every length, odd and even, with ties, touching pairs and misses
// in both lanes.
TEST(ListScan, EarliestContactIsTheFirstOfTheEarliest) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  for (int batch = 0; batch < 4000; ++batch) {
    const int closing = batch % 19;
    double rb[20], rc[20], rv[20];
    std::int32_t rk[20];
    for (int e = 0; e < closing; ++e) {
      const double kind = uniform(random);
      if (e > 0 && kind < 0.2) {
        const int copy = static_cast<int>(uniform(random) * e);  // a tie with an earlier pair
        rb[e] = rb[copy];
        rc[e] = rc[copy];
        rv[e] = rv[copy];
      } else {
        rb[e] = -0.05 - uniform(random);
        rv[e] = rb[e] * rb[e] / (0.5 + uniform(random)) + uniform(random);
        rc[e] = kind < 0.3 ? -1e-12 * uniform(random) : 0.5 * uniform(random);
      }
      rk[e] = 100 + e;
    }
    const double start = batch % 3 == 0 ? kNever : 0.05 + uniform(random);
    double want = start;
    std::int32_t wantPartner = -7;
    for (int e = 0; e < closing; ++e) {
      const double disc = rb[e] * rb[e] - rv[e] * rc[e];
      const double tau = !(rc[e] > 0) ? 0.0
                         : disc <= 0  ? kNever
                                      : rc[e] / (std::sqrt(disc) - rb[e]);
      if (tau < want) {
        want = tau;
        wantPartner = rk[e];
      }
    }
    double limit = start;
    std::int32_t partner = -7;
    earliestContact(rb, rc, rv, rk, closing, limit, partner);
    ASSERT_EQ(partner, wantPartner) << "batch " << batch;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(limit), std::bit_cast<std::uint64_t>(want))
        << "batch " << batch;
  }
}

}  // namespace
}  // namespace quendra::fast
