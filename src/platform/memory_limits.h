// How much memory a run may take here: what the system has available, the
// control group's limit and the process's address-space limit, each where it
// holds. A program that would allocate more than the least of them is killed
// by the kernel or fails half-way; it is refused beforehand instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct MemoryLimit {
  std::uint64_t bytes = 0;
  std::string what;  // "available memory (MemAvailable)", "the cgroup limit (memory.max)", ...
};

// The limits that hold for this process, read from /proc/meminfo, the
// control groups under /sys/fs/cgroup and getrlimit(RLIMIT_AS); empty where
// none can be read.
std::vector<MemoryLimit> memoryLimits();

// MemAvailable of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> availableMemory(std::string_view meminfo);

// The least memory limit of the process's control group and the groups above
// it, from the text of /proc/self/cgroup and the mount point `root` of the
// hierarchies (cgroup v2's memory.max under root itself or root/unified,
// v1's memory.limit_in_bytes under root/memory); none when no limit is set.
std::optional<MemoryLimit> cgroupMemoryLimit(std::string_view procSelfCgroup,
                                             const std::string& root);

// Why `bytes` will not fit (the need, the least limit, and every limit), or
// empty when it fits under each of `limits`.
std::string memoryShortfall(std::uint64_t bytes, const std::vector<MemoryLimit>& limits);

// Bytes as "1.23 GB" (powers of ten), for messages.
std::string byteFigure(std::uint64_t bytes);

}  // namespace quendra
