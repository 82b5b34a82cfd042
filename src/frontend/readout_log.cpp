#include "frontend/readout_log.h"

#include <cerrno>
#include <cstring>

#include "run/simulation.h"

namespace quendra {

std::array<double, 6> shownReadouts(const RunState& state) {
  const Measurements& m = state.measurements;
  const double t = m.simulatedTime;
  return {m.virialPressure > m.wallPressure ? m.virialPressure : m.wallPressure,
          m.pairCollisionCount / t,
          m.wallHitCount / t,
          m.averagedMeanSpeed == 0 ? m.currentMeanSpeed : m.averagedMeanSpeed,
          m.currentRmsSpeed,
          t};
}

ReadoutLog::~ReadoutLog() {
  close();
}

std::string ReadoutLog::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (file_ == nullptr) return "cannot create " + path + ": " + std::strerror(errno);
  path_ = path;
  std::fprintf(file_, "%s\n", kReadoutLogHeader);
  return {};
}

void ReadoutLog::record(const RunState& state) {
  if (file_ == nullptr) return;
  const std::array<double, 6> values = shownReadouts(state);
  // Seventeen digits give every double back exactly.
  std::fprintf(file_, "%lld,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n",
               static_cast<long long>(state.loop.countedCycles), state.measurements.simulatedTime,
               values[0], values[1], values[2], values[3], values[4], values[5]);
}

std::string ReadoutLog::close() {
  if (file_ == nullptr) return {};
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) return "could not write all of " + path_;
  return {};
}

}  // namespace quendra
