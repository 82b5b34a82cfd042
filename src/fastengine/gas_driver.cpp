#include "fastengine/gas_driver.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"

namespace quendra::fast {

double scanCellWidth(double packingFraction) {
  // Cells of one diameter at liquid densities; in a thin gas, cells that hold
  // about 0.6 molecules each: fewer face crossings and less memory for empty
  // cells, at no cost in pair tests down to a packing fraction of about 0.1.
  const double numberDensity = packingFraction * 6 / kPi;
  return std::max(1.0, std::cbrt(0.6 / numberDensity));
}

EngineTuning tuningFor(std::int64_t molecules, double packingFraction) {
  constexpr double kListsFrom = 0.4;
  constexpr std::int64_t kListsUpTo = 20000;
  constexpr double kDenseListsFrom = 0.44;
  constexpr std::int64_t kDenseListsUpTo = 65536;
  constexpr std::int64_t kLargeListsFrom = 524288;
  constexpr std::int64_t kListLookAheadFrom = 8192;
  EngineTuning tuning;
  const double numberDensity = packingFraction * 6 / kPi;
  tuning.minimumCellWidth = scanCellWidth(packingFraction);
  // A gas whose state fits in the caches gains nothing from renumbering.
  tuning.sortMolecules = molecules > 8192;
  // Asking ahead for the next events' neighbourhoods costs more than it saves
  // while the state (about 116 bytes a molecule) still sits in the caches: it
  // pays from about 150,000 molecules on, 14 % at 256,000.
  tuning.lookAhead = molecules > 131072;
  // From packing fraction 0.4 on and up to 20,000 molecules, neighbour
  // lists: a prediction then tests about a dozen listed molecules instead of
  // gathering the 27 cells. At 4,000 molecules a collision takes 18 % fewer
  // instructions at 0.35, 32 % at 0.4 and 43 % at 0.45, but the time follows
  // only where the molecules leave their skins seldom and the lists stay in
  // the caches: 1.3-1.4 times the collisions per second at 0.45 up to 8,000
  // molecules, 1.2 at 16,000, 0.9 at 32,000, and 0.93-0.96 at 0.35 (runs
  // alternating with the cell scan). The skin keeps about 2.4 molecules in a
  // cube of 1 + skin, which fills a list of one cache line (16 neighbours)
  // two thirds.
  //
  // With the lists made from the cells in reach only and the calendar's
  // line summaries, the lists at 0.45 also pay beyond 20,000 molecules: 1.2
  // times at 32,000 and 1.07 at 64,000, but not at 128,000 and 256,000 (0.97),
  // nor at 0.4 and 32,000 (0.95-1.00). There, and from 8,192 molecules on,
  // asking ahead for the partners of a list and the next events pays (1.09
  // at 16,000, 1.04 at 32,000; 0.97 at 4,000).
  //
  // With the large arrays on huge pages the lists at 0.45 pay again in the
  // largest gases: lists of one line 1.11 (1.08-1.28) times the cell scan at
  // 524,288 molecules and 1.05 (1.02-1.17) at 10^6, but 0.81 at 131,072 and
  // 0.97 at 262,144; the lists of 20 below, 1.08 (0.94-1.21) and 1.05
  // (0.96-1.09), at 208 bytes a molecule.
  const bool lists = (packingFraction >= kListsFrom && molecules <= kListsUpTo) ||
                     (packingFraction >= kDenseListsFrom &&
                      (molecules <= kDenseListsUpTo || molecules >= kLargeListsFrom));
  //
  // Since the pair tests and the list making branch less, a wider skin pays:
  // about 2.9 molecules in a cube of 1 + skin (0.5 at 0.45), in lists of 20
  // neighbours (80 bytes; 12 on average at 0.45, 17 at most in 400,000
  // looked at, no list made again in 5 million collisions). A molecule leaves
  // its skin 0.21 times a collision instead of 0.30; see the README for what
  // it gains. Lists of 32 with a skin of 0.6 gain a little more but take the
  // state past 200 bytes a molecule.
  if (lists) {
    tuning.skin = std::clamp(std::cbrt(2.9 / numberDensity) - 1, 0.2, 0.8);
    tuning.listLines = 2;
    tuning.listCapacity = 20;
    tuning.minimumCellWidth = 1 + tuning.skin;
    tuning.lookAhead = tuning.lookAhead || molecules >= kListLookAheadFrom;
  }
  return tuning;
}

namespace {

std::uint64_t maintenanceStep(const GasDriver& driver) {
  const double step = driver.tuning.maintenanceInterval * driver.gas->n;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(std::max(1.0, step))));
}

void maintain(GasDriver& driver) {
  rebase(*driver.gas);
  if (driver.tuning.sortMolecules) sortByCell(*driver.gas);
  driver.nextMaintenance = driver.gas->tally.collisions + maintenanceStep(driver);
}

}  // namespace

void startDriver(GasDriver& driver, GasState& gas, const EngineTuning& tuning) {
  driver.gas = &gas;
  driver.tuning = tuning;
  gas.lookAhead = tuning.lookAhead;
  if (tuning.skin > 0) {
    useNeighbourLists(gas, tuning.skin, tuning.listLines, tuning.listCapacity);
  }
  // A random start comes in random order: put it in cell order at once.
  if (tuning.sortMolecules) sortByCell(gas);
  driver.nextMaintenance = gas.tally.collisions + maintenanceStep(driver);
  driver.nextTick = gas.tally.collisions + driver.tickInterval;
}

StopReason driveTo(GasDriver& driver, std::uint64_t collisionTarget, double elapsedLimit) {
  GasState& gas = *driver.gas;
  for (;;) {
    const std::uint64_t limit =
        std::min({collisionTarget, driver.nextMaintenance, driver.nextTick});
    const StopReason reason = advance(gas, limit, elapsedLimit - gas.timeOrigin);
    if (reason != StopReason::CollisionLimit) return reason;
    const std::uint64_t done = gas.tally.collisions;
    if (done >= driver.nextMaintenance) maintain(driver);
    if (done >= driver.nextTick) {
      driver.nextTick = done + driver.tickInterval;
      if (driver.tick) driver.tick();
      if (driver.stopRequested && driver.stopRequested()) return StopReason::Interrupted;
    }
    if (done >= collisionTarget) return StopReason::CollisionLimit;
  }
}

}  // namespace quendra::fast
