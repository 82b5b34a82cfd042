// Collisions per second of the fast engine over gas sizes and densities, the
// memory it holds per molecule, and the cost of a collision relative to the
// smallest gas of the same density in the same run. Where the kernel lets a
// program count its cache misses (perf_event_open), the table also gives the
// last-level cache misses per collision; elsewhere "n/a", and a note below
// the table says why.
//
//   fastengine_bench                 the full table (a few minutes)
//   fastengine_bench --quick         smaller gases and shorter runs
//   fastengine_bench --csv           the table as CSV
//   fastengine_bench --repeat R      the fastest of R runs for each entry,
//                                    for a machine shared with other work
//   fastengine_bench --case N PACK   one gas only, for profiling
//   fastengine_bench --skin S        neighbour lists with skin S (0: the
//                                    cell scan) instead of the tuned choice
//   fastengine_bench --lines L       cache lines per neighbour list, as many
//                                    neighbours as they hold
//   fastengine_bench --capacity C    neighbours a list holds
//   fastengine_bench --cell-width W  cells at least W diameters wide (at
//                                    least 1) instead of the tuned width
//   fastengine_bench --renumber-every C  renumber the molecules in cell order
//                                    every C collisions per molecule
//   fastengine_bench --look-ahead 0|1  whether to ask ahead for the coming
//                                    events' neighbourhoods
//   fastengine_bench --collisions C  time C collisions per entry instead of
//                                    ten per molecule (at least a million)
//   fastengine_bench --warm-up W     W collisions per molecule before the
//                                    clock runs instead of five (two with
//                                    --quick)
//   fastengine_bench --conservation  10^7 collisions, checking energy,
//                                    momentum and overlaps along the way
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "fastengine/start_configuration.h"
#include "model/random_generator.h"

#if defined(__linux__)
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

using namespace quendra::fast;

// Overrides of the tuning, for finding where a choice starts to pay.
double skinOverride = -1;
int linesOverride = 0;
double cellWidthOverride = 0;  // 0: the tuned width
int capacityOverride = 0;
double renumberOverride = 0;   // collisions per molecule between renumberings; 0: tuned
int lookAheadOverride = -1;
std::uint64_t timedCollisions = 0;  // 0: ten per molecule, at least a million
double warmUpOverride = -1;         // collisions per molecule before timing; -1: the default
using Clock = std::chrono::steady_clock;

// Counts the cache lines this process misses in the last-level cache, where
// the machine allows it.
class MissCounter {
 public:
  MissCounter() {
#if defined(__linux__)
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_CACHE_MISSES;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd_ < 0) error_ = errno;
#endif
  }
  ~MissCounter() {
#if defined(__linux__)
    if (fd_ >= 0) close(fd_);
#endif
  }
  MissCounter(const MissCounter&) = delete;
  MissCounter& operator=(const MissCounter&) = delete;
  bool works() const {
    return fd_ >= 0;
  }
  // Why the misses cannot be counted, when they cannot.
  std::string refusal() const {
#if defined(__linux__)
    return "no cache-miss counter (perf_event_open: " + std::string(std::strerror(error_)) + ")";
#else
    return "this system has no perf_event_open";
#endif
  }
  void start() {
#if defined(__linux__)
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
#endif
  }
  // Misses since start, or -1 when they cannot be counted.
  double stop() {
#if defined(__linux__)
    if (fd_ < 0) return -1;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long count = 0;
    if (read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return -1;
    return static_cast<double>(count);
#else
    return -1;
#endif
  }

 private:
  int fd_ = -1;
  int error_ = 0;
};

double edgeFor(std::int64_t n, double packingFraction) {
  return std::cbrt(static_cast<double>(n) * 0.5235987755982988 / packingFraction);
}

std::string buildGas(std::int32_t n, double packingFraction, bool periodic, GasState& gas,
                     EngineTuning& tuning) {
  tuning = tuningFor(n, packingFraction);
  if (skinOverride >= 0) {
    // The cells the tuning would take without lists, widened for the skin.
    tuning.minimumCellWidth = scanCellWidth(packingFraction);
    tuning.skin = skinOverride;
    if (skinOverride > 0)
      tuning.minimumCellWidth = std::max(tuning.minimumCellWidth, 1 + skinOverride);
  }
  if (linesOverride > 0) {
    tuning.listLines = linesOverride;
    tuning.listCapacity = 0;
  }
  if (capacityOverride > 0) tuning.listCapacity = capacityOverride;
  if (cellWidthOverride > 0) tuning.minimumCellWidth = std::max(1.0, cellWidthOverride);
  if (renumberOverride > 0) tuning.maintenanceInterval = renumberOverride;
  if (lookAheadOverride >= 0) tuning.lookAhead = lookAheadOverride > 0;
  GasLayout layout;
  layout.molecules = n;
  layout.edge = edgeFor(n, packingFraction);
  layout.periodic = periodic;
  layout.minimumCellWidth = tuning.minimumCellWidth;
  std::string message = prepareGas(layout, gas);
  if (!message.empty()) return message;
  quendra::RandomGenerator random;
  quendra::seedRandom(random, 1);
  message = placeOnLattice(gas);
  if (!message.empty()) return message;
  drawVelocities(gas, random);
  startEvents(gas);
  return {};
}

