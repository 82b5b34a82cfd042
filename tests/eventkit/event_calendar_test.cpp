#include "eventkit/event_calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quendra::kit {
namespace {

// The calendar against a plain array of keys, through the pattern the engine
// makes: the top molecule gets a later time, and now and then another
// molecule gets an earlier or a later one; the molecule likely to come
// next is checked along the way. Sizes around a whole block, and
// times on a coarse grid, so that ties are common.
TEST(EventCalendar, AlwaysTopsWithTheEarliestMolecule) {
  for (const std::int32_t n : {1, 2, 63, 64, 65, 129, 1000}) {
    for (const bool coarse : {false, true}) {
      std::mt19937_64 random(static_cast<std::uint64_t>(n) * 2 + coarse);
      std::uniform_real_distribution<double> uniform(0.0, 1.0);
      const auto delay = [&] {
        const double d = uniform(random);
        return coarse ? std::floor(d * 8) / 8 : d;
      };
      EventCalendar cal;
      allocateCalendar(cal, n);
      std::vector<double> keys(static_cast<std::size_t>(n));
      for (std::int32_t i = 0; i < n; ++i) {
        keys[static_cast<std::size_t>(i)] = delay();
        calendarKey(cal, i) = keys[static_cast<std::size_t>(i)];
      }
      buildCalendar(cal);
      for (int step = 0; step < 20000; ++step) {
        const double earliest = *std::min_element(keys.begin(), keys.end());
        ASSERT_EQ(topTime(cal), earliest) << "n " << n << " step " << step;
        const std::int32_t top = topMolecule(cal);
        ASSERT_EQ(keys[static_cast<std::size_t>(top)], earliest) << "n " << n << " step " << step;
        // The molecule named as likely next is the earliest outside the top's block.
        const std::int32_t next = likelyNextMolecule(cal);
        double outside = std::numeric_limits<double>::infinity();
        for (std::int32_t i = 0; i < n; ++i) {
          if (blockOf(i) != blockOf(top))
            outside = std::min(outside, keys[static_cast<std::size_t>(i)]);
        }
        if (n <= kCalendarBlock) {
          ASSERT_EQ(next, -1) << "n " << n;
        } else {
          ASSERT_NE(blockOf(next), blockOf(top)) << "n " << n << " step " << step;
          ASSERT_EQ(keys[static_cast<std::size_t>(next)], outside) << "n " << n << " step " << step;
        }
        keys[static_cast<std::size_t>(top)] = earliest + delay();
        updateKey(cal, top, keys[static_cast<std::size_t>(top)]);
        const auto other = static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(n));
        keys[static_cast<std::size_t>(other)] = earliest + delay() * delay();
        updateKey(cal, other, keys[static_cast<std::size_t>(other)]);
      }
    }
  }
}

// A molecule with no event left sits at +inf; a calendar with nothing left
// says so at the top.
TEST(EventCalendar, NothingLeftTopsWithInfinity) {
  EventCalendar cal;
  allocateCalendar(cal, 70);
  buildCalendar(cal);
  EXPECT_EQ(topTime(cal), std::numeric_limits<double>::infinity());
  updateKey(cal, 69, 2.0);
  updateKey(cal, 3, 1.0);
  EXPECT_EQ(topMolecule(cal), 3);
  updateKey(cal, 3, std::numeric_limits<double>::infinity());
  EXPECT_EQ(topMolecule(cal), 69);
  EXPECT_EQ(topTime(cal), 2.0);
}

}  // namespace
}  // namespace quendra::kit
