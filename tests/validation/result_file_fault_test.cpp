// The result file when it cannot be written: the run ends with exit status 1
// and one line saying why, and nothing half-written is left under the
// file's name; an earlier complete file there stays as it was.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "validation/validation_fixture.h"

namespace quendra::validation {
namespace {

using testing::fileText;
namespace fs = std::filesystem;

RunOutcome smallRunWritingTo(const std::string& directory) {
  Gas gas;
  gas.molecules = 10;
  gas.cycleLimit = 1;
  auto state = std::make_unique<RunState>();
  state->display.drawing = false;
  return runSimulation(*state, gas.words(), HostServices{}, directory);
}

// Only "QUENDRA.TMP" itself and the entries the test put there may remain.
void expectNothingLeftBehind(const fs::path& directory, std::size_t entriesBefore) {
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(directory)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, entriesBefore);
}

// A tmpfs mounted for the length of one test.
struct TmpfsMount {
  fs::path at;
  bool mounted = false;
  std::string failure;
  TmpfsMount(const fs::path& where, unsigned long flags, const char* options) : at(where) {
    mounted = mount("quendra-test", at.c_str(), "tmpfs", flags, options) == 0;
    if (!mounted) failure = std::strerror(errno);
  }
  ~TmpfsMount() {
    if (mounted) umount2(at.c_str(), MNT_DETACH);
  }
};

void expectFailureLine(const RunOutcome& outcome, const std::string& reason) {
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_NE(outcome.errorLine.find("QUENDRA.TMP"), std::string::npos) << outcome.errorLine;
  EXPECT_NE(outcome.errorLine.find(reason), std::string::npos) << outcome.errorLine;
  EXPECT_EQ(outcome.errorLine.find('\n'), std::string::npos);
}

TEST(ResultFileFault, AMissingDirectoryEndsWithStatusOne) {
  testing::ScratchDirectory dir;
  const RunOutcome outcome = smallRunWritingTo(dir.file("no-such-directory"));
  expectFailureLine(outcome, std::strerror(ENOENT));
  expectNothingLeftBehind(dir.path, 0);
}

// A directory the run may not write into: by its permissions for an ordinary
// user; as root, who passes permissions, a read-only file system mounted here.
TEST(ResultFileFault, AnUnwritableDirectoryEndsWithStatusOne) {
  testing::ScratchDirectory dir;
  const fs::path target = dir.path / "locked";
  fs::create_directory(target);
  std::string reason;
  std::unique_ptr<TmpfsMount> readOnly;
  if (geteuid() == 0) {
    readOnly = std::make_unique<TmpfsMount>(target, MS_RDONLY, "size=64k");
    if (!readOnly->mounted) {
      GTEST_SKIP() << "running as root and no read-only tmpfs could be mounted: "
                   << readOnly->failure;
    }
    reason = std::strerror(EROFS);
  } else {
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    reason = std::strerror(EACCES);
  }
  const RunOutcome outcome = smallRunWritingTo(target.string());
  expectFailureLine(outcome, reason);
  expectNothingLeftBehind(target, 0);
  readOnly.reset();
  fs::permissions(target, fs::perms::owner_all);
}

TEST(ResultFileFault, ADirectoryNamedLikeTheFileIsLeftAlone) {
  testing::ScratchDirectory dir;
  fs::create_directory(dir.path / "QUENDRA.TMP");
  std::ofstream(dir.path / "QUENDRA.TMP" / "inside") << "kept";
  const RunOutcome outcome = smallRunWritingTo(dir.path.string());
  expectFailureLine(outcome, std::strerror(EISDIR));
  EXPECT_TRUE(fs::is_directory(dir.path / "QUENDRA.TMP"));
  EXPECT_EQ(fileText(dir.path / "QUENDRA.TMP" / "inside"), "kept");
  expectNothingLeftBehind(dir.path, 1);
}

// A file system with no room left: a tiny tmpfs, filled up by the test.
TEST(ResultFileFault, AFullDiskKeepsTheEarlierResult) {
  if (geteuid() != 0) GTEST_SKIP() << "making a full file system needs root to mount a tmpfs";
  testing::ScratchDirectory dir;
  const fs::path disk = dir.path / "disk";
  fs::create_directory(disk);
  const TmpfsMount small(disk, 0, "size=16k");
  if (!small.mounted) GTEST_SKIP() << "no tmpfs could be mounted: " << small.failure;
  const std::string earlier(306, 'E');
  std::ofstream(disk / "QUENDRA.TMP", std::ios::binary) << earlier;
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), long(block.size())) && filler.flush()) {
    }
  }
  const RunOutcome outcome = smallRunWritingTo(disk.string());
  expectFailureLine(outcome, std::strerror(ENOSPC));
  EXPECT_EQ(fileText(disk / "QUENDRA.TMP"), earlier);
  expectNothingLeftBehind(disk, 2);
}

}  // namespace
}  // namespace quendra::validation
