// Small helpers for tests that run whole simulations.
#pragma once

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/simulation.h"

namespace quendra::testing {

// The bytes of a file; empty when it cannot be read.
inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A gas of hard spheres described by its fourteen words.
struct Gas {
  int molecules = 100;
  double temperature = 300;
  double diameterNm = 0.34;
  double molarMassTenths = 399.5;
  double volumeNm3 = 0;  // 0: from the packing fraction
  double packingFraction = 0.05;
  int placement = 2, velocities = 3, container = 1, pairCollisions = 2, seed = 7, cycleLimit = 2,
      style = 1, histogram = 1, boundary = 1;

  double volume() const {
    if (volumeNm3 > 0) return volumeNm3;
    const double d = diameterNm;
    return molecules * 3.141592653589793 / 6 * d * d * d / packingFraction;
  }

  std::vector<std::string> words() const {
    auto real = [](double v) {
      char text[40];
      std::snprintf(text, sizeof text, "%.9E", v);
      return std::string(text);
    };
    return {std::to_string(molecules),
            real(temperature),
            real(diameterNm),
            real(molarMassTenths),
            real(volume()),
            std::to_string(placement),
            std::to_string(velocities),
            std::to_string(container),
            std::to_string(pairCollisions),
            std::to_string(seed),
            std::to_string(cycleLimit),
            std::to_string(style),
            std::to_string(histogram),
            std::to_string(boundary)};
  }
};

// Escape at the k-th key poll (never when k is 0).
inline HostServices escapeAtPoll(long k, long* polls) {
  HostServices host;
  host.readClock = [] { return ClockReading{10, 7, 30, 25}; };
  host.pollKey = [k, polls] { return ++*polls == k ? 27 : 0; };
  return host;
}

// A fresh directory for result files, removed at the end of the test.
struct ScratchDirectory {
  std::filesystem::path path;
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quendra-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDirectory() { std::filesystem::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

}  // namespace quendra::testing
