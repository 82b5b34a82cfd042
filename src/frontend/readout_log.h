// The readouts of a run as a CSV file, one row per readout, written from the
// run's readout hook.
#pragma once

#include <array>
#include <string>

#include "io/atomic_file.h"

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

  // Starts the file beside `path` (io/atomic_file.h) and writes the header;
  // returns a reason when it cannot.
  std::string open(const std::string& path);
  bool isOpen() const { return file_.isOpen(); }
  // One row: counted cycle, simulated time, the six readouts. Allocates nothing.
  void record(const RunState& state);
  // Gives the file its name, also when the run ended early (the destructor
  // does it too); returns a reason when the data did not all reach the file.
  std::string close();

 private:
  AtomicFile file_;
  std::string line_;
};

// The header line: the column names.
std::string readoutLogHeader();

}  // namespace quendra