struct Measurement {
  std::int32_t molecules = 0;
  double packingFraction = 0;
  double collisionsPerSecond = 0;
  double nanosecondsPerCollision = 0;
  // Processor time, which leaves out the time the process waited for a core
  // on a loaded machine (but not the time it waited for memory).
  double cpuNanosecondsPerCollision = 0;
  double eventsPerCollision = 0;
  double staleFraction = 0;  // stale predictions per collision
  double bytesPerMolecule = 0;
  double skin = 0;                 // of the lists at the end; 0 for the cell scan
  double skinExits = 0;            // per collision
  double listResets = 0;           // in the whole run
  double missesPerCollision = -1;  // -1 where they cannot be counted
  double energyDrift = 0;
  double momentum = 0;
  double relativeCost = 0;
};

Measurement measure(std::int32_t n, double packingFraction, double warmUp, double timed) {
  Measurement m;
  m.molecules = n;
  m.packingFraction = packingFraction;
  GasState gas;
  EngineTuning tuning;
  const std::string message = buildGas(n, packingFraction, true, gas, tuning);
  if (!message.empty()) {
    std::fprintf(stderr, "%d at %.2f: %s\n", n, packingFraction, message.c_str());
    return m;
  }
  GasDriver driver;
  startDriver(driver, gas, tuning);
  m.bytesPerMolecule = bytesPerMolecule(gas);
  // Melt the lattice and let the renumbering settle before the clock runs.
  driveTo(driver, static_cast<std::uint64_t>(warmUp * n), kNever);
  const double energy = kineticEnergy(gas);
  const GasTally before = gas.tally;
  MissCounter misses;
  misses.start();
  const auto start = Clock::now();
  const std::clock_t cpuStart = std::clock();
  const auto collisions = static_cast<std::uint64_t>(timed * n);
  const std::uint64_t run =
      timedCollisions > 0 ? timedCollisions : std::max<std::uint64_t>(collisions, 1'000'000);
  driveTo(driver, before.collisions + run, kNever);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  const double missed = misses.stop();
  const double done = static_cast<double>(gas.tally.collisions - before.collisions);
  m.collisionsPerSecond = done / seconds;
  m.nanosecondsPerCollision = seconds / done * 1e9;
  m.cpuNanosecondsPerCollision = cpuSeconds / done * 1e9;
  m.eventsPerCollision = static_cast<double>(gas.tally.events - before.events) / done;
  m.staleFraction = static_cast<double>(gas.tally.staleEvents - before.staleEvents) / done;
  m.energyDrift = (kineticEnergy(gas) - energy) / energy;
  m.skin = gas.lists.skin;
  m.skinExits = static_cast<double>(gas.tally.skinExits - before.skinExits) / done;
  m.listResets = static_cast<double>(gas.tally.listResets);
  if (missed >= 0) m.missesPerCollision = missed / done;
  const auto p = totalMomentum(gas);
  m.momentum = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return m;
}

