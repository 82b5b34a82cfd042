// Memory for the large arrays of a gas. A gas of a million molecules holds
// some 120 MB, which its events touch all over: in pages of 4 KB nearly every
// line read beyond the caches also misses the address translation buffer, and
// the walk of the page tables waits on memory too. Where the system has
// transparent huge pages (Linux), an array of 2 MB or more is laid on 2 MB
// boundaries and asked to be backed by huge pages before it is first
// touched (the last part short of 2 MB lies in ordinary pages); elsewhere, and
// for smaller arrays, it is ordinary aligned memory.
// Every array is aligned to a cache line.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace quendra::kit {

inline constexpr std::size_t kCacheLine = 64;

// Bytes at least long, aligned to a cache line (and at least to alignment);
// throws std::bad_alloc when the memory is not there.
void* allocatePages(std::size_t bytes, std::size_t alignment);
// Gives back what allocatePages returned for the same bytes and alignment.
void releasePages(void* p, std::size_t bytes, std::size_t alignment) noexcept;
// Whether an array of this many bytes is put on huge pages (where the system has them).
bool onHugePages(std::size_t bytes);
// The memory an array of this many bytes holds once written: for one on huge
// pages, its whole pages. What an ordinary allocation adds is not known here.
std::size_t heldBytes(std::size_t bytes);

template <class T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <class U>
  PageAllocator(const PageAllocator<U>&) noexcept {}  // NOLINT: converting, as allocators are
  T* allocate(std::size_t n) {
    return static_cast<T*>(allocatePages(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    releasePages(p, n * sizeof(T), alignof(T));
  }
  template <class U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

}  // namespace quendra::kit
