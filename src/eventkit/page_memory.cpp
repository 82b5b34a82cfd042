#include "eventkit/page_memory.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quendra::kit {
namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A mapping ends on the first ordinary page boundary past the array: the
// huge pages cover only the whole 2 MB it spans, and the rest, up to 2 MB less
// a page, is in ordinary pages, so that a run holds no untouched tail.
std::size_t mappedLength(std::size_t bytes) {
  static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
#endif

std::align_val_t alignmentFor(std::size_t alignment) {
  return std::align_val_t{std::max(alignment, kCacheLine)};
}

}  // namespace

bool onHugePages(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  return bytes >= kHugePage;
#else
  (void)bytes;
  return false;
#endif
}

std::size_t heldBytes(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (onHugePages(bytes)) return mappedLength(bytes);
#endif
  return bytes;
}

void* allocatePages(std::size_t bytes, std::size_t alignment) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (onHugePages(bytes) && alignment <= kHugePage) {
    // Map a huge page more than needed, keep the part on huge-page
    // boundaries and give back the rest.
    const std::size_t length = mappedLength(bytes);
    void* mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    // Only advice: without huge pages the memory works the same.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
#endif
  return ::operator new(bytes, alignmentFor(alignment));
}

void releasePages(void* p, [[maybe_unused]] std::size_t bytes, std::size_t alignment) noexcept {
  if (p == nullptr) return;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (onHugePages(bytes) && alignment <= kHugePage) {
    munmap(p, mappedLength(bytes));
    return;
  }
#endif
  ::operator delete(p, alignmentFor(alignment));
}

}  // namespace quendra::kit
