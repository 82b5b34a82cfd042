/*
 * Checks the time-ordered list of predicted events on its own, with hand-made entries in place of
 * an engine. Positions count from 1, and position 1 holds the event due next. The tests follow an
 * event's life: insertion sorts it by time, stale events are dropped once the first one is known,
 * advancing makes the times relative to that first event, and removal brings up its successor. The
 * molecule and partner numbers mostly serve as labels that show which entry ended up where.
 */
#include "engine/event_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace quendra {
namespace {

// The fields stand in the order of insertEvent's arguments after the list, so a braced row reads
// like one call.
struct Entry {
  double time;
  std::int16_t molecule;
  std::int16_t partner;
  std::int16_t kind;
};

void insertAll(EventList& list, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) insertEvent(list, e.time, e.molecule, e.partner, e.kind);
}

// Identifies entries by molecule number, so the order is unambiguous only where a test gives each
// entry its own molecule.
std::vector<int> moleculeOrder(const EventList& list) {
  std::vector<int> order;
  for (int p = 1; p <= list.count; ++p) order.push_back(eventAt(list, p).molecule);
  return order;
}

TEST(EventListInsert, EmptyListTakesTheEventAtPositionOne) {
  EventList list;
  reserveEvents(list);
  insertEvent(list, 2.5, 7, 3, PairCollision);
  ASSERT_EQ(list.count, 1);
  const CollisionEvent e = firstEvent(list);
  EXPECT_EQ(e.time, 2.5);
  EXPECT_EQ(e.molecule, 7);
  EXPECT_EQ(e.partner, 3);
  EXPECT_EQ(e.kind, PairCollision);
}

TEST(EventListInsert, EqualTimesGoBeforeAndNegativeTimesToTheFront) {
  EventList list;
  reserveEvents(list);
  // Step by step: 1 enters, 2 goes before it, 3 goes between them because it ties with 1, and 4
  // goes last. Then 5, 6 and 7 each take the front, 8 at time 0 lands behind those three, and 9
  // goes just before 4.
  insertAll(list, {{2, 1, 0, WallX},
                   {1, 2, 0, WallY},
                   {2, 3, 0, WallZ},
                   {3, 4, 0, WallX},
                   {-1, 5, 0, WallX},
                   {-1, 6, 0, WallX},
                   {-2, 7, 0, WallX},
                   {0, 8, 0, WallX},
                   {3, 9, 0, WallX}});
  // A later insertion of an equal time goes before the earlier ones; a negative
  // time sorts ahead of everything not smaller than it.
  EXPECT_EQ(moleculeOrder(list), (std::vector<int>{7, 6, 5, 8, 2, 3, 1, 9, 4}));
}

TEST(EventListInsert, ZeroTimeBehindAFirstEventAtZeroGoesFirst) {
  EventList list;
  reserveEvents(list);
  insertAll(list, {{0, 1, 0, WallX}, {0, 2, 0, WallX}});
  EXPECT_EQ(moleculeOrder(list), (std::vector<int>{2, 1}));
}

// Many insertions with frequent ties, beyond the reserved 1000 and also into a
// list that reserved nothing: the result equals a stable sort of the insertions
// taken in reverse order (later ties first), with nothing lost.
TEST(EventListInsert, GrowsPastTheCapacityKeepingOrderAndTies) {
  for (bool reserved : {true, false}) {
    SCOPED_TRACE(reserved ? "reserved" : "unreserved");
    EventList list;
    if (reserved) reserveEvents(list);
    std::mt19937 generator(42);
    // Halved below, these give 221 possible times from -10 to 100. With 2500 insertions, about
    // eleven share each time, so the handling of ties is tested throughout.
    std::uniform_int_distribution<int> coarse(-20, 200);
    std::vector<Entry> entries;
    for (int i = 0; i < 2500; ++i) {
      // The partner field carries the insertion number, which is unique, whereas molecule numbers
      // repeat after 666. That lets the check below tell tied entries apart.
      entries.push_back({coarse(generator) * 0.5, static_cast<std::int16_t>(i % 666 + 1),
                         static_cast<std::int16_t>(i), static_cast<std::int16_t>(i % 5)});
    }
    insertAll(list, entries);
    std::vector<Entry> expected(entries.rbegin(), entries.rend());
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Must stop the test on a mismatch, because the loop uses list positions to index the expected
    // entries.
    ASSERT_EQ(list.count, 2500);
    for (int p = 1; p <= list.count; ++p) {
      const CollisionEvent e = eventAt(list, p);
      const Entry& x = expected[static_cast<std::size_t>(p - 1)];
      ASSERT_EQ(e.partner, x.partner) << "position " << p;
      EXPECT_EQ(e.time, x.time);
      EXPECT_EQ(e.molecule, x.molecule);
      EXPECT_EQ(e.kind, x.kind);
    }
  }
}

TEST(EventListInsert, ReservingTwiceOrAfterClearingKeepsTheColumns) {
  EventList list;
  reserveEvents(list, 1500);
  EXPECT_GE(list.times.size(), 1500u);
  // Taken before the second reservation, so the final comparison also catches a smaller request
  // that moves the column.
  const double* storage = list.times.data();
  reserveEvents(list);
  insertEvent(list, 1, 1, 0, WallX);
  clearEvents(list);
  EXPECT_EQ(list.count, 0);
  // Rising times append at the end and fill exactly the 1500 places reserved at first, well beyond
  // what one insertion would touch.
  for (int i = 0; i < 1500; ++i) insertEvent(list, i, 1, 0, WallX);
  EXPECT_EQ(list.times.data(), storage) << "a reserved list must not reallocate";
}

