/*
 * Replaces a file as a whole: bytes gather in a buffer, go to a temporary file in the target's own
 * directory, and take the target's name by a rename once they have been flushed to the disk. A
 * caller goes through open, then write as often as needed, then commit or abandon. The descriptor,
 * the temporary name and the first failure are the state those steps share, and a failed write
 * shows only in what commit returns. The differences between systems are kept in a few small
 * helpers, one version for each platform.
 */
#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <random>
#else
#include <sys/random.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace quendra {

namespace {

// What POSIX gives and Windows does not, in one place: there a file is opened
// in binary mode, a name is never a link, and a rename must be told to replace.
#if defined(_WIN32)
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_BINARY;
int statusOf(const char* path, struct stat* status) {
  return stat(path, status);
}
bool isLink(const struct stat&) {
  return false;
}
int flushToDisk(int fd) {
  return _commit(fd);
}
int keepPermissions(int, mode_t) {
  return 0;  // no such bits to keep
}
bool replaceTarget(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // MoveFileExA does not report through errno, which the caller turns into its reason, so every
  // cause is given as EACCES.
  errno = EACCES;
  return false;
}
std::uint64_t randomBits() {
  std::random_device device;
  return static_cast<std::uint64_t>(device()) << 32 ^ device();
}
// A directory entry needs no sync of its own there.
void syncDirectory(const std::string&) {}
#else
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
// lstat looks at the name itself; stat would follow a symbolic link, and isLink could then never
// be true.
int statusOf(const char* path, struct stat* status) {
  return lstat(path, status);
}
bool isLink(const struct stat& status) {
  return S_ISLNK(status.st_mode);
}
int flushToDisk(int fd) {
  return fsync(fd);
}
int keepPermissions(int fd, mode_t mode) {
  return fchmod(fd, mode);
}
bool replaceTarget(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
std::uint64_t randomBits() {
  std::uint64_t bits = 0;
  // With GRND_NONBLOCK the call fails instead of waiting when the kernel has no random bits ready,
  // and the clock and process id stand in. Weaker bits cost at most more attempts, since the
  // exclusive create rejects a name already taken.
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(getpid()) << 32 ^ static_cast<std::uint64_t>(now.tv_sec);
  }
  return bits;
}
// Makes the directory entry of the rename durable; a file system that cannot
// sync a directory has nothing more to give, so failure here is not reported.
void syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}
#endif

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kNameAttempts = 100;

std::string cannotWrite(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

// The temporary file must be in this directory because a rename cannot cross file systems.
// "out/run.txt" gives "out", "run.txt" gives "." and "/run.txt" gives "/".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters or digits that no other writer is likely to pick at once.
std::string randomSuffix() {
  std::uint64_t bits = randomBits();
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'x');
  // Takes the base-62 digits of the number, lowest first: 63 gives 1, then 1, then zeros, so
  // "bbaaaa". Six digits use up less than 2^36, well within the 64 bits.
  for (char& c : suffix) {
    c = kLetters[bits % 62];
    bits /= 62;
  }
  return suffix;
}

}  // namespace

std::string refusalToReplace(const std::string& path) {
  if (path.empty()) return "cannot write a file without a name";
  struct stat status {};
  if (statusOf(path.c_str(), &status) != 0) {
    // A missing directory also gives ENOENT and passes here; creating the temporary file then
    // fails and reports it.
    if (errno == ENOENT) return {};
    return cannotWrite(path, std::strerror(errno));
  }
  if (S_ISREG(status.st_mode)) return {};
  if (isLink(status)) return cannotWrite(path, "it is a symbolic link, not a file");
  if (S_ISDIR(status.st_mode)) return cannotWrite(path, std::strerror(EISDIR));
  return cannotWrite(path, "it is not a regular file");
}

bool namesOneFile(const std::string& first, const std::string& second) {
  namespace fs = std::filesystem;
  std::error_code firstError;
  std::error_code secondError;
  const fs::path a = fs::weakly_canonical(fs::absolute(first, firstError), firstError);
  const fs::path b = fs::weakly_canonical(fs::absolute(second, secondError), secondError);
  if (!firstError && !secondError && a == b) return true;
#if defined(_WIN32)
  return false;  // no inode numbers there: the names alone tell
#else
  // stat follows links here, unlike statusOf, so a link and the file it points to count as one.
  struct stat firstStatus {};
  struct stat secondStatus {};
  return stat(first.c_str(), &firstStatus) == 0 && stat(second.c_str(), &secondStatus) == 0 &&
         firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
#endif
}

