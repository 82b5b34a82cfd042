/*
 * Checks that replacing a file happens whole or not at all, both through the single call
 * writeFileAtomically and through an AtomicFile that is opened, written to and then committed or
 * abandoned. The fixture gives each test a fresh directory and removes it afterwards. The checks
 * look at the returned message, which is empty on success, at the bytes under the target's name,
 * and at the names in the directory, where a stray temporary file would show. The later tests
 * provoke failures with links, missing permissions, a file-size limit and a tiny file system.
 */
#include "io/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quendra {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char name[] = "/tmp/quendra-io-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    // A test may leave the directory read-only, and nothing can be unlinked from a directory
    // without write permission.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The names in the directory, to see that no temporary file is left.
  std::string entries() const {
    // The iteration order is unspecified, so a test that expects several names compares only the
    // length of this string.
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names += entry.path().filename().string() + ' ';
    }
    return names;
  }
  fs::path dir_;
};

// A file replaced keeps its permission bits whatever the umask; a new file
// gets those of an ordinary create.
TEST_F(AtomicFileTest, ReplacesARegularFileWholeKeepingItsMode) {
  struct Case {
    mode_t before;  // 0: no file there
    mode_t umask;
    mode_t after;
  };
  // With no file there, the mode is that of a plain create, 0666 without the umask's bits: 022
  // gives 0644 and 077 gives 0600. The row with 0640 under 077 shows that a replaced file's mode
  // is not masked.
  const Case cases[] = {
      {0600, 022, 0600}, {0640, 077, 0640},
      {0755, 022, 0755}, {04755, 022, 0755},  // never a set-user bit carried over
      {0, 022, 0644},    {0, 077, 0600},
  };
  for (const Case& c : cases) {
    char trace[64];
    std::snprintf(trace, sizeof trace, "mode %o under umask %03o", c.before, c.umask);
    SCOPED_TRACE(trace);
    // Without this the file of the previous case would stand in for the "no file" rows.
    fs::remove(path("out.csv"));
    if (c.before != 0) {
      { std::ofstream(path("out.csv")) << "old contents that are longer than the new"; }
      // chmod ignores the umask, so the file has exactly these bits, the set-user bit included.
      ASSERT_EQ(chmod(path("out.csv").c_str(), c.before), 0);
    }
    const mode_t mask = umask(c.umask);
    const std::string failure = writeFileAtomically(path("out.csv"), "new\n");
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(mask);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(read(path("out.csv")), "new\n");
    EXPECT_EQ(entries(), "out.csv ");
    struct stat status {};
    ASSERT_EQ(stat(path("out.csv").c_str(), &status), 0);
    // The mask drops the file type but keeps the set-user, set-group and sticky bits, so a 04000
    // carried over would fail here.
    EXPECT_EQ(status.st_mode & 07777, c.after);
  }

  ASSERT_EQ(writeFileAtomically(path("fresh"), ""), "");
  EXPECT_TRUE(fs::is_regular_file(path("fresh")));
  EXPECT_EQ(fs::file_size(path("fresh")), 0u);
}

TEST_F(AtomicFileTest, AStreamIsSeenOnlyWholeAndOnlyAfterCommit) {
  { std::ofstream(path("log.csv")) << "previous run"; }
  AtomicFile file;
  ASSERT_EQ(file.open(path("log.csv")), "");
  std::string expected;
  // Each line is 23 to 27 bytes long, 528890 bytes in all.
  for (int line = 0; line < 20000; ++line) {  // several times the buffer
    const std::string text = std::to_string(line) + ",0.123456789012345678\n";
    file.write(text);
    expected += text;
  }
  EXPECT_EQ(read(path("log.csv")), "previous run");
  ASSERT_EQ(file.commit(), "");
  EXPECT_EQ(read(path("log.csv")), expected);
  EXPECT_EQ(entries(), "log.csv ");
}

TEST_F(AtomicFileTest, AFileNotCommittedLeavesNothingAndTheTargetAsItWas) {
  { std::ofstream(path("kept")) << "kept"; }
  {
    // Leaving the scope without a commit makes the destructor do the discarding; the second file
    // below does it through abandon().
    AtomicFile file;
    ASSERT_EQ(file.open(path("kept")), "");
    file.write("half");
  }
  AtomicFile file;
  ASSERT_EQ(file.open(path("new")), "");
  file.write("x");
  file.abandon();
  EXPECT_EQ(entries(), "kept ");
  EXPECT_EQ(read(path("kept")), "kept");
}