struct StaleCase {
  const char* name;
  Entry first;
  std::vector<int> survivors;  // partners of the surviving events, in order
};

class DropStaleEvents : public ::testing::TestWithParam<StaleCase> {};

// The later events, each named by its partner field for the check; molecules
// 3, 5 and 8 appear in either field and wall events of other molecules too.
const std::vector<Entry> kLaterEvents = {
    {1.0, 5, 0, WallY},  // the first event's molecule, another axis
    {1.1, 2, 0, WallX},  // a wall event of an uninvolved molecule
    {1.2, 5, 9, PairCollision}, {1.3, 4, 5, PairCollision},  // 5 as partner
    {1.4, 3, 0, WallZ},         {1.5, 1, 8, PairCollision},
    {1.6, 8, 6, 1024 + 64},  // an image pair
    {1.7, 4, 7, PairCollision}, {1.8, 2, 3, 256},
};

TEST_P(DropStaleEvents, RemovesLaterEventsNamingTheFirstEventsMolecules) {
  const StaleCase& c = GetParam();
  EventList list;
  reserveEvents(list);
  insertAll(list, kLaterEvents);
  // Inserted last, yet it becomes the first event, because its time of 0.5 lies before the
  // earliest later event at 1.0.
  insertEvent(list, c.first.time, c.first.molecule, c.first.partner, c.first.kind);
  dropStaleEvents(list);
  ASSERT_GE(list.count, 1);
  const CollisionEvent first = firstEvent(list);
  EXPECT_EQ(first.molecule, c.first.molecule);
  EXPECT_EQ(first.partner, c.first.partner);
  EXPECT_EQ(first.kind, c.first.kind);
  std::vector<int> partners;
  // Starting from the first event's time includes the step from position 1 to position 2 in the
  // order check.
  double previous = first.time;
  for (int p = 2; p <= list.count; ++p) {
    const CollisionEvent e = eventAt(list, p);
    partners.push_back(e.partner);
    EXPECT_LE(previous, e.time);
    EXPECT_GE(e.kind, 0);
    previous = e.time;
  }
  EXPECT_EQ(partners, c.survivors);
}

// For WallOfFive the events at 1.0, 1.2 and 1.3 name molecule 5 and go, which leaves the partners
// 0, 0, 8, 6, 7, 3. The two cases with molecules 3 and 8 expect the same survivors, since neither
// the order of the pair nor its image kind may matter.
INSTANTIATE_TEST_SUITE_P(
    ByFirstEvent, DropStaleEvents,
    ::testing::Values(
        // Wall events of other molecules share partner 0 with a wall event and survive.
        StaleCase{"WallOfFive", {0.5, 5, 0, WallX}, {0, 0, 8, 6, 7, 3}},
        StaleCase{"SphereOfThree", {0.5, 3, 0, SphereWall}, {0, 0, 9, 5, 8, 6, 7}},
        StaleCase{"PairThreeEight", {0.5, 3, 8, PairCollision}, {0, 0, 9, 5, 7}},
        StaleCase{"ImagePairThreeEight", {0.5, 8, 3, 1024 + 128}, {0, 0, 9, 5, 7}},
        StaleCase{"UninvolvedPair", {0.5, 10, 11, PairCollision}, {0, 0, 9, 5, 0, 8, 6, 7, 3}}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

TEST(DropStaleEvents, NeverRemovesTheFirstEventEvenIfItIsTheOnlyOne) {
  EventList list;
  reserveEvents(list);
  insertEvent(list, 0.25, 4, 0, WallX);
  dropStaleEvents(list);
  EXPECT_EQ(list.count, 1);
  // Both additions name molecule 4, as the first event does, so both must go while the first
  // stays, although it matches as well.
  insertEvent(list, 0.5, 4, 0, WallX);
  insertEvent(list, 0.5, 4, 2, PairCollision);
  dropStaleEvents(list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(firstEvent(list).time, 0.25);
}

TEST(AdvanceAndRemove, AdvanceZeroesTheFirstTimeAndShiftsTheRest) {
  EventList list;
  reserveEvents(list);
  // A first time of -0.25 is overdue, so subtracting it moves the others later: 0.5 becomes 0.75
  // and 0.75 becomes 1.0. These are exact in binary, which allows comparison without a tolerance.
  insertAll(list, {{-0.25, 1, 0, WallX}, {0.5, 2, 0, WallX}, {0.75, 3, 4, PairCollision}});
  EXPECT_EQ(advanceEvents(list), -0.25);
  EXPECT_EQ(eventAt(list, 1).time, 0.0);
  EXPECT_EQ(eventAt(list, 2).time, 0.75);
  EXPECT_EQ(eventAt(list, 3).time, 1.0);

  removeFirstEvent(list);
  ASSERT_EQ(list.count, 2);
  const CollisionEvent e = firstEvent(list);
  EXPECT_EQ(e.molecule, 2);
  // Removal shifts the entries down one place but leaves their times alone; only advanceEvents
  // changes those.
  EXPECT_EQ(e.time, 0.75);
  EXPECT_EQ(eventAt(list, 2).partner, 4);
  EXPECT_EQ(eventAt(list, 2).kind, PairCollision);
  removeFirstEvent(list);
  removeFirstEvent(list);
  EXPECT_EQ(list.count, 0);
}

}  // namespace
}  // namespace quendra
