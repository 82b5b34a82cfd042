// A sweep's directory: the hold a sweep takes on it while it runs or prints
// its jobs, what an earlier sweep left there, and the plan written before
// any run starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "io/atomic_file.h"
#include "sweep/sweep_plan_file.h"

namespace quendra {

// A lock on a file in the directory, held while the sweep lives: the kernel
// lets go of it however the sweep ends (a KILL or QUIT included), so that a
// lock left by a sweep that is gone is known as such and taken over. The
// file also holds the process number of the sweep, for whoever looks.
class DirectoryClaim {
 public:
  explicit DirectoryClaim(const std::filesystem::path& directory);
  ~DirectoryClaim();
  DirectoryClaim(const DirectoryClaim&) = delete;
  DirectoryClaim& operator=(const DirectoryClaim&) = delete;

  const std::string& failure() const { return failure_; }

 private:
  int descriptor_ = -1;
  std::filesystem::path file_;
  std::string failure_;
};

enum class Earlier {
  Nothing,    // new or empty
  ThisSweep,  // the plan of a sweep with the same options
  Begun,      // ... and with --print-jobs: some of its runs have begun
  Other,      // anything else: refused
};

struct EarlierSweep {
  Earlier earlier = Earlier::Nothing;
  std::optional<StoredPlan> plan;  // with ThisSweep and Begun
  std::string refusal;             // with Begun and Other: why, and what to do
};

// What `directory` (claimed) holds for a sweep with these options.
EarlierSweep earlierSweepIn(const std::filesystem::path& directory, const std::string& definition);

// The plan's two files, written as the runs are planned and committed together.
class PlanWriter {
 public:
  std::string open(const std::filesystem::path& directory, const StoredPlan& settings);
  void add(const PlannedRun& run);
  std::string commit();
  void abandon();

 private:
  AtomicFile runs_;
  AtomicFile options_;
};

}  // namespace quendra
