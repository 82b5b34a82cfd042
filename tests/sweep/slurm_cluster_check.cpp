// A sweep through a real Slurm: one node, started here in a network
// namespace of its own (so that its daemons listen on that namespace's
// loopback alone), with a MaxArraySize smaller than the sweep. The printed
// arrays are submitted as printed, one task is cancelled before it runs, and
// --collect names that run with the line that submits just it again; once it
// has run, the collected files are those of the same sweep run here, byte
// for byte. Skipped, with the reason, where the cluster cannot start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "sweep/sweep_results.h"
#include "sweep/sweep_test_support.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

constexpr const char* kClusterPrograms[] = {"munged", "slurmctld", "slurmd", "sbatch",
                                            "squeue", "scancel", "scontrol", "sinfo", "ip"};

// The daemons of the cluster, each ended (TERM, then KILL) with the test.
struct Daemons {
  std::vector<pid_t> pids;
  void start(const std::vector<std::string>& arguments, const fs::path& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) pids.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Daemons() {
    for (auto pid = pids.rbegin(); pid != pids.rend(); ++pid) {
      kill(*pid, SIGTERM);
      int status = 0;
      for (int polls = 0; polls < 1000 && waitpid(*pid, &status, WNOHANG) == 0; ++polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (waitpid(*pid, &status, WNOHANG) == 0) {
        kill(*pid, SIGKILL);
        waitpid(*pid, &status, 0);
      }
    }
  }
};

class SlurmCluster : public SweepTest {
 protected:
  // Runs a command line through the shell here; its status, its output in out_ and err_.
  int shell(const std::string& line) { return finish(start({"/bin/sh", "-c", line})); }

