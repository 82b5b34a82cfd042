// The event calendar of the fast engine: the time of the next event of every
// molecule, in two levels. Molecules are grouped in blocks of consecutive
// numbers; each block knows which of its molecules comes first, and an
// eight-ary heap orders the blocks by that molecule's time.
//
// Each block also keeps the earliest key of each of its eight cache lines of
// keys, in one line of its own: finding a block's first molecule anew reads
// that line and the one line of keys it points to, not all eight.
//
// Most new times go to a molecule that neither becomes nor was the first of
// its block: a store, and the minimum of its line kept. Only the molecule just taken, or one that
// gets an earlier time, touches the heap, and the heap of a million molecules has fewer than
// sixteen thousand entries: it stays in the caches, where a heap of all the molecules would go to
// main memory for its lower levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "eventkit/event_heap.h"
#include "eventkit/page_memory.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quendra::kit {

inline constexpr int kCalendarBlock = 64;  // eight cache lines of keys
inline constexpr int kKeysPerLine = 8;
inline constexpr int kLinesPerBlock = kCalendarBlock / kKeysPerLine;

struct EventCalendar {
  // Keys by molecule, then +inf up to the end of the last block.
  PageVector<double> keys;
  // The least key of each line of keys: one line of these per block.
  PageVector<double> lineLeast;
  std::vector<std::int32_t> first;  // per block: the molecule with the earliest key
  EventHeap blocks;                 // the blocks, keyed by their first molecule's time
};

inline std::int32_t blockOf(std::int32_t id) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(id) / kCalendarBlock);
}

// Sizes the calendar for n molecules; every key starts at +inf.
inline void allocateCalendar(EventCalendar& cal, std::int32_t n) {
  const std::int32_t blocks = (n + kCalendarBlock - 1) / kCalendarBlock;
  const std::size_t keys = static_cast<std::size_t>(blocks) * kCalendarBlock;
  cal.keys.assign(keys, std::numeric_limits<double>::infinity());
  cal.lineLeast.assign(keys / kKeysPerLine, std::numeric_limits<double>::infinity());
  cal.first.assign(static_cast<std::size_t>(blocks), 0);
  allocateHeap(cal.blocks, blocks);
}

inline double& calendarKey(EventCalendar& cal, std::int32_t id) {
  return cal.keys[static_cast<std::size_t>(id)];
}
inline double calendarKey(const EventCalendar& cal, std::int32_t id) {
  return cal.keys[static_cast<std::size_t>(id)];
}

// The least of eight keys on one line.
inline double leastOfLine(const double* k) {
#if defined(__SSE2__)
  const __m128d m = _mm_min_pd(_mm_min_pd(_mm_load_pd(k + 6), _mm_load_pd(k + 4)),
                               _mm_min_pd(_mm_load_pd(k + 2), _mm_load_pd(k)));
  return _mm_cvtsd_f64(_mm_min_sd(_mm_unpackhi_pd(m, m), m));
#else
  const double a = k[1] < k[0] ? k[1] : k[0];
  const double b = k[3] < k[2] ? k[3] : k[2];
  const double c = k[5] < k[4] ? k[5] : k[4];
  const double d = k[7] < k[6] ? k[7] : k[6];
  const double ab = b < a ? b : a;
  const double cd = d < c ? d : c;
  return cd < ab ? cd : ab;
#endif
}

// The first of eight values on one line equal to value, or 8.
inline int firstEqual(const double* k, double value) {
#if defined(__SSE2__)
  const __m128d v = _mm_set1_pd(value);
  const int hits = _mm_movemask_pd(_mm_cmpeq_pd(_mm_load_pd(k), v)) |
                   (_mm_movemask_pd(_mm_cmpeq_pd(_mm_load_pd(k + 2), v)) << 2) |
                   (_mm_movemask_pd(_mm_cmpeq_pd(_mm_load_pd(k + 4), v)) << 4) |
                   (_mm_movemask_pd(_mm_cmpeq_pd(_mm_load_pd(k + 6), v)) << 6);
  return hits == 0 ? kKeysPerLine : __builtin_ctz(static_cast<unsigned>(hits));
#else
  int s = 0;
  while (s < kKeysPerLine && !(k[s] == value)) ++s;
  return s;
#endif
}

// The molecule of a block with the earliest key; the lowest number on a tie.
inline std::int32_t firstInBlock(const EventCalendar& cal, std::int32_t block) {
  const double* least = &cal.lineLeast[static_cast<std::size_t>(block) * kLinesPerBlock];
  const int line = firstEqual(least, leastOfLine(least));
  if (line == kLinesPerBlock) return block * kCalendarBlock;  // only when a key is not a number
  const double* k = &cal.keys[static_cast<std::size_t>(block) * kCalendarBlock +
                              static_cast<std::size_t>(line) * kKeysPerLine];
  const int s = firstEqual(k, least[line]);
  if (s == kKeysPerLine) return block * kCalendarBlock;
  return block * kCalendarBlock + line * kKeysPerLine + s;
}

inline double blockKey(const EventCalendar& cal, std::int32_t block) {
  return heapKey(cal.blocks, cal.blocks.slotOf[static_cast<std::size_t>(block)]);
}

// Orders the calendar from scratch once every key has been written.
inline void buildCalendar(EventCalendar& cal) {
  const std::int32_t blocks = cal.blocks.size;
  for (std::size_t line = 0; line < cal.lineLeast.size(); ++line) {
    cal.lineLeast[line] = leastOfLine(&cal.keys[line * kKeysPerLine]);
  }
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
  double& slot = calendarKey(cal, id);
  const double before = slot;
  slot = key;
  const auto line = static_cast<std::size_t>(id) / kKeysPerLine;
  double& least = cal.lineLeast[line];
  if (key < least) {
    least = key;
  } else if (before == least) {
    least = leastOfLine(&cal.keys[line * kKeysPerLine]);
  }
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

// The molecule most likely to come next after the top one, when it is not in
// the top one's own block: the first molecule of the earliest block below the
// top one, or -1 where there is none, found as the heap's sift finds a child.
inline std::int32_t likelyNextMolecule(const EventCalendar& cal) {
  const EventHeap& heap = cal.blocks;
  if (heap.size < 2) return -1;
  // Keys past the last block are +inf, so the whole family can be read.
  const int best = earliestOfFamily(&heap.keys[kHeapArity]);
  return cal.first[static_cast<std::size_t>(heap.ids[static_cast<std::size_t>(1 + best)])];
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

}  // namespace quendra::kit
