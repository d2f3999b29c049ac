#include "base/MemoryCap.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ZARNOOK_NO_ADDRESS_LIMIT
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARNOOK_NO_ADDRESS_LIMIT
#endif
#endif

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

// The first number in the file at `path`, or kNone where there is none
// (as for a control group's "max").
uint64_t numberIn(const std::string& path) {
  std::ifstream in(path);
  uint64_t value = 0;
  return in >> value ? value : kNone;
}

// The value of `key` in a file of "key value" lines; 0 where it is not.
uint64_t keyedValue(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string name;
  uint64_t value = 0;
  while (in >> name >> value) {
    if (name == key) return value;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// What /proc/meminfo says is available, swap included; kNone without it.
uint64_t machineRoom() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  uint64_t available = kNone, swapFree = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    uint64_t kilobytes = 0;
    if (!(fields >> name >> kilobytes)) continue;
    if (name == "MemAvailable:") available = kilobytes * 1024;
    if (name == "SwapFree:") swapFree = kilobytes * 1024;
  }
  return available == kNone ? kNone : available + swapFree;
}

// The files of a control-group hierarchy that tell its limit and use.
struct GroupFiles {
  const char* mount;
  const char* limit;
  const char* usage;
  const char* cacheKey;  // in memory.stat
};
constexpr GroupFiles kUnified = {"/sys/fs/cgroup", "memory.max",
                                 "memory.current", "file"};
constexpr GroupFiles kMemoryV1 = {"/sys/fs/cgroup/memory",
                                  "memory.limit_in_bytes",
                                  "memory.usage_in_bytes", "total_cache"};

// The room left in the group at `dir`: its limit less what it uses, page
// cache (which the system reclaims) not counted; kNone without a limit.
uint64_t groupRoom(const std::string& dir, const GroupFiles& files) {
  const uint64_t limit = numberIn(dir + "/" + files.limit);
  if (limit == kNone) return kNone;
  const uint64_t usage = numberIn(dir + "/" + files.usage);
  if (usage == kNone) return limit;
  const uint64_t cache = keyedValue(dir + "/memory.stat", files.cacheKey);
  const uint64_t used = usage - std::min(usage, cache);
  return limit - std::min(limit, used);
}

// The least room in the group at `path` of the hierarchy and in those
// above it; a path not seen from this process's mount namespace counts
// from the mount's root.
uint64_t hierarchyRoom(std::string path, const GroupFiles& files) {
  uint64_t room = kNone;
  for (;;) {
    room = std::min(room, groupRoom(files.mount + path, files));
    if (path.empty() || path == "/") return room;
    path.erase(path.rfind('/'));
  }
}

// The room in this process's control groups, from /proc/self/cgroup: a
// line "0::path" for the unified hierarchy, "N:...memory...:path" for the
// older memory controller.
uint64_t groupsRoom() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  uint64_t room = kNone;
  while (std::getline(in, line)) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty())
      room = std::min(room, hierarchyRoom(path, kUnified));
    else if (("," + controllers + ",").find(",memory,") != std::string::npos)
      room = std::min(room, hierarchyRoom(path, kMemoryV1));
  }
  return room;
}

}  // namespace

bool readMemoryCap(const char* text, uint64_t& bytes, bool& unlimited) {
  if (std::strcmp(text, "unlimited") == 0) {
    unlimited = true;
    return true;
  }
  uint64_t value = 0;
  const char* at = text;
  for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
    if (value > (kNone - 9) / 10) return false;
    value = value * 10 + uint64_t(*at - '0');
  }
  if (at == text) return false;
  static const char kSuffixes[] = "KMGT";
  int shift = 0;
  if (*at != '\0') {
    const char* suffix =
        std::strchr(kSuffixes, std::toupper(static_cast<unsigned char>(*at)));
    if (suffix == nullptr || at[1] != '\0') return false;
    shift = 10 * int(suffix - kSuffixes + 1);
  }
  if (value > (kNone >> shift)) return false;
  bytes = value << shift;
  unlimited = false;
  return true;
}

uint64_t memoryRoom() {
  const uint64_t room = std::min(machineRoom(), groupsRoom());
  return room == kNone ? 0 : room;
}

uint64_t mappedNow() {
  unsigned long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
}

void capAddressSpace(uint64_t bytes) {
#ifdef ZARNOOK_NO_ADDRESS_LIMIT
  (void)bytes;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= bytes) return;
  limit.rlim_cur = rlim_t(bytes);
  setrlimit(RLIMIT_AS, &limit);
#endif
}
