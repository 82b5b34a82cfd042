#include "engine/event_list.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace quendra {

namespace {

std::size_t storedCapacity(const EventList& list) {
  return list.times.size();
}

void resizeColumns(EventList& list, std::size_t size) {
  list.times.resize(size);
  list.molecules.resize(size);
  list.partners.resize(size);
  list.kinds.resize(size);
}

}  // namespace

void reserveEvents(EventList& list, int capacity) {
  assert(capacity >= 0);
  const auto wanted = static_cast<std::size_t>(std::max(capacity, kEventCapacity));
  if (storedCapacity(list) < wanted) resizeColumns(list, wanted);
}

void clearEvents(EventList& list) {
  list.count = 0;
}

void insertEvent(EventList& list, double time, std::int16_t molecule, std::int16_t partner,
                 std::int16_t kind) {
  const auto count = static_cast<std::size_t>(list.count);
  if (count == storedCapacity(list)) {
    // Growing keeps every event; a run that reserved enough never gets here.
    resizeColumns(list, std::max(static_cast<std::size_t>(kEventCapacity), 2 * count));
  }
  // The new event goes behind the last event of a strictly smaller time, so before
  // every equal time. Scanning from the end finds that event without relying on
  // the order and touches only the events that move anyway.
  const auto first = list.times.begin();
  std::size_t k = count;
  while (k > 0 && !(list.times[k - 1] < time)) --k;

  std::copy_backward(first + k, first + count, first + count + 1);
  auto shift = [&](std::vector<std::int16_t>& column) {
    std::copy_backward(column.begin() + k, column.begin() + count, column.begin() + count + 1);
  };
  shift(list.molecules);
  shift(list.partners);
  shift(list.kinds);

  list.times[k] = time;
  list.molecules[k] = molecule;
  list.partners[k] = partner;
  list.kinds[k] = kind;
  ++list.count;
}

void dropStaleEvents(EventList& list) {
  if (list.count < 2) return;
  const std::int16_t a = list.molecules[0];
  const std::int16_t b = list.partners[0];
  const std::int16_t k = list.kinds[0];
  // A wall event carries partner 0, so only its molecule makes other events stale.
  const bool pairEvent = k == PairCollision || k > SphereWall;

  // Marking and compacting in one pass: an event survives unless it names a
  // molecule of the first event; the survivors keep their order.
  int kept = 1;
  for (int j = 1; j < list.count; ++j) {
    const std::int16_t m = list.molecules[j];
    const std::int16_t p = list.partners[j];
    const bool stale = pairEvent ? (m == a || p == a || m == b || p == b) : (m == a || p == a);
    if (stale) continue;
    list.times[kept] = list.times[j];
    list.molecules[kept] = m;
    list.partners[kept] = p;
    list.kinds[kept] = list.kinds[j];
    ++kept;
  }
  list.count = kept;
}

double advanceEvents(EventList& list) {
  assert(list.count > 0);
  const double dt = list.times[0];
  list.times[0] = 0;
  for (int j = 1; j < list.count; ++j) list.times[j] = list.times[j] - dt;
  return dt;
}

void removeFirstEvent(EventList& list) {
  assert(list.count > 0);
  const int count = list.count;
  std::copy(list.times.begin() + 1, list.times.begin() + count, list.times.begin());
  std::copy(list.molecules.begin() + 1, list.molecules.begin() + count, list.molecules.begin());
  std::copy(list.partners.begin() + 1, list.partners.begin() + count, list.partners.begin());
  std::copy(list.kinds.begin() + 1, list.kinds.begin() + count, list.kinds.begin());
  list.count = count - 1;
}

CollisionEvent eventAt(const EventList& list, int position) {
  assert(position >= 1 && position <= list.count);
  const auto i = static_cast<std::size_t>(position - 1);
  return CollisionEvent{list.times[i], list.molecules[i], list.partners[i], list.kinds[i]};
}

}  // namespace quendra
