// What the simulator needs from its host: a clock, a keyboard poll and, for a
// window or an exporter, a look at the screen after each display cycle.
#pragma once

#include <cstdint>
#include <functional>

namespace quendra {

struct ClockReading {
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t second = 0;
  std::int16_t hundredths = 0;
};

struct RunState;

struct HostServices {
  // Local time of day; read only for a seed of 0.
  std::function<ClockReading()> readClock;
  // The next waiting key, or 0; never waits. Escape is 27.
  std::function<int()> pollKey;
  // Optional: asked at the end of a display cycle without events, which polls
  // no key: true ends the run as Escape does (Escape typed, a stop signal).
  std::function<bool()> stopRequested;
  // Optional: called at the end of every display cycle (counted or not), with
  // the surface as drawn. Pacing, pausing and presenting belong here.
  std::function<void(const RunState&)> afterCycle;
  // Optional: called after every readout, with the readout values current.
  std::function<void(const RunState&)> afterReadout;
};

// The real local time of day, from the standard library.
ClockReading readLocalClock();
// The generator seed a seed of 0 takes from the clock: 400 minutes + 100
// seconds + hundredths, in 16 bits.
std::int16_t clockSeed(const ClockReading& clock);

}  // namespace quendra