// Whatever stands at the name that is not a regular file is refused by name,
// and neither it nor what a link points to is touched.
TEST_F(AtomicFileTest, RefusesLinksDirectoriesFifosAndDevices) {
  { std::ofstream(path("victim")) << "victim"; }
  fs::create_symlink(path("victim"), path("link"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  fs::create_directory(path("directory"));
  // Opening a fifo for writing blocks until a reader comes, so a writer that opened its target
  // directly would hang here.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
  const struct {
    std::string target;
    const char* why;
  } cases[] = {
      {path("link"), "it is a symbolic link, not a file"},
      {path("dangling"), "it is a symbolic link, not a file"},
      {path("directory"), "Is a directory"},
      {path("fifo"), "it is not a regular file"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writeFileAtomically(c.target, "planted"), "cannot write " + c.target + ": " + c.why);
  }
  EXPECT_EQ(read(path("victim")), "victim");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(path("nowhere")));
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_empty(path("directory")));
  EXPECT_EQ(entries().size(), std::string("victim link dangling directory fifo ").size());
}

TEST_F(AtomicFileTest, ALinkPlantedDuringTheWriteIsNotReplaced) {
  { std::ofstream(path("victim")) << "victim"; }
  AtomicFile file;
  ASSERT_EQ(file.open(path("out")), "");
  file.write("data");
  // The name was free when open() looked, so only a check made at commit can notice the link. A
  // bare rename would silently replace it.
  fs::create_symlink(path("victim"), path("out"));
  EXPECT_EQ(file.commit(), "cannot write " + path("out") + ": it is a symbolic link, not a file");
  EXPECT_TRUE(fs::is_symlink(path("out")));
  EXPECT_EQ(read(path("victim")), "victim");
  EXPECT_EQ(entries().size(), std::string("victim out ").size());
}

TEST_F(AtomicFileTest, AMissingOrReadOnlyDirectoryNamesTheFile) {
  const std::string missing = path("no-such-directory/out");
  EXPECT_EQ(writeFileAtomically(missing, "x"),
            "cannot write " + missing + ": No such file or directory");
  EXPECT_EQ(writeFileAtomically("", "x"), "cannot write a file without a name");
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  // A new name cannot be entered in a directory without write permission, even though the target
  // itself does not exist yet.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(writeFileAtomically(path("out"), "x"),
            "cannot write " + path("out") + ": Permission denied");
}

// A write that stops half-way (here the file-size limit, as a full disk would)
// is reported by the target's name and leaves the old file in place.
TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndNamesTheTarget) {
  { std::ofstream(path("out")) << "old"; }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, so raising it again needs no privilege.
  small.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write fail with an error instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string failure = writeFileAtomically(path("out"), std::string(100000, 'x'));
  // Limit and signal are process-wide and are restored before anything is checked.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(failure, "cannot write " + path("out") + ": File too large");
  EXPECT_EQ(read(path("out")), "old");
  EXPECT_EQ(entries(), "out ");
}

// A full disk: a tiny file system of its own, which only root can mount.
TEST_F(AtomicFileTest, AFullDiskIsReportedByTheTargetsName) {
  const fs::path disk = dir_ / "disk";
  fs::create_directory(disk);
  if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root; the file-size limit test covers the rest";
  }
  const std::string target = (disk / "out").string();
  const std::string before = writeFileAtomically(target, "old");
  // 1 MiB cannot fit into the 64 KiB file system, while the three bytes before it do.
  const std::string failure = writeFileAtomically(target, std::string(1 << 20, 'x'));
  const std::string kept = read(target);
  // Everything is read before the unmount hides it. The iterators are temporaries, gone by the
  // next statement, since an open directory would keep the file system busy.
  const auto left = std::distance(fs::directory_iterator(disk), fs::directory_iterator{});
  umount(disk.c_str());
  EXPECT_EQ(before, "");
  EXPECT_EQ(failure, "cannot write " + target + ": No space left on device");
  EXPECT_EQ(kept, "old");
  EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace quendra
