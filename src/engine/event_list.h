// The ordered list of predicted events of one display cycle.
#pragma once

#include <cstdint>
#include <vector>

namespace quendra {

// Event kinds. Pair events with periodic images carry image flags (bits 5..10)
// and so have kinds greater than 5.
inline constexpr std::int16_t PairCollision = 0;
inline constexpr std::int16_t WallX = 1;
inline constexpr std::int16_t WallY = 2;
inline constexpr std::int16_t WallZ = 3;
inline constexpr std::int16_t SphereWall = 4;
inline constexpr std::int16_t Stale = -1;

inline constexpr std::int16_t partnerImageX = 1024;
inline constexpr std::int16_t partnerImageY = 512;
inline constexpr std::int16_t partnerImageZ = 256;
inline constexpr std::int16_t moleculeImageX = 128;
inline constexpr std::int16_t moleculeImageY = 64;
inline constexpr std::int16_t moleculeImageZ = 32;

inline constexpr int kEventCapacity = 1000;

struct CollisionEvent {
  double time = 0;  // s from the current simulated instant
  std::int16_t molecule = 0;
  std::int16_t partner = 0;  // 0 for a wall
  std::int16_t kind = 0;
};

// Four parallel columns; position p (1..count) is stored at index p - 1.
// Storage is reserved up front; an insertion beyond the reserved capacity grows
// the columns rather than losing an event.
struct EventList {
  std::vector<double> times;
  std::vector<std::int16_t> molecules;
  std::vector<std::int16_t> partners;
  std::vector<std::int16_t> kinds;
  int count = 0;
};

// Reserves room for `capacity` events (at least kEventCapacity); call before the loop.
void reserveEvents(EventList& list, int capacity = kEventCapacity);
void clearEvents(EventList& list);
// Inserts behind every event of a strictly smaller time (so before equal times).
void insertEvent(EventList& list, double time, std::int16_t molecule, std::int16_t partner,
                 std::int16_t kind);
// Removes every later event that names a molecule of the first event.
void dropStaleEvents(EventList& list);
// Returns the first event's time, sets it to 0 and subtracts it from the others.
double advanceEvents(EventList& list);
void removeFirstEvent(EventList& list);
// Event at position p (1..count).
CollisionEvent eventAt(const EventList& list, int position);
inline CollisionEvent firstEvent(const EventList& list) {
  return eventAt(list, 1);
}

}  // namespace quendra
