// The reading of files back from the disk: regular files only, and small.
// Apart from the tables, so that a build without a file system keeps those.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/result_file_reading.h"

namespace quendra {

std::optional<std::string> readWholeFile(const std::string& path, std::string& reason,
                                         long largest) {
  // A FIFO must not block the reading, nor a device (/dev/zero) feed it for
  // ever: regular files only, and no larger than any file the programs write.
  // Nor is a link followed: one planted at a result's name gave a sweep
  // another run's figures twice.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    reason = "cannot read " + path + ": it is a symbolic link, not a regular file";
    return std::nullopt;
  }
  if (fd < 0) {
    reason = "cannot open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = "cannot read " + path + ": it is not a regular file";
  } else if (info.st_size > largest) {
    reason = "cannot read " + path + ": it has " + std::to_string(info.st_size) +
             " bytes, more than the " + std::to_string(largest) +
             " of any file the programs write";
  } else {
    char buffer[4096];
    while (true) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        reason = "cannot read " + path + ": " + std::strerror(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (static_cast<long>(text.size()) > largest) {
        reason = "cannot read " + path + ": it grew beyond " + std::to_string(largest) +
                 " bytes";
        break;
      }
    }
  }
  ::close(fd);
  if (!reason.empty()) return std::nullopt;
  return text;
}

std::optional<ResultFile> readResultFile(const std::string& path, std::string& reason) {
  const auto text = readWholeFile(path, reason);
  if (!text) return std::nullopt;
  return parseResultFile(*text, reason);
}

}  // namespace quendra
