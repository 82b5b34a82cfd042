// The events of the fast engine: predictions, collisions, cell crossings,
// wall hits and skin exits, taken in time order from the calendar; and the
// upkeep between stretches of a run.
#include <algorithm>
#include <cmath>

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"

namespace quendra::fast {
namespace {

// Key of molecule i's calendar entry: the earliest of its candidate and, with
// the cell scan, its next crossing; with the lists, its skin exit and next wall.
inline double scheduleKey(const GasState& g, std::int32_t i, EventRecord& e) {
  const Molecule& m = g.molecules[i];
  std::int32_t axis = 0;
  double key = e.candidateTime;
  e.next = kCandidateNext;
  if (!neighbourListsOn(g)) {
    const double cross = crossingTime(g, m, axis);
    if (cross < key) {
      e.next = axis;
      key = cross;
    }
    return key;
  }
  const double skin = skinExitTime(g, m, i);
  if (skin < key) {
    e.next = kSkinNext;
    key = skin;
  }
  if (!g.periodic) {
    const double wall = wallTime(g, m, axis);
    if (wall < key) {
      e.next = axis;
      key = wall;
    }
  }
  return key;
}

// Full prediction for molecule i, already moved to now.
// The partner's counter is read by noteCounter: a collision asks for both
// partners' records first and reads them after both scans.
double predictAll(GasState& g, std::int32_t i) {
  Candidate best{kNever, -1};
  if (neighbourListsOn(g)) {
    scanList(g, i, best);
  } else {
    scanCells(g, i, -1, 1, -1, 1, -1, 1, best);
  }
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  e.candidateTime = best.time;
  e.partner = best.partner;
  if (best.partner >= 0) prefetch(&g.events[static_cast<std::size_t>(best.partner)]);
  return scheduleKey(g, i, e);
}

inline void noteCounter(GasState& g, std::int32_t i) {
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  e.partnerCounter = e.partner >= 0 ? g.events[static_cast<std::size_t>(e.partner)].counter : 0;
}

// Asks for what the coming event's first scan will read, once this event has
// done its own first scan: it gives them the rest of the event to arrive.
inline void prefetchForComing(GasState& g) {
  if (g.coming < 0) return;
  if (neighbourListsOn(g)) {
    prefetchListedMolecules(g, g.coming);
    g.coming = -1;
  } else {
    prefetchMoleculesAroundComing(g);
  }
}

void collide(GasState& g, std::int32_t i, std::int32_t j, double t) {
  moveCounting(g, i, t);
  moveCounting(g, j, t);
  Molecule& a = g.molecules[i];
  Molecule& b = g.molecules[j];
  double dx = b.x - a.x;
  double dy = b.y - a.y;
  double dz = b.z - a.z;
  if (g.periodic) {
    // The cube is at least two diameters across, so the touching image is the
    // nearest. With the lists a centre may lie up to half a skin outside the
    // cube, which one edge still brings back.
    const double half = g.edge * 0.5;
    if (dx > half) {
      dx -= g.edge;
    } else if (dx < -half) {
      dx += g.edge;
    }
    if (dy > half) {
      dy -= g.edge;
    } else if (dy < -half) {
      dy += g.edge;
    }
    if (dz > half) {
      dz -= g.edge;
    } else if (dz < -half) {
      dz += g.edge;
    }
  }
  const double dvx = b.vx - a.vx;
  const double dvy = b.vy - a.vy;
  const double dvz = b.vz - a.vz;
  const double bb = dx * dvx + dy * dvy + dz * dvz;
  // A grazing contact that rounding already turned apart is no collision.
  if (bb < 0) {
    // Dividing by the actual r^2 rather than d^2 keeps the kinetic energy
    // exact whatever the rounding of the contact distance.
    const double s = bb / (dx * dx + dy * dy + dz * dz);
    a.vx += s * dx;
    a.vy += s * dy;
    a.vz += s * dz;
    b.vx -= s * dx;
    b.vy -= s * dy;
    b.vz -= s * dz;
    g.tally.virialSum -= bb;
    ++g.tally.collisions;
    ++g.events[static_cast<std::size_t>(i)].counter;
    ++g.events[static_cast<std::size_t>(j)].counter;
    g.eventsSinceCollision = 0;
  }
  const double keyI = predictAll(g, i);
  prefetchForComing(g);
  const double keyJ = predictAll(g, j);
  noteCounter(g, i);
  noteCounter(g, j);
  updateKey(g.calendar, i, keyI);
  updateKey(g.calendar, j, keyJ);
}

// A wall of the reflecting cube, met by molecule i's centre at time t.
void reflect(GasState& g, std::int32_t i, int axis, double t) {
  Molecule& m = g.molecules[i];
  double& v = velocity(m, axis);
  moveTo(m, t);
  ++g.tally.wallHits;
  g.tally.wallImpulse += std::fabs(v);
  component(m, axis) = v < 0 ? 0.0 : g.edge;
  v = -v;
  ++g.events[static_cast<std::size_t>(i)].counter;
  repredict(g, i);
}

void cross(GasState& g, std::int32_t i, int axis, double t) {
  Molecule& m = g.molecules[i];
  double& v = velocity(m, axis);
  const int step = v > 0 ? 1 : -1;
  const int c = cellCoordinate(m.cell, axis);
  int nc = c + step;
  const int cells = g.cellsPerSide;
  prefetch(&g.cellSlots[static_cast<std::size_t>(storedCell(g, m.cell)) * kCellSlots]);
  if (nc < 0 || nc >= cells) {
    if (!g.periodic) {
      reflect(g, i, axis, t);
      return;
    }
    moveTo(m, t);
    ++g.tally.wallHits;
    g.tally.wallImpulse += std::fabs(v);
    nc = nc < 0 ? cells - 1 : 0;
    component(m, axis) = step > 0 ? 0.0 : g.edge;
  } else {
    moveTo(m, t);
    component(m, axis) = g.bound[static_cast<std::size_t>(step > 0 ? nc : c)];
    ++g.tally.crossings;
  }
  removeFromCell(g, storedCell(g, m.cell), i);
  const std::uint32_t shiftBits = 10u * static_cast<std::uint32_t>(axis);
  m.cell = (m.cell & ~(1023u << shiftBits)) | (static_cast<std::uint32_t>(nc) << shiftBits);
  addToCell(g, storedCell(g, m.cell), i);

  // Only the layer of cells just come into reach can hold a new partner.
  EventRecord& e = g.events[static_cast<std::size_t>(i)];
  Candidate best{e.candidateTime, e.partner};
  int lo[3] = {-1, -1, -1};
  int hi[3] = {1, 1, 1};
  lo[axis] = hi[axis] = step;
  scanCells(g, i, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], best);
  prefetchMoleculesAroundComing(g);
  if (best.partner != e.partner) {
    e.partner = best.partner;
    e.partnerCounter = g.events[static_cast<std::size_t>(best.partner)].counter;
  }
  e.candidateTime = best.time;
  updateKey(g.calendar, i, scheduleKey(g, i, e));
}

// Asks for what the next events will most likely need while this one is
// handled: the next molecule, and in a gas too large for the caches also its
// neighbourhood and the molecule after it.
void prefetchForNextEvents(GasState& g) {
  if (!g.lookAhead) {
    const std::int32_t next = likelyNextMolecule(g.calendar);
    if (next < 0) return;
    prefetch(&g.molecules[next]);
    prefetch(&g.events[static_cast<std::size_t>(next)]);
    return;
  }
  std::int32_t next = -1, after = -1;
  likelyNextMolecules(g.calendar, next, after);
  if (next < 0) return;
  prefetch(&g.molecules[next]);
  prefetch(&g.events[static_cast<std::size_t>(next)]);
  // Both lines were asked for one event ago, as the molecule after.
  if (neighbourListsOn(g)) {
    prefetchListOf(g, next);
  } else {
    prefetchCellsOfComingScan(g, next);
  }
  g.coming = next;
  const EventRecord& coming = g.events[static_cast<std::size_t>(next)];
  if (coming.next == kCandidateNext && coming.partner >= 0) {
    prefetch(&g.molecules[coming.partner]);
    prefetch(&g.events[static_cast<std::size_t>(coming.partner)]);
  }
  if (after >= 0) {
    prefetch(&g.molecules[after]);
    prefetch(&g.events[static_cast<std::size_t>(after)]);
  }
}

}  // namespace

