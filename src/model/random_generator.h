// The run's random sequence: a 32-bit linear congruential generator.
#pragma once

#include <cstdint>

namespace quendra {

struct RandomGenerator {
  std::uint32_t state = 1;  // 1 before any seeding
};

// Restarts the sequence from s taken as an unsigned 16-bit value.
inline void seedRandom(RandomGenerator& generator, std::int16_t s) {
  generator.state = static_cast<std::uint16_t>(s);
}

// Next number of the sequence, single precision, in [0, 1); exact multiples of 2^-15.
inline float randomUniform(RandomGenerator& generator) {
  generator.state = generator.state * 214013u + 2531011u;
  const std::uint32_t k = (generator.state >> 16) & 32767u;
  return static_cast<float>(k) * (1.0f / 32768.0f);
}

// A uniform number in [0, 1) with thirty bits: two draws of the generator.
inline double randomUniform30(RandomGenerator& generator) {
  const double high = randomUniform(generator);
  const double low = randomUniform(generator);
  return high + low / 32768.0;
}

// A standard normal number, near enough: twelve uniforms sum to a variable of
// mean 6 and variance 1, and 6 is taken off.
inline double gaussianOfTwelveUniforms(RandomGenerator& generator) {
  double g = 0;
  for (int k = 0; k < 12; ++k) g = double(randomUniform(generator)) + g;
  return g - 6;
}

}  // namespace quendra
