// The one way the programs write a file. The bytes go to a new file beside the
// target, created exclusively and never through a link; commit() flushes them
// to the disk and renames that file over the target, so that a reader finds the
// old file or the whole new one, never a part of it. The target must be a
// regular file or absent: a symbolic link, directory, FIFO or device of that
// name is refused, never written through or replaced. Every reason names the
// target, in the form "cannot write PATH: WHY".
//
//   AtomicFile file;
//   std::string failure = file.open(path);
//   if (!failure.empty()) return failure;
//   file.write(text);         // as often as needed; a stream writes during the run
//   return file.commit();     // empty on success, else the reason
//
// A file that is not committed (a failure, an early return, the destructor)
// leaves nothing behind: its temporary file is removed and the target is as it
// was. write() allocates nothing, so a stream may write while a gas runs; the
// first failure is kept and commit() reports it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quendra {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks the target and creates the temporary file in its directory, with
  // the permissions of the file it will replace, or those an ordinary new file
  // gets (0666 less the umask) when there is none. Empty on success, else the
  // reason. A file still open is abandoned first.
  std::string open(const std::string& path);

  void write(std::string_view bytes);
  void write(const void* data, std::size_t size);

  // Writes out what is buffered, fsyncs, checks the target again and renames
  // the temporary file over it. Empty on success, else the reason (the first
  // failed write, a full disk, a target that became a link); after a failure
  // the target is untouched.
  std::string commit();

  // Removes the temporary file; the target stays as it was.
  void abandon();

  bool isOpen() const { return descriptor_ >= 0; }
  // The target's name, as given to open().
  const std::string& path() const { return path_; }

 private:
  void flushBuffer();
  void fail(int error);

  int descriptor_ = -1;
  std::string path_;
  std::string temporary_;
  std::string failure_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffered_ = 0;
};

// Writes `contents` as the whole file at `path` through an AtomicFile. Empty on
// success, else the reason.
std::string writeFileAtomically(const std::string& path, std::string_view contents);

// Why a file could not be written at `path` now ("cannot write PATH: it is a
// symbolic link, not a file"), without writing anything; empty when the target
// is a regular file or absent. open() and commit() make the same check.
std::string refusalToReplace(const std::string& path);

// Whether two names reach one file: the same path once made absolute and its
// existing directories resolved (a symbolic link to a directory, "." and ".."
// seen through), or, where both exist, the same device and inode (a hard
// link). Two outputs with such names would overwrite each other.
bool namesOneFile(const std::string& first, const std::string& second);

}  // namespace quendra
