// The readouts of a run as a CSV file, one row per readout, written from the
// run's readout hook.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace quendra {

struct RunState;

// The six values the readouts show now, in their screen order: pressure,
// collision rate, wall-hit rate, mean speed, rms speed, simulated time.
std::array<double, 6> shownReadouts(const RunState& state);

class ReadoutLog {
 public:
  ReadoutLog() = default;
  ~ReadoutLog();
  ReadoutLog(const ReadoutLog&) = delete;
  ReadoutLog& operator=(const ReadoutLog&) = delete;

  // Creates the file and writes the header; returns a reason when it cannot.
  std::string open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  // One row: counted cycle, simulated time, the six readouts.
  void record(const RunState& state);
  // Flushes and closes; returns a reason when the data did not all reach the file.
  std::string close();

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

inline constexpr const char* kReadoutLogHeader =
    "counted_cycle,simulated_time_s,pressure_Pa,collision_rate_per_s,wall_hit_rate_per_s,"
    "mean_speed_m_per_s,rms_speed_m_per_s,time_readout_s";

}  // namespace quendra