void repredict(GasState& g, std::int32_t i) {
  const double key = predictAll(g, i);
  prefetchForComing(g);
  noteCounter(g, i);
  updateKey(g.calendar, i, key);
}

void predictEveryMolecule(GasState& g) {
  g.coming = -1;
  for (std::int32_t i = 0; i < g.n; ++i) {
    calendarKey(g.calendar, i) = predictAll(g, i);
    noteCounter(g, i);
  }
  buildCalendar(g.calendar);
}

std::string prepareGas(const GasLayout& layout, GasState& g) {
  if (layout.molecules < 1) return "a gas needs at least one molecule";
  if (!(layout.edge >= 1.0) || !std::isfinite(layout.edge)) {
    return "the cube must be at least one diameter across";
  }
  if (layout.periodic && layout.edge < 2.0) {
    return "the periodic cube is only " + std::to_string(layout.edge) +
           " diameters across; the nearest-image rule needs at least 2";
  }
  g = GasState{};
  g.n = layout.molecules;
  g.periodic = layout.periodic;
  g.edge = layout.edge;
  layOutCells(g, layout.minimumCellWidth);
  g.moleculeStore.assign(static_cast<std::size_t>(layout.molecules) + 1, Molecule{});
  g.molecules = g.moleculeStore.data() + 1;
  g.events.assign(static_cast<std::size_t>(layout.molecules), EventRecord{});
  allocateCalendar(g.calendar, layout.molecules);
  g.stuckLimit =
      std::max<std::uint64_t>(10'000'000u, 1000u * static_cast<std::uint64_t>(layout.molecules));
  return {};
}

