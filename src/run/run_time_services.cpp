/*
 * Reads the local time of day and folds it into a generator seed. startGenerator uses both
 * functions for a seed of 0 when the host supplies no clock.
 */
#include "run/run_time_services.h"

#include <chrono>
#include <ctime>

namespace quendra {

ClockReading readLocalClock() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  const auto sinceEpoch = now.time_since_epoch();
  // Taken from the same instant as the seconds; 987 ms gives 98.
  const auto centis =
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000 / 10;
  ClockReading reading;
  reading.hour = static_cast<std::int16_t>(local.tm_hour);
  reading.minute = static_cast<std::int16_t>(local.tm_min);
  reading.second = static_cast<std::int16_t>(local.tm_sec);
  reading.hundredths = static_cast<std::int16_t>(centis);
  return reading;
}

std::int16_t clockSeed(const ClockReading& clock) {
  // 12 min 34.56 s gives 4800 + 3400 + 56 = 8256. At 59 min 59.99 s the sum is 29599, still within
  // 16 bits.
  return static_cast<std::int16_t>(400 * clock.minute + 100 * clock.second + clock.hundredths);
}

}  // namespace quendra
