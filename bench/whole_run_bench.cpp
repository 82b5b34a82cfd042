// Whole runs of the simulator, headless with the drawing on, against a
// yardstick: the work the rules demand in any case, written as plain loops
// (per cycle the all-pairs axis filter, per event a flight and redraw of all
// molecules and the axis filters of the two re-predictions). A ratio of 1.0
// means the run costs no more than that bare work.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "run/simulation.h"

namespace {

using Clock = std::chrono::steady_clock;
using quendra::RunState;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> wordsFor(int n, double packing, int updates) {
  const double d = 0.34;
  const double volume = n * 3.141592653589793 / 6 * d * d * d / packing;
  char v[32];
  std::snprintf(v, sizeof v, "%.6E", volume);
  return {std::to_string(n),       "300.", "0.34", "399.5", v, "2", "3", "1", "2", "11",
          std::to_string(updates), "1",    "1",    "1"};
}

// The bare work of `cycles` cycles and `events` events on the state's gas.
double yardstickSeconds(RunState& state, long cycles, long events, long* sink) {
  const int n = state.parameters.moleculeCount;
  auto& m = state.molecules;
  const double radius = state.model.stepDistance * 2 + state.model.diameter;
  const double scale = state.display.layout.displayScale;
  std::vector<unsigned char> screen(640 * 480, 15);
  long passed = 0;
  const Clock::time_point start = Clock::now();
  for (long c = 0; c < cycles; ++c) {
    for (int i = 2; i <= n; ++i) {
      for (int j = 1; j < i; ++j) {
        if (std::fabs(m.x[j] - m.x[i]) > radius) continue;
        if (std::fabs(m.y[j] - m.y[i]) > radius) continue;
        if (std::fabs(m.z[j] - m.z[i]) > radius) continue;
        ++passed;
      }
    }
  }
  const double dt = 1e-18;
  for (long e = 0; e < events; ++e) {
    for (int i = 1; i <= n; ++i) {
      m.x[i] = m.vx[i] * dt + m.x[i];
      m.y[i] = m.vy[i] * dt + m.y[i];
      m.z[i] = m.vz[i] * dt + m.z[i];
      const long sx = std::lround((m.y[i] - m.x[i]) * scale * 0.7071) + 489;
      const long sy = 293 - std::lround((2 * m.z[i] - m.x[i] - m.y[i]) * scale * 0.4082);
      screen[static_cast<std::size_t>(sy * 640 + sx) % screen.size()] = 1;
    }
    for (int pass = 0; pass < 2; ++pass) {
      const int a = 1 + static_cast<int>(e % n);
      for (int j = 1; j <= n; ++j) {
        if (std::fabs(m.x[j] - m.x[a]) > radius) continue;
        if (std::fabs(m.y[j] - m.y[a]) > radius) continue;
        if (std::fabs(m.z[j] - m.z[a]) > radius) continue;
        ++passed;
      }
    }
  }
  *sink += passed + screen[12345];
  return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int updates = argc > 1 ? std::atoi(argv[1]) : 200;
  std::printf(
      "molecules,packing_fraction,counted_cycles,events,seconds,cycles_per_second,"
      "events_per_second,yardstick_seconds,ratio,undrawn_seconds,drawing_share\n");
  long sink = 0;
  for (int n : {100, 300, 666}) {
    for (double packing : {0.05, 0.3}) {
      const quendra::ReadResult read = quendra::readRunParameters(wordsFor(n, packing, updates));
      if (read.status != quendra::ReadStatus::Ok) {
        std::fprintf(stderr, "%s\n", read.message.c_str());
        return 1;
      }
      // The same run with and without the drawing: the numbers are the same,
      // the difference is what the display costs.
      double undrawn = 0;
      for (bool drawing : {false, true}) {
        RunState probe;
        probe.display.drawing = drawing;
        if (!quendra::prepareRun(probe, read.parameters, quendra::HostServices{}).empty()) return 1;
        const Clock::time_point start = Clock::now();
        while (quendra::runCycle(probe, quendra::HostServices{}) ==
               quendra::CycleOutcome::Continue) {
        }
        if (!drawing) undrawn = secondsSince(start);
      }
      RunState state;
      quendra::HostServices host;
      if (!quendra::prepareRun(state, read.parameters, host).empty()) return 1;
      const Clock::time_point start = Clock::now();
      while (quendra::runCycle(state, host) == quendra::CycleOutcome::Continue) {
      }
      const double seconds = secondsSince(start);
      const long cycles = state.loop.cycles;
      const long events = state.loop.events;
      const double yardstick = yardstickSeconds(state, cycles, events, &sink);
      std::printf("%d,%.2f,%ld,%ld,%.3f,%.1f,%.0f,%.3f,%.2f,%.3f,%.2f\n", n, packing,
                  static_cast<long>(state.loop.countedCycles), events, seconds,
                  state.loop.countedCycles / seconds, events / seconds, yardstick,
                  seconds / yardstick, undrawn, (seconds - undrawn) / seconds);
    }
  }
  std::fprintf(stderr, "(%ld)\n", sink % 10);
  return 0;
}
