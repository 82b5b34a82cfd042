#include "sweep/sweep_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sweep/sweep_launch.h"

namespace quendra {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSweepClaimName = ".quendra-sweep";

// A lock of this process on the whole file: unlike flock, a lock that no
// run inherits between its fork and its exec, so that none holds it past a
// sweep that was killed.
bool lockWhole(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &whole) == 0;
}

// " (process N)" for the holder of the lock, when the system says.
std::string holderOf(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(fd, F_GETLK, &whole) != 0 || whole.l_type == F_UNLCK || whole.l_pid <= 0) return "";
  return " (process " + std::to_string(whole.l_pid) + ")";
}

}  // namespace

DirectoryClaim::DirectoryClaim(const fs::path& directory) : file_(directory / kSweepClaimName) {
  // The lock is on the file that bears the name now: one unlinked by the sweep
  // that held it, between our open and our lock, is opened again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      failure_ = "cannot claim " + directory.string() + ": " + std::strerror(errno);
      return;
    }
    if (!lockWhole(fd)) {
      const int why = errno;
      failure_ = why == EAGAIN || why == EACCES
                     ? directory.string() + " is taken by a sweep that runs now" + holderOf(fd) +
                           "; wait for it to end, or stop it"
                     : "cannot claim " + directory.string() + ": " + std::strerror(why);
      ::close(fd);
      return;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && lstat(file_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      descriptor_ = fd;
      const std::string pid = std::to_string(getpid()) + "\n";
      if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The number is for the message of another sweep alone: the lock holds without it.
      }
      return;
    }
    ::close(fd);
  }
  failure_ = "cannot claim " + directory.string() + ": its lock file keeps changing";
}

DirectoryClaim::~DirectoryClaim() {
  if (descriptor_ < 0) return;
  // Removed while still held, so that no one locks the name we leave.
  ::unlink(file_.c_str());
  ::close(descriptor_);
}

EarlierSweep earlierSweepIn(const fs::path& directory, const std::string& definition) {
  EarlierSweep found;
  std::error_code error;
  bool empty = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.path().filename() != kSweepClaimName) empty = false;
  }
  if (empty) return found;
  const std::string where = directory.string();
  const std::string remove =
      "; choose another --out, or remove it (rm -r " + shellQuoted(where) + ") to start afresh";
  std::string reason;
  found.plan = readStoredPlan(where, reason);
  found.earlier = Earlier::Other;
  if (!found.plan) {
    found.refusal = where + " is not new or empty" + (reason.empty() ? "" : " (" + reason + ")") +
                    ", and a sweep writes only into a new or empty directory, or resumes its "
                    "own, so that no earlier result is overwritten" +
                    remove;
    return found;
  }
  if (found.plan->options != definition) {
    found.refusal = where + " holds another sweep, of the options " + found.plan->options + remove;
    return found;
  }
  found.earlier = Earlier::ThisSweep;
  for (const PlannedRun& run : found.plan->runs) {
    if (fs::exists(fs::symlink_status(directory / run.directoryName, error))) {
      found.earlier = Earlier::Begun;
      break;
    }
  }
  if (found.earlier == Earlier::Begun) {
    found.refusal = where + " holds this sweep, and its runs have begun: quendra sweep --collect " +
                    shellQuoted(where) +
                    " says which have not finished and the line that runs "
                    "just those again";
  }
  return found;
}

std::string PlanWriter::open(const fs::path& directory, const StoredPlan& settings) {
  std::string failure = runs_.open((directory / kSweepPlanName).string());
  if (failure.empty()) failure = options_.open((directory / kSweepOptionsName).string());
  if (!failure.empty()) {
    abandon();
    return failure;
  }
  runs_.write(sweepPlanHeader());
  options_.write(sweepOptionsText(settings));
  return {};
}

void PlanWriter::add(const PlannedRun& run) {
  runs_.write(sweepPlanRow(run));
}

std::string PlanWriter::commit() {
  // The runs first: options without their runs would read as a broken plan.
  std::string failure = runs_.commit();
  if (failure.empty()) failure = options_.commit();
  if (!failure.empty()) abandon();
  return failure;
}

void PlanWriter::abandon() {
  runs_.abandon();
  options_.abandon();
}

}  // namespace quendra