AtomicFile::~AtomicFile() {
  abandon();
}

std::string AtomicFile::open(const std::string& path) {
  abandon();
  path_ = path;
  failure_.clear();
  buffered_ = 0;
  if (std::string refusal = refusalToReplace(path); !refusal.empty()) return refusal;
  const std::string stem = directoryOf(path) + "/." + baseNameOf(path) + ".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary_ = stem + randomSuffix();
    // The mode is the one an ordinary create gives: 0666 less the umask.
    descriptor_ = ::open(temporary_.c_str(), kCreateFlags, 0666);
    if (descriptor_ >= 0) break;
    // Only a name already taken is worth another try; any other error would meet the next name
    // too.
    if (errno != EEXIST) {
      const int error = errno;
      temporary_.clear();
      return cannotWrite(path, std::strerror(error));
    }
  }
  if (descriptor_ < 0) {
    // The last name tried belongs to someone else's file. Left in place, it would be unlinked by
    // the next abandon.
    temporary_.clear();
    return cannotWrite(path, "no free temporary name beside it");
  }
  // A file replaced keeps its permissions: a result kept private stays so.
  // Only the permission bits are kept, never set-user or set-group bits.
  struct stat replaced {};
  if (statusOf(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode) &&
      keepPermissions(descriptor_, replaced.st_mode & 0777) != 0) {
    // Saved first, because the close and unlink in abandon can change errno.
    const int error = errno;
    abandon();
    return cannotWrite(path, std::strerror(error));
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  return {};
}

void AtomicFile::fail(int error) {
  if (failure_.empty()) failure_ = cannotWrite(path_, std::strerror(error));
}

// One call to write may take only part of the bytes, so the loop goes on from where it stopped,
// and starts again after a signal. The buffer is emptied even after a failure, since commit will
// then discard the file.
void AtomicFile::flushBuffer() {
  std::size_t done = 0;
  while (done < buffered_ && failure_.empty()) {
    const ssize_t n = ::write(descriptor_, buffer_.get() + done, buffered_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffered_ = 0;
}

void AtomicFile::write(const void* data, std::size_t size) {
  if (descriptor_ < 0 || !failure_.empty()) return;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (buffered_ == kBufferSize) {
      flushBuffer();
      if (!failure_.empty()) return;
    }
    // With 65000 bytes held and 1000 given, 536 fill the buffer, it is flushed, and the other 464
    // start the next one.
    const std::size_t room = kBufferSize - buffered_;
    const std::size_t part = size < room ? size : room;
    std::memcpy(buffer_.get() + buffered_, bytes, part);
    buffered_ += part;
    bytes += part;
    size -= part;
  }
}

void AtomicFile::write(std::string_view bytes) {
  write(bytes.data(), bytes.size());
}

std::string AtomicFile::commit() {
  if (descriptor_ < 0) {
    return failure_.empty() ? cannotWrite(path_, "the file was never opened") : failure_;
  }
  flushBuffer();
  // The flush must come before the rename, or a crash could leave the target's name on a file
  // whose bytes never reached the disk.
  if (failure_.empty() && flushToDisk(descriptor_) != 0) fail(errno);
  if (::close(descriptor_) != 0) fail(errno);
  // Cleared even when close failed, so that abandon does not close the same number again.
  descriptor_ = -1;
  // The target may have changed since open, perhaps long ago in a streaming run.
  if (failure_.empty()) failure_ = refusalToReplace(path_);
  if (failure_.empty() && !replaceTarget(temporary_, path_)) fail(errno);
  if (!failure_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
    return failure_;
  }
  // The temporary name no longer exists after the rename; forgetting it leaves the destructor
  // nothing to remove.
  temporary_.clear();
  syncDirectory(directoryOf(path_));
  return {};
}

// Can be called at any time and more than once, as each step checks that there is something to
// undo. The kept failure is left alone; open clears it.
void AtomicFile::abandon() {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
  buffered_ = 0;
}

std::string writeFileAtomically(const std::string& path, std::string_view contents) {
  AtomicFile file;
  if (std::string failure = file.open(path); !failure.empty()) return failure;
  file.write(contents);
  return file.commit();
}

}  // namespace quendra
