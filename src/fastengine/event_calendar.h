// The event calendar of the fast engine: the time of the next event of every
// molecule, in two levels. Molecules are grouped in blocks of consecutive
// numbers; each block knows which of its molecules comes first, and an
// eight-ary heap orders the blocks by that molecule's time.
//
// Most new times go to a molecule that neither becomes nor was the first of
// its block: one store. Only the molecule just taken, or one that gets an
// earlier time, touches the heap, and the heap of a million molecules has
// fewer than sixteen thousand entries: it stays in the caches, where a heap
// of all the molecules would go to main memory for its lower levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "fastengine/event_heap.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendra::fast {

inline constexpr int kCalendarBlock = 64;  // eight cache lines of keys

struct EventCalendar {
  // Keys by molecule, then +inf up to the end of the last block.
  std::unique_ptr<double[], AlignedKeysDeleter> keys;
  std::vector<std::int32_t> first;  // per block: the molecule with the earliest key
  EventHeap blocks;                 // the blocks, keyed by their first molecule's time
  std::size_t keyCapacity = 0;
};

inline std::int32_t blockOf(std::int32_t id) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) / kCalendarBlock);
}

// Sizes the calendar for n molecules; every key starts at +inf.
inline void allocateCalendar(EventCalendar& cal, std::int32_t n) {
  const std::int32_t blocks = (n + kCalendarBlock - 1) / kCalendarBlock;
  cal.keyCapacity = static_cast<std::size_t>(blocks) * kCalendarBlock;
  cal.keys.reset(new (std::align_val_t{64}) double[cal.keyCapacity]);
  for (std::size_t k = 0; k < cal.keyCapacity; ++k) {
    cal.keys[k] = std::numeric_limits<double>::infinity();
  }
  cal.first.assign(static_cast<std::size_t>(blocks), 0);
  allocateHeap(cal.blocks, blocks);
}

inline double& calendarKey(EventCalendar& cal, std::int32_t id) {
  return cal.keys[static_cast<std::size_t>(id)];
}
inline double calendarKey(const EventCalendar& cal, std::int32_t id) {
  return cal.keys[static_cast<std::size_t>(id)];
}

// The molecule of a block with the earliest key; the lowest number on a tie.
inline std::int32_t firstInBlock(const EventCalendar& cal, std::int32_t block) {
  const double* k = &cal.keys[static_cast<std::size_t>(block) * kCalendarBlock];
#if defined(__SSE2__)
  // Two keys a step and four running minima: the same comparisons as the
  // plain loop below, in a quarter of the steps.
  __m128d m0 = _mm_load_pd(k), m1 = _mm_load_pd(k + 2);
  __m128d m2 = _mm_load_pd(k + 4), m3 = _mm_load_pd(k + 6);
  for (int s = 8; s < kCalendarBlock; s += 8) {
    m0 = _mm_min_pd(_mm_load_pd(k + s), m0);
    m1 = _mm_min_pd(_mm_load_pd(k + s + 2), m1);
    m2 = _mm_min_pd(_mm_load_pd(k + s + 4), m2);
    m3 = _mm_min_pd(_mm_load_pd(k + s + 6), m3);
  }
  m0 = _mm_min_pd(m1, m0);
  m2 = _mm_min_pd(m3, m2);
  m0 = _mm_min_pd(m2, m0);
  const __m128d least = _mm_min_sd(_mm_unpackhi_pd(m0, m0), m0);
  const __m128d both = _mm_unpacklo_pd(least, least);
  for (int s = 0; s < kCalendarBlock; s += 2) {
    const int hit = _mm_movemask_pd(_mm_cmpeq_pd(_mm_load_pd(k + s), both));
    if (hit != 0) return block * kCalendarBlock + s + ((hit & 1) ^ 1);
  }
  return block * kCalendarBlock;  // only when a key is not a number
#else
  // Four running minima keep the comparisons independent of each other.
  double m0 = k[0], m1 = k[1], m2 = k[2], m3 = k[3];
  for (int s = 4; s < kCalendarBlock; s += 4) {
    m0 = k[s] < m0 ? k[s] : m0;
    m1 = k[s + 1] < m1 ? k[s + 1] : m1;
    m2 = k[s + 2] < m2 ? k[s + 2] : m2;
    m3 = k[s + 3] < m3 ? k[s + 3] : m3;
  }
  m0 = m1 < m0 ? m1 : m0;
  m2 = m3 < m2 ? m3 : m2;
  const double least = m2 < m0 ? m2 : m0;
  int s = 0;
  while (s < kCalendarBlock - 1 && !(k[s] == least)) ++s;
  return block * kCalendarBlock + s;
#endif
}

inline double blockKey(const EventCalendar& cal, std::int32_t block) {
  return heapKey(cal.blocks, cal.blocks.slotOf[static_cast<std::size_t>(block)]);
}

// Orders the calendar from scratch once every key has been written.
inline void buildCalendar(EventCalendar& cal) {
  const std::int32_t blocks = cal.blocks.size;
  for (std::int32_t b = 0; b < blocks; ++b) {
    const std::int32_t first = firstInBlock(cal, b);
    cal.first[static_cast<std::size_t>(b)] = first;
    cal.blocks.ids[static_cast<std::size_t>(b)] = b;
    heapKey(cal.blocks, b) = calendarKey(cal, first);
  }
  heapify(cal.blocks);
}

// Gives molecule id the event time key.
inline void updateKey(EventCalendar& cal, std::int32_t id, double key) {
  const std::int32_t block = blockOf(id);
  std::int32_t& first = cal.first[static_cast<std::size_t>(block)];
  calendarKey(cal, id) = key;
  if (key < blockKey(cal, block)) {
    first = id;
    updateKey(cal.blocks, block, key);
  } else if (first == id) {
    first = firstInBlock(cal, block);
    updateKey(cal.blocks, block, calendarKey(cal, first));
  }
}

inline std::int32_t topMolecule(const EventCalendar& cal) {
  return cal.first[static_cast<std::size_t>(topMolecule(cal.blocks))];
}
inline double topTime(const EventCalendar& cal) {
  return topTime(cal.blocks);
}

// The molecules most likely to come next after the top one, and after that,
// when they are not in the top one's own block: the first molecules of the
// two earliest blocks below the top one. -1 where there is no such block.
inline void likelyNextMolecules(const EventCalendar& cal, std::int32_t& next, std::int32_t& after) {
  const EventHeap& heap = cal.blocks;
  next = after = -1;
  if (heap.size < 2) return;
  // Keys past the last block are +inf, so the whole family can be read.
  int best = 0, second = 1;
  if (heapKey(heap, 2) < heapKey(heap, 1)) std::swap(best, second);
  for (int k = 2; k < kHeapArity; ++k) {
    const double key = heapKey(heap, 1 + k);
    if (key < heapKey(heap, 1 + best)) {
      second = best;
      best = k;
    } else if (key < heapKey(heap, 1 + second)) {
      second = k;
    }
  }
  next = cal.first[static_cast<std::size_t>(heap.ids[static_cast<std::size_t>(1 + best)])];
  if (heap.size > 2) {
    after = cal.first[static_cast<std::size_t>(heap.ids[static_cast<std::size_t>(1 + second)])];
  }
}

}  // namespace quendra::fast
