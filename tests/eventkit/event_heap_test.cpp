#include "eventkit/event_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace quendra::kit {
namespace {

// The heap against a plain array of keys, through the pattern the engine
// makes: the top molecule gets a later time, and now and then another
// molecule gets an earlier or later one.
TEST(EventHeap, AlwaysTopsWithTheEarliestMolecule) {
  for (const std::int32_t n : {1, 2, 7, 8, 9, 64, 65, 1000}) {
    std::mt19937_64 random(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> delay(0.0, 1.0);
    EventHeap heap;
    allocateHeap(heap, n);
    std::vector<double> keys(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      keys[static_cast<std::size_t>(i)] = delay(random);
      heap.ids[static_cast<std::size_t>(i)] = i;
      heapKey(heap, i) = keys[static_cast<std::size_t>(i)];
    }
    heapify(heap);
    double now = 0;
    for (int step = 0; step < 20000; ++step) {
      const auto earliest = std::min_element(keys.begin(), keys.end());
      ASSERT_EQ(topTime(heap), *earliest) << "n " << n << " step " << step;
      ASSERT_EQ(keys[static_cast<std::size_t>(topMolecule(heap))], *earliest);
      now = topTime(heap);
      const std::int32_t top = topMolecule(heap);
      keys[static_cast<std::size_t>(top)] = now + delay(random);
      updateKey(heap, top, keys[static_cast<std::size_t>(top)]);
      const auto other = static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(n));
      keys[static_cast<std::size_t>(other)] = now + delay(random) * delay(random);
      updateKey(heap, other, keys[static_cast<std::size_t>(other)]);
    }
    for (std::int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(heap.ids[static_cast<std::size_t>(heap.slotOf[static_cast<std::size_t>(i)])], i);
    }
  }
}

}  // namespace
}  // namespace quendra::kit