int conservationRun() {
  // 10^7 collisions of a dense gas, with the renumbering and the clock
  // restarts of a production run; checked every 10^6 collisions.
  const std::int32_t n = 32000;
  const double packingFraction = 0.45;
  for (const bool periodic : {true, false}) {
    GasState gas;
    EngineTuning tuning;
    const std::string message = buildGas(n, packingFraction, periodic, gas, tuning);
    if (!message.empty()) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
    GasDriver driver;
    startDriver(driver, gas, tuning);
    const double energy = kineticEnergy(gas);
    double worstDrift = 0;
    double worstMomentum = 0;
    double closest = kNever;
    bool inside = true;
    const auto start = Clock::now();
    for (std::uint64_t step = 1; step <= 10; ++step) {
      driveTo(driver, step * 1'000'000u, kNever);
      worstDrift = std::max(worstDrift, std::fabs(kineticEnergy(gas) - energy) / energy);
      const auto p = totalMomentum(gas);
      worstMomentum = std::max(worstMomentum, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
      closest = std::min(closest, closestApproach(gas));
      inside = inside && allInsideCube(gas);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "%s cube, N %d, packing %.2f: %llu collisions in %.1f s; largest |dE/E| %.2e; "
        "largest |P| %.2e (m sqrt(kT/m))%s; closest approach 1 %+.1e diameters; all inside: %s\n",
        periodic ? "periodic" : "reflecting", n, packingFraction,
        static_cast<unsigned long long>(gas.tally.collisions), seconds, worstDrift, worstMomentum,
        periodic ? "" : ", not conserved by walls", closest - 1, inside ? "yes" : "no");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  bool csv = false;
  int repeat = 1;
  std::int32_t onlySize = 0;
  double onlyPacking = 0;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++k]));
    } else if (std::strcmp(argv[k], "--case") == 0 && k + 2 < argc) {
      onlySize = std::atoi(argv[++k]);
      onlyPacking = std::atof(argv[++k]);
    } else if (std::strcmp(argv[k], "--skin") == 0 && k + 1 < argc) {
      skinOverride = std::atof(argv[++k]);
    } else if (std::strcmp(argv[k], "--collisions") == 0 && k + 1 < argc) {
      timedCollisions = std::strtoull(argv[++k], nullptr, 10);
    } else if (std::strcmp(argv[k], "--warm-up") == 0 && k + 1 < argc) {
      warmUpOverride = std::max(0.0, std::atof(argv[++k]));
    } else if (std::strcmp(argv[k], "--look-ahead") == 0 && k + 1 < argc) {
      lookAheadOverride = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--renumber-every") == 0 && k + 1 < argc) {
      renumberOverride = std::atof(argv[++k]);
    } else if (std::strcmp(argv[k], "--cell-width") == 0 && k + 1 < argc) {
      cellWidthOverride = std::atof(argv[++k]);
    } else if (std::strcmp(argv[k], "--lines") == 0 && k + 1 < argc) {
      linesOverride = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--capacity") == 0 && k + 1 < argc) {
      capacityOverride = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[k], "--csv") == 0) {
      csv = true;
    } else if (std::strcmp(argv[k], "--conservation") == 0) {
      return conservationRun();
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--csv] [--repeat R] [--case N PACK] [--skin S] [--lines L]\n"
                   "          [--cell-width W] [--look-ahead 0|1] [--collisions C] [--warm-up W]\n"
                   "          [--renumber-every C] [--conservation]\n",
                   argv[0]);
      return 2;
    }
  }
  std::vector<std::int32_t> sizes =
      quick ? std::vector<std::int32_t>{500, 4000, 32000}
            : std::vector<std::int32_t>{500, 4000, 32000, 256000, 1000000};
  std::vector<double> densities{0.1, 0.3, 0.45};
  if (onlySize > 0) {
    sizes = {onlySize};
    densities = {onlyPacking};
  }
  const double warmUp = warmUpOverride >= 0 ? warmUpOverride : quick ? 2 : 5;
  const double timed = quick ? 5 : 10;

  if (csv) {
    std::printf(
        "molecules,packing_fraction,collisions_per_second,ns_per_collision,relative_cost,"
        "events_per_collision,stale_per_collision,skin,skin_exits_per_collision,list_resets,"
        "llc_misses_per_collision,bytes_per_molecule,energy_drift,momentum,cpu_ns_per_collision\n");
  } else {
    std::printf("%9s %6s %12s %9s %9s %8s %8s %5s %8s %6s %9s %8s %10s %9s\n", "molecules", "pack",
                "coll/s", "ns/coll", "vs N=500", "ev/coll", "stale", "skin", "exits", "resets",
                "LLC/coll", "B/mol", "dE/E", "|P|");
  }
  for (double packing : densities) {
    double smallest = 0;
    for (std::int32_t n : sizes) {
      Measurement m = measure(n, packing, warmUp, timed);
      for (int r = 1; r < repeat; ++r) {
        const Measurement again = measure(n, packing, warmUp, timed);
        if (again.nanosecondsPerCollision < m.nanosecondsPerCollision) m = again;
      }
      if (smallest == 0) smallest = m.nanosecondsPerCollision;
      m.relativeCost = m.nanosecondsPerCollision / smallest;
      char misses[32] = "n/a";
      if (m.missesPerCollision >= 0)
        std::snprintf(misses, sizeof misses, "%.1f", m.missesPerCollision);
      if (csv) {
        std::printf(
            "%d,%.2f,%.6g,%.6g,%.4f,%.4f,%.4f,%.3f,%.4f,%.0f,%s,%.1f,%.3e,%.3e,%.6g\n", m.molecules,
            m.packingFraction, m.collisionsPerSecond, m.nanosecondsPerCollision, m.relativeCost,
            m.eventsPerCollision, m.staleFraction, m.skin, m.skinExits, m.listResets,
            m.missesPerCollision >= 0 ? misses : "", m.bytesPerMolecule, m.energyDrift, m.momentum,
            m.cpuNanosecondsPerCollision);
      } else {
        std::printf(
            "%9d %6.2f %12.0f %9.0f %9.2f %8.3f %8.3f %5.2f %8.3f %6.0f %9s %8.1f %10.2e %9.1e\n",
            m.molecules, m.packingFraction, m.collisionsPerSecond, m.nanosecondsPerCollision,
            m.relativeCost, m.eventsPerCollision, m.staleFraction, m.skin, m.skinExits,
            m.listResets, misses, m.bytesPerMolecule, m.energyDrift, m.momentum);
      }
      std::fflush(stdout);
    }
  }
  const MissCounter probe;
  if (!csv && !probe.works()) {
    std::printf(
        "LLC/coll n/a: %s. A cache simulator's count of the lines a collision misses can stand "
        "in, named as such.\n",
        probe.refusal().c_str());
  }
  return 0;
}
