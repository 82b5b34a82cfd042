// The readouts of a run as a CSV file, one row per readout, written from the
// run's readout hook.
#pragma once

#include <array>
#include <string>

#include "io/atomic_file.h"

namespace quendra {

struct RunState;
struct RunParameters;

// The six values the readouts show now, in their screen order: pressure,
// collision rate, wall-hit rate, mean speed, rms speed, simulated time.
std::array<double, 6> shownReadouts(const RunState& state);

class ReadoutLog {
 public:
  ReadoutLog() = default;
  ~ReadoutLog();
  ReadoutLog(const ReadoutLog&) = delete;
  ReadoutLog& operator=(const ReadoutLog&) = delete;

  // Starts the file beside `path` (io/atomic_file.h) and writes the settings
  // line and the header; returns a reason when it cannot.
  std::string open(const std::string& path, const std::string& settingsLine);
  bool isOpen() const { return file_.isOpen(); }
  // One row: counted cycle, simulated time, each readout as shown (a running
  // average) and over the readout period alone. Allocates nothing.
  void record(const RunState& state);
  // Gives the file its name, also when the run ended early (the destructor
  // does it too); returns a reason when the data did not all reach the file.
  std::string close();
  // Drops the file and the room it took on the disk: its name stays as it was.
  void abandon() { file_.abandon(); }

 private:
  AtomicFile file_;
  std::string line_;
  // The sums at the previous readout, for the values of one period.
  double lastTime_ = 0;
  double lastWallImpulse_ = 0;
  double lastVirial_ = 0;
  double lastCollisions_ = 0;
  double lastWallHits_ = 0;
};

// The first line: "# " and the run's settings, then the words that repeat it.
std::string readoutSettingsLine(const RunParameters& parameters, const std::string& gasName,
                                int seed, const std::string& words);

// The header line: the column names.
std::string readoutLogHeader();

}  // namespace quendra