namespace {

// What an array holds: on huge pages its whole pages, else its elements.
template <class Array>
std::size_t held(const Array& a) {
  return kit::heldBytes(a.capacity() * sizeof(typename Array::value_type));
}

}  // namespace

double bytesPerMolecule(const GasState& g) {
  const EventCalendar& c = g.calendar;
  const std::size_t bytes =
      held(g.moleculeStore) + held(g.events) + held(c.keys) + held(c.lineLeast) + held(c.first) +
      held(c.blocks.keys) + held(c.blocks.ids) + held(c.blocks.slotOf) + held(g.cellSlots) +
      held(g.lists.store) + held(g.lists.centres) + held(g.lists.cellNext) + held(g.bound) +
      held(g.partX) + held(g.partY) + held(g.partZ) + held(g.shift);
  return static_cast<double>(bytes) / g.n;
}

void startEvents(GasState& g) {
  g.now = 0;
  for (Molecule& m : liveMolecules(g)) {
    m.t = 0;
    m.cell = cellOfPoint(g, m.x, m.y, m.z);
  }
  for (EventRecord& e : g.events) e = EventRecord{};
  if (neighbourListsOn(g)) {
    // Makes the lists, and the cells of centres, from these positions.
    const double skin = g.lists.skin;
    const int lines = g.lists.lines;
    const int capacity = g.lists.capacity;
    g.lists.skin = 0;
    fileAllInCells(g);
    useNeighbourLists(g, skin, lines, capacity);
    return;
  }
  fileAllInCells(g);
  predictEveryMolecule(g);
}

