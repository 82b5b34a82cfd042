// A min-heap holding exactly one key per id, for the blocks of the event
// calendar. Eight children per node, stored so that the eight keys of a
// family fill one 64-byte cache line: the 15,625 blocks of a million
// molecules need five levels, and each level costs one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "eventkit/page_memory.h"

namespace quendra::kit {

inline constexpr int kHeapArity = 8;
inline constexpr std::int32_t kHeapPrefetchFrom = 1024;  // 8 KB of keys

struct EventHeap {
  // Slot s keeps its key at keys[s + kHeapArity - 1], which puts the children
  // 8s+1 .. 8s+8 of every slot on one line. Keys past the last slot are +inf,
  // so a family that is only partly filled needs no bounds test.
  PageVector<double> keys;
  std::vector<std::int32_t> ids;     // molecule in each slot
  std::vector<std::int32_t> slotOf;  // slot of each molecule
  std::int32_t size = 0;
};

// Sizes the heap for n molecules; every key starts at +inf.
inline void allocateHeap(EventHeap& heap, std::int32_t n) {
  heap.size = n;
  // The last family may be partial: pad it, and the offset, to whole lines.
  const std::size_t slots = static_cast<std::size_t>(n) + 3 * kHeapArity;
  heap.keys.assign(slots, std::numeric_limits<double>::infinity());
  heap.ids.assign(static_cast<std::size_t>(n), 0);
  heap.slotOf.assign(static_cast<std::size_t>(n), 0);
}

inline double& heapKey(EventHeap& heap, std::int32_t slot) {
  return heap.keys[static_cast<std::size_t>(slot) + kHeapArity - 1];
}
inline double heapKey(const EventHeap& heap, std::int32_t slot) {
  return heap.keys[static_cast<std::size_t>(slot) + kHeapArity - 1];
}

inline std::int32_t topMolecule(const EventHeap& heap) {
  return heap.ids[0];
}
inline double topTime(const EventHeap& heap) {
  return heapKey(heap, 0);
}

inline void placeInSlot(EventHeap& heap, std::int32_t slot, std::int32_t id, double key) {
  heapKey(heap, slot) = key;
  heap.ids[static_cast<std::size_t>(slot)] = id;
  heap.slotOf[static_cast<std::size_t>(id)] = slot;
}

inline void siftUp(EventHeap& heap, std::int32_t slot, std::int32_t id, double key) {
  while (slot > 0) {
    const std::int32_t parent = (slot - 1) / kHeapArity;
    const double parentKey = heapKey(heap, parent);
    if (!(key < parentKey)) break;
    placeInSlot(heap, slot, heap.ids[static_cast<std::size_t>(parent)], parentKey);
    slot = parent;
  }
  placeInSlot(heap, slot, id, key);
}

// The earliest of a family's eight keys, by a tournament: short dependency
// chains and no branches for the processor to guess. Ties go to the first.
static_assert(kHeapArity == 8, "the tournament takes a family of eight");
inline int earliestOfFamily(const double* family) {
  const int a = family[1] < family[0] ? 1 : 0;
  const int b = family[3] < family[2] ? 3 : 2;
  const int c = family[5] < family[4] ? 5 : 4;
  const int d = family[7] < family[6] ? 7 : 6;
  const int ab = family[b] < family[a] ? b : a;
  const int cd = family[d] < family[c] ? d : c;
  return family[cd] < family[ab] ? cd : ab;
}

inline void siftDown(EventHeap& heap, std::int32_t slot, std::int32_t id, double key) {
  for (;;) {
    const std::int64_t first = static_cast<std::int64_t>(slot) * kHeapArity + 1;
    if (first >= heap.size) break;
    // All the grandchildren of a slot lie side by side: ask for them now, so
    // that the next level down is on its way whichever child wins here. A
    // heap of up to kHeapPrefetchFrom slots sits in the first-level cache,
    // where asking would only cost instructions.
    const std::int64_t grand = first * kHeapArity + 1;
    if (heap.size > kHeapPrefetchFrom && grand < heap.size) {
      const double* keys = &heap.keys[static_cast<std::size_t>(grand) + kHeapArity - 1];
      const std::int32_t* ids = &heap.ids[static_cast<std::size_t>(grand)];
      for (int line = 0; line < kHeapArity; ++line) __builtin_prefetch(keys + line * kHeapArity);
      for (int line = 0; line < kHeapArity / 2; ++line)
        __builtin_prefetch(ids + line * 2 * kHeapArity);
    }
    const double* family = &heap.keys[static_cast<std::size_t>(first) + kHeapArity - 1];
    const int best = earliestOfFamily(family);
    if (!(family[best] < key)) break;
    const std::int32_t child = static_cast<std::int32_t>(first) + best;
    placeInSlot(heap, slot, heap.ids[static_cast<std::size_t>(child)], family[best]);
    slot = child;
  }
  placeInSlot(heap, slot, id, key);
}

// Gives molecule id the event time key, moving it up or down as needed.
inline void updateKey(EventHeap& heap, std::int32_t id, double key) {
  const std::int32_t slot = heap.slotOf[static_cast<std::size_t>(id)];
  if (key < heapKey(heap, slot)) {
    siftUp(heap, slot, id, key);
  } else {
    siftDown(heap, slot, id, key);
  }
}

// Orders the heap from scratch once ids and keys have been written slot by slot.
inline void heapify(EventHeap& heap) {
  for (std::int32_t s = 0; s < heap.size; ++s)
    heap.slotOf[static_cast<std::size_t>(heap.ids[static_cast<std::size_t>(s)])] = s;
  if (heap.size < 2) return;
  for (std::int32_t s = (heap.size - 2) / kHeapArity; s >= 0; --s) {
    siftDown(heap, s, heap.ids[static_cast<std::size_t>(s)], heapKey(heap, s));
  }
}

}  // namespace quendra::kit
