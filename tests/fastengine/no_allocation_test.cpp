// The gas runs without touching the free store: every buffer is sized before
// the first event. Counted through the global allocation functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "gas_test_support.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Out of line, so that the compiler does not pair the free with a new
// expression it has inlined the replacement into.
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}

namespace quendra::fast {
namespace {

// With the cell scan and with the lists, whose skin exits make lists anew.
TEST(NoAllocation, WhileTheGasRunsRenumbersAndRestartsItsClock) {
  for (const double skin : {0.0, 0.4})
    for (const bool periodic : {true, false}) {
      GasState gas;
      ASSERT_EQ(testing::buildGas({3000, 0.3, periodic, true, 4, 1.0 + skin, skin, 1}, gas), "");
      ASSERT_EQ(neighbourListsOn(gas), skin > 0);
      EngineTuning tuning;
      tuning.sortMolecules = true;
      tuning.maintenanceInterval = 1;
      GasDriver driver;
      startDriver(driver, gas, tuning);
      allocations = 0;
      counting = true;
      const StopReason reason = driveTo(driver, 30000, kNever);
      counting = false;
      EXPECT_EQ(reason, StopReason::CollisionLimit);
      EXPECT_EQ(allocations.load(), 0)
          << (periodic ? "periodic" : "reflecting") << ", skin " << skin;
    }
}

}  // namespace
}  // namespace quendra::fast
