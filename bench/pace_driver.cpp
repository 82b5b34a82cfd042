// The same fixed-seed work, built natively and for WebAssembly (run under
// Node.js), so that the two builds are set side by side: the simulator's whole
// headless run of 666 molecules with the drawing on, and frames of the lab
// engine. Each work is repeated; the first repetition is the cold run, the
// median of the rest the steady state. Every line ends with a digest of the
// result file and the screen (the lab: of the positions and velocities), which
// both builds must print alike.
//
//   pace_driver [repetitions [work]]   (web/bench/pace.sh runs both builds)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lab/lab_gas.h"
#include "run/simulation.h"

namespace {

using Clock = std::chrono::steady_clock;

// FNV-1a over bytes.
struct Digest {
  std::uint64_t value = 14695981039346656037ull;
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
};

// A whole run of the simulator: 666 molecules of argon at packing fraction
// 0.3, fixed seed, as the result file and the screen come out of it.
std::uint64_t exactRun(const quendra::RunParameters& parameters) {
  quendra::RunState state;
  const quendra::HostServices host;
  if (!quendra::prepareRun(state, parameters, host).empty()) std::exit(1);
  while (quendra::runCycle(state, host) == quendra::CycleOutcome::Continue) {
  }
  Digest digest;
  const std::string result = quendra::resultFileText(state);
  digest.add(result.data(), result.size());
  const auto& pixels = state.display.surface.pixels;
  digest.add(pixels.data(), pixels.size());
  return digest.value;
}

// 20 frames of 10 ps of 2,000 molecules of argon between walls at packing
// fraction 0.1, the lab page's default size.
std::uint64_t labFrames() {
  constexpr double d = 3.4e-10;
  quendra::lab::LabSetup setup;
  setup.boundary = quendra::lab::LabBoundary::Walls;
  setup.molecules = {2000, 0};
  setup.species[0] = {d, 6.634e-26};
  setup.edge = std::cbrt(2000 * 3.141592653589793 * d * d * d / 6 / 0.1);
  quendra::lab::LabGas gas;
  if (!quendra::lab::setUpLab(gas, setup).empty()) std::exit(1);
  for (int frame = 0; frame < 20; ++frame) quendra::lab::advanceLab(gas, 10e-12);
  Digest digest;
  digest.add(gas.position.data(), gas.position.size() * sizeof gas.position[0]);
  digest.add(gas.velocity.data(), gas.velocity.size() * sizeof gas.velocity[0]);
  return digest.value;
}

template <class Work>
void measure(const char* name, int repetitions, const char* only, Work work) {
  if (only != nullptr && std::strcmp(only, name) != 0) return;
  std::vector<double> seconds;
  std::uint64_t first = 0;
  for (int r = 0; r < repetitions; ++r) {
    const Clock::time_point start = Clock::now();
    const std::uint64_t digest = work();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (r == 0) first = digest;
    if (digest != first) {
      std::fprintf(stderr, "%s: repetition %d gave another result\n", name, r + 1);
      std::exit(1);
    }
  }
  std::vector<double> warm(seconds.begin() + 1, seconds.end());
  std::sort(warm.begin(), warm.end());
  const double steady = warm.empty() ? seconds[0] : warm[warm.size() / 2];
  std::printf("%s,%.6f,%.6f,%016llx\n", name, seconds[0], steady,
              static_cast<unsigned long long>(first));
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
  const char* only = argc > 2 ? argv[2] : nullptr;
  if (repetitions < 1 || (only != nullptr && std::strcmp(only, "exact_run") != 0 &&
                          std::strcmp(only, "lab_frames") != 0)) {
    std::fprintf(stderr, "usage: pace_driver [repetitions, at least 1 [exact_run or lab_frames]]\n");
    return 2;
  }
  // The box of 666 molecules of diameter 0.34 at packing fraction 0.3.
  char volume[32];
  std::snprintf(volume, sizeof volume, "%.6E", 666 * 3.141592653589793 / 6 * 0.34 * 0.34 * 0.34 / 0.3);
  const std::vector<std::string> words = {"666", "300.", "0.34", "399.5", volume, "2", "3",
                                          "1",   "2",    "11",   "200",   "1",    "1", "1"};
  const quendra::ReadResult read = quendra::readRunParameters(words);
  if (read.status != quendra::ReadStatus::Ok) {
    std::fprintf(stderr, "%s\n", read.message.c_str());
    return 1;
  }
  std::printf("work,first_seconds,steady_seconds,digest\n");
  measure("exact_run", repetitions, only, [&] { return exactRun(read.parameters); });
  measure("lab_frames", repetitions, only, labFrames);
  return 0;
}
