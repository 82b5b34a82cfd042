// A 64-bit FNV-1a hash of the exact bits of numbers, for the checks that a
// fixed-seed run still takes the very same course: any change in the order of
// events or of a sum moves a bit of some number, and the hash with it.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quendra::testing {

struct BitHash {
  std::uint64_t value = 14695981039346656037ull;

  template <typename T>
  requires std::is_arithmetic_v<T>
  void add(T number) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &number, sizeof(T));
    for (unsigned char b : bytes) {
      value ^= b;
      value *= 1099511628211ull;
    }
  }
};

}  // namespace quendra::testing
