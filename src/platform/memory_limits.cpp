/*
 * Collects the memory ceilings that apply to this process and words the refusal when a planned
 * need exceeds the least of them. memoryLimits reads the system's texts and leaves their parsing
 * to availableMemory and cgroupMemoryLimit, which take the text as an argument. A source that
 * cannot be read or parsed adds no entry, so an empty list means that no limit was found, not that
 * there is no memory. memoryShortfall takes such a list and compares in bytes; byteFigure rounds
 * for the message alone.
 */
#include "platform/memory_limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace quendra {

namespace {

// Kernels report "no limit" on cgroup v1 as the largest page-aligned number.
constexpr std::uint64_t kNoLimitAbove = std::uint64_t{1} << 62;

// Reads to the end of the stream instead of asking for the size first, since files under /proc
// report a size of zero.
std::optional<std::string> fileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // UINT64_MAX has 20 digits, so longer text is refused unread.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. After
    // 1844674407370955161 a further 5 just fits, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The least limit in `file` of the group at `group` and each group above it,
// down to the hierarchy's root at `mount`.
std::optional<std::uint64_t> leastLimitUpwards(const std::string& mount, std::string group,
                                               const std::string& file) {
  std::optional<std::uint64_t> least;
  for (;;) {
    // A level without the file is passed over and the climb goes on; the root group of cgroup v2,
    // for one, has no memory.max.
    if (const auto text = fileText(mount + group + "/" + file)) {
      const auto value = wholeNumber(*text);  // "max" reads as none
      if (value && *value < kNoLimitAbove && (!least || *value < *least)) least = value;
    }
    // Tested after the read, so the root itself is looked at too: "/a/b" is followed by "/a", then
    // by the empty group.
    if (group.empty() || group == "/") break;
    const std::size_t slash = group.find_last_of('/');
    group = slash == std::string::npos ? std::string() : group.substr(0, slash);
  }
  return least;
}

}  // namespace

std::optional<std::uint64_t> availableMemory(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  std::size_t at = 0;
  while (at < meminfo.size()) {
    // A last line without a newline ends at the end of the text.
    const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    std::uint64_t scale = 1;
    // The kernel's kB here is 1024 bytes: "2048 kB" gives 2097152.
    if (line.size() > 3 && line.substr(line.size() - 3) == " kB") {
      scale = 1024;
      line.remove_suffix(3);
    }
    const auto value = wholeNumber(line);
    if (!value || *value > UINT64_MAX / scale) return std::nullopt;
    return *value * scale;
  }
  return std::nullopt;
}

std::optional<MemoryLimit> cgroupMemoryLimit(std::string_view procSelfCgroup,
                                             const std::string& root) {
  std::optional<MemoryLimit> least;
  const auto consider = [&least](std::optional<std::uint64_t> bytes, const char* what) {
    if (bytes && (!least || *bytes < least->bytes)) least = MemoryLimit{*bytes, what};
  };
  std::istringstream lines{std::string(procSelfCgroup)};
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-ID:controllers:path
    const std::size_t first = line.find(':');
    // Only the first two colons separate fields; the path may contain more. "0::/user.slice" gives
    // no controllers and the group "/user.slice".
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string group = line.substr(second + 1);
    if (group == "/") group.clear();
    if (line.substr(0, first) == "0" && controllers.empty()) {
      // v2: mounted at the root alone, or beside v1 as "unified".
      consider(leastLimitUpwards(root, group, "memory.max"), "the cgroup limit (memory.max)");
      consider(leastLimitUpwards(root + "/unified", group, "memory.max"),
               "the cgroup limit (memory.max)");
    }
    // One v1 line may name several controllers, as in "cpu,memory", so whole names are compared.
    std::istringstream names(controllers);
    for (std::string name; std::getline(names, name, ',');) {
      if (name != "memory") continue;
      consider(leastLimitUpwards(root + "/memory", group, "memory.limit_in_bytes"),
               "the cgroup limit (memory.limit_in_bytes)");
    }
  }
  return least;
}

std::vector<MemoryLimit> memoryLimits() {
  std::vector<MemoryLimit> limits;
  if (const auto meminfo = fileText("/proc/meminfo")) {
    if (const auto bytes = availableMemory(*meminfo)) {
      limits.push_back({*bytes, "available memory (MemAvailable)"});
    }
  }
  if (const auto groups = fileText("/proc/self/cgroup")) {
    if (auto limit = cgroupMemoryLimit(*groups, "/sys/fs/cgroup")) {
      limits.push_back(std::move(*limit));
    }
  }
  rlimit space{};
  // The soft limit is the one the kernel enforces; RLIM_INFINITY means none and must not be listed
  // as a number.
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    limits.push_back(
        {static_cast<std::uint64_t>(space.rlim_cur), "the address-space limit (ulimit -v)"});
  }
  return limits;
}

// 2147483648 gives "2.15 GB" and 512000000 gives "512 MB".
std::string byteFigure(std::uint64_t bytes) {
  char text[32];
  const double b = static_cast<double>(bytes);
  if (b >= 1e9) {
    std::snprintf(text, sizeof text, "%.2f GB", b / 1e9);
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", b / 1e6);
  }
  return text;
}

std::string memoryShortfall(std::uint64_t bytes, const std::vector<MemoryLimit>& limits) {
  const MemoryLimit* least = nullptr;
  for (const MemoryLimit& limit : limits) {
    if (least == nullptr || limit.bytes < least->bytes) least = &limit;
  }
  // A need equal to the least limit still fits, and without limits everything does.
  if (least == nullptr || bytes <= least->bytes) return {};
  std::string text =
      "they need about " + byteFigure(bytes) + ", more than " + least->what + " allows";
  // The first entry opens the parenthesis and later ones follow a semicolon; the list is not empty
  // here, so the closing one matches.
  const char* separator = " (";
  for (const MemoryLimit& limit : limits) {
    text += separator + limit.what + ": " + byteFigure(limit.bytes);
    separator = "; ";
  }
  return text + ")";
}

}  // namespace quendra