StopReason advance(GasState& g, std::uint64_t collisionLimit, double timeLimit) {
  const bool lists = neighbourListsOn(g);
  while (g.tally.collisions < collisionLimit) {
    const std::int32_t i = topMolecule(g.calendar);
    const double t = topTime(g.calendar);
    if (t == kNever) return StopReason::NoEvents;
    if (!(t <= timeLimit)) return StopReason::TimeLimit;
    if (++g.eventsSinceCollision > g.stuckLimit) return StopReason::Stuck;
    g.now = t;
    ++g.tally.events;
    prefetchForNextEvents(g);
    EventRecord& e = g.events[static_cast<std::size_t>(i)];
    if (e.next == kCandidateNext) {
      const std::int32_t j = e.partner;
      prefetch(&g.molecules[j]);
      // The partner's calendar key is written after both predictions.
      prefetch(&calendarKey(g.calendar, j));
      if (g.events[static_cast<std::size_t>(j)].counter != e.partnerCounter) {
        ++g.tally.staleEvents;
        moveCounting(g, i, t);
        repredict(g, i);
      } else {
        collide(g, i, j, t);
      }
    } else if (!lists) {
      cross(g, i, e.next, t);
    } else if (e.next == kSkinNext) {
      leaveSkin(g, i, t);
      // A list that overflowed may have sent the gas back to the cell scan.
      if (!neighbourListsOn(g)) return advance(g, collisionLimit, timeLimit);
    } else {
      reflect(g, i, e.next, t);
    }
  }
  return StopReason::CollisionLimit;
}

void synchronise(GasState& g) {
  for (std::int32_t i = 0; i < g.n; ++i) moveCounting(g, i, g.now);
}

void rebuildCalendar(GasState& g) {
  for (std::int32_t i = 0; i < g.n; ++i) {
    calendarKey(g.calendar, i) = scheduleKey(g, i, g.events[static_cast<std::size_t>(i)]);
  }
  buildCalendar(g.calendar);
}

void rebase(GasState& g) {
  synchronise(g);
  const double t0 = g.now;
  for (Molecule& m : liveMolecules(g)) m.t = 0;
  for (EventRecord& e : g.events) {
    if (e.partner >= 0) e.candidateTime -= t0;
  }
  g.timeOrigin += t0;
  g.now = 0;
  rebuildCalendar(g);
}

void sortByCell(GasState& g) {
  // The calendar's keys hold the new numbers, exactly as doubles, until the
  // calendar is rebuilt; a negative value marks a molecule already in its new
  // place.
  double* newId = g.calendar.keys.data();
  std::int32_t count = 0;
  const std::int32_t storedCells = static_cast<std::int32_t>(g.cellSlots.size() / kCellSlots);
  for (std::int32_t cell = 0; cell < storedCells; ++cell) {
    forEachInCell(g, cell, [&](std::int32_t k) { newId[k] = count++; });
  }
  for (EventRecord& e : g.events) {
    if (e.partner >= 0) e.partner = static_cast<std::int32_t>(newId[e.partner]);
  }
  const bool lists = neighbourListsOn(g);
  if (lists) renumberLists(g, newId);
  // Apply the renumbering in place, cycle by cycle.
  ListLine carryList[4];
  ListCentre carryCentre;
  for (std::int32_t s = 0; s < g.n; ++s) {
    if (newId[s] < 0) continue;
    Molecule carry = g.molecules[s];
    EventRecord carryEvent = g.events[static_cast<std::size_t>(s)];
    if (lists) swapLists(g, s, carryList, carryCentre);
    std::int32_t cur = s;
    for (;;) {
      const auto dst = static_cast<std::int32_t>(newId[cur]);
      newId[cur] = -1;
      if (dst == s) break;
      std::swap(carry, g.molecules[dst]);
      std::swap(carryEvent, g.events[static_cast<std::size_t>(dst)]);
      if (lists) swapLists(g, dst, carryList, carryCentre);
      cur = dst;
    }
    g.molecules[s] = carry;
    g.events[static_cast<std::size_t>(s)] = carryEvent;
    if (lists) swapLists(g, s, carryList, carryCentre);
  }
  fileAllInCells(g);
  rebuildCalendar(g);
}

}  // namespace quendra::fast