  // Until `done` holds or `seconds` have gone; whether it held.
  template <typename Condition>
  bool waitFor(Condition done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  bool queueEmpty() { return shell("squeue -h") == 0 && out_.empty(); }

  // "Submitted batch job 12" -> "12"
  std::string jobOf(const std::string& submitted) {
    const size_t at = submitted.rfind(' ');
    std::string job = submitted.substr(at + 1);
    while (!job.empty() && job.back() == '\n') job.pop_back();
    return job;
  }
};

TEST_F(SlurmCluster, ASweepPastMaxArraySizeRunsAsArraysAndCollectsAsALocalSweep) {
  if (geteuid() != 0) GTEST_SKIP() << "slurmd runs jobs for every user only as root";
  for (const char* program : kClusterPrograms) {
    if (!onPath(program) && !fs::exists(fs::path("/usr/sbin") / program)) {
      GTEST_SKIP() << program << " is not installed (apt-get install slurm-wlm munge iproute2)";
    }
  }
  setenv("PATH", (std::string(std::getenv("PATH")) + ":/usr/sbin").c_str(), 1);
  // This test program alone lives in the namespace: the daemons see no
  // network but its loopback. Slurm's address look-ups want an address other
  // than 127.0.0.1 configured, so 127.0.0.2 is added beside it.
  if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace: " << std::strerror(errno);
  if (shell("ip link set lo up && ip addr add 127.0.0.2/8 dev lo") != 0) {
    GTEST_SKIP() << "cannot bring up the namespace's loopback: " << err_;
  }

  // Munge's socket path must be short: a directory of its own under /tmp.
  char base[] = "/tmp/quendra-slurm-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const fs::path cluster = base;
  struct Cleanup {
    fs::path path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{cluster};
  {
    std::random_device random;
    std::ofstream key(cluster / "munge.key", std::ios::binary);
    for (int k = 0; k < 1024; ++k) key.put(static_cast<char>(random()));
  }
  fs::permissions(cluster / "munge.key", fs::perms::owner_read | fs::perms::owner_write);
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  const std::string c = cluster.string();
  std::ofstream(cluster / "slurm.conf")
      << "ClusterName=quendra\nSlurmctldHost=" << host << "(127.0.0.1)\n"
      << "SlurmctldPort=6817\nSlurmdPort=6818\nAuthType=auth/munge\nCredType=cred/munge\n"
      << "AuthInfo=socket=" << c << "/munge.socket\nSlurmUser=root\nSlurmdUser=root\n"
      << "StateSaveLocation=" << c << "/state\nSlurmdSpoolDir=" << c << "/spool\n"
      << "SlurmctldPidFile=" << c << "/slurmctld.pid\nSlurmdPidFile=" << c << "/slurmd.pid\n"
      << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nMpiDefault=none\n"
      << "SelectType=select/cons_tres\nSelectTypeParameters=CR_Core\nReturnToService=2\n"
      << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
      << "SchedulerParameters=sched_min_interval=0,batch_sched_delay=0\n"
      << "MaxArraySize=11\n"
      << "NodeName=" << host << " NodeAddr=127.0.0.1 CPUs=4 RealMemory=2000 State=UNKNOWN\n"
      << "PartitionName=quendra Nodes=" << host << " Default=YES MaxTime=INFINITE State=UP\n";
  fs::create_directory(cluster / "state");
  fs::create_directory(cluster / "spool");
  setenv("SLURM_CONF", (cluster / "slurm.conf").c_str(), 1);

  Daemons daemons;
  daemons.start({"munged", "-F", "-f", "--key-file=" + c + "/munge.key",
                 "--socket=" + c + "/munge.socket", "--pid-file=" + c + "/munged.pid",
                 "--log-file=" + c + "/munged.log", "--seed-file=" + c + "/munged.seed"},
                cluster / "munged.out");
  if (!waitFor([&] { return fs::exists(cluster / "munge.socket"); }, 30)) {
    GTEST_SKIP() << "munged did not start: " << fileText(cluster / "munged.out");
  }
  daemons.start({"slurmctld", "-D", "-i", "-f", c + "/slurm.conf"}, cluster / "slurmctld.out");
  daemons.start({"slurmd", "-D", "-f", c + "/slurm.conf", "-N", host}, cluster / "slurmd.out");
  if (!waitFor([&] { return shell("sinfo -h -o %t") == 0 && out_ == "idle\n"; }, 60)) {
    GTEST_SKIP() << "the one-node cluster did not come up: " << out_ << err_
                 << fileText(cluster / "slurmctld.out") << fileText(cluster / "slurmd.out");
  }

  // 12 runs against a limit of 10 tasks an array: two arrays.
  const std::vector<std::string> runs = {"--packing-fractions", "0.05,0.25", "--seeds", "6",
                                         "--molecules", "30", "--updates", "6"};
  auto with = [&runs](std::vector<std::string> more) {
    more.insert(more.begin(), runs.begin(), runs.end());
    return more;
  };
  tools_.gnuplot = "quendra-test-no-gnuplot";
  ASSERT_EQ(sweep(with({"--out", "here"})), 0) << err_;
  ASSERT_EQ(sweep(with({"--print-jobs", "--out", "cluster", "--slurm", "sweep.sbatch",
                        "--max-array-size", "11", "--time", "5:00", "--mem", "100M"})),
            0)
      << err_;
  const std::vector<std::string> submit = {
      "sbatch --array=1-10 " + fs::absolute("sweep.sbatch").string() + " 0",
      "sbatch --array=1-2 " + fs::absolute("sweep.sbatch").string() + " 10"};
  for (const std::string& line : submit) {
    EXPECT_NE(err_.find("  " + line + "\n"), std::string::npos) << err_;
  }

  // The first array as printed; the second held, its task 2 (run 12)
  // cancelled while it waits, and the rest let go.
  ASSERT_EQ(shell(submit[0]), 0) << err_;
  ASSERT_EQ(shell("sbatch --hold " + submit[1].substr(7)), 0) << err_;
  const std::string held = jobOf(out_);
  ASSERT_EQ(shell("scancel " + held + "_2"), 0) << err_;
  ASSERT_EQ(shell("scontrol release " + held), 0) << err_;
  ASSERT_TRUE(waitFor([&] { return queueEmpty(); }, 240)) << "the arrays did not end: " << out_;

  size_t outputs = 0;
  for (const auto& entry : fs::directory_iterator("cluster")) {
    outputs += entry.path().filename().string().rfind("slurm-", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(outputs, 11u) << "each task's output in the sweep's directory";
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_NE(entry.path().filename().string().rfind("slurm-", 0), 0u) << entry.path();
  }

  EXPECT_EQ(sweep({"--collect", "cluster"}), 1);
  EXPECT_NE(err_.find("run-012 (packing fraction 0.25, seed 6): "), std::string::npos) << err_;
  EXPECT_NE(err_.find("1 of the 12 runs of cluster did not finish"), std::string::npos) << err_;
  const std::string rerun = "sbatch --array=2 " + fs::absolute("sweep.sbatch").string() + " 10";
  ASSERT_NE(err_.find("  " + rerun + "\n"), std::string::npos) << err_;
  ASSERT_EQ(shell(rerun), 0) << err_;
  ASSERT_TRUE(waitFor([&] { return queueEmpty(); }, 120)) << "the rerun did not end: " << out_;

  ASSERT_EQ(sweep({"--collect", "cluster"}), 0) << err_;
  EXPECT_EQ(fileText(fs::path("cluster") / kSweepCsvName), fileText(fs::path("here") / kSweepCsvName));
  EXPECT_EQ(fileText(fs::path("cluster") / kSweepMeansName),
            fileText(fs::path("here") / kSweepMeansName));
}

}  // namespace
}  // namespace quendra
