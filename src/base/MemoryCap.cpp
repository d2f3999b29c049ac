#include "base/MemoryCap.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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

// The start of the file at `path` (all of the small files read here), or
// "" where it cannot be read. Read with plain calls: a run reads these
// files once, and streams would cost more than the rest of a small run's
// start.
std::string fileStart(const std::string& path) {
  char buffer[8192];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, size_t(got)) : "";
}

// The number at `at` in `text`, or kNone where there is none (as for a
// control group's "max").
uint64_t numberAt(const std::string& text, size_t at) {
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
    return kNone;
  return std::strtoull(text.c_str() + at, nullptr, 10);
}

uint64_t numberIn(const std::string& path) {
  return numberAt(fileStart(path), 0);
}

// The number after `key` (which names a whole field at a line's start) in
// a file of "key value" lines; kNone where it is not.
uint64_t keyedValue(const std::string& text, const std::string& key) {
  for (size_t line = 0; line < text.size();) {
    if (text.compare(line, key.size(), key) == 0) {
      size_t at = line + key.size();
      while (at < text.size() && text[at] == ' ') ++at;
      return numberAt(text, at);
    }
    const size_t end = text.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return kNone;
}

// What /proc/meminfo says is available, swap included; kNone without it.
uint64_t machineRoom() {
  const std::string text = fileStart("/proc/meminfo");
  const uint64_t available = keyedValue(text, "MemAvailable:");
  if (available == kNone) return kNone;
  const uint64_t swapFree = keyedValue(text, "SwapFree:");
  return (available + (swapFree == kNone ? 0 : swapFree)) * 1024;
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
// cache (which the system reclaims) not counted; kNone without a limit,
// or with one no lower than `room`, which its room cannot be below.
uint64_t groupRoom(const std::string& dir, const GroupFiles& files,
                   uint64_t room) {
  const uint64_t limit = numberIn(dir + "/" + files.limit);
  if (limit >= room) return kNone;
  const uint64_t usage = numberIn(dir + "/" + files.usage);
  if (usage == kNone) return limit;
  uint64_t cache = keyedValue(fileStart(dir + "/memory.stat"),
                              std::string(files.cacheKey) + " ");
  if (cache == kNone) cache = 0;
  const uint64_t used = usage - std::min(usage, cache);
  return limit - std::min(limit, used);
}

// The least room in the group at `path` of the hierarchy and in those
// above it; a path not seen from this process's mount namespace counts
// from the mount's root.
uint64_t hierarchyRoom(std::string path, const GroupFiles& files,
                       uint64_t room) {
  for (;;) {
    room = std::min(room, groupRoom(files.mount + path, files, room));
    if (path.empty() || path == "/") return room;
    path.erase(path.rfind('/'));
  }
}

// The least of `room` and the room in this process's control groups, from
// /proc/self/cgroup: a line "0::path" for the unified hierarchy,
// "N:...memory...:path" for the older memory controller.
uint64_t groupsRoom(uint64_t room) {
  const std::string text = fileStart("/proc/self/cgroup");
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty())
      room = hierarchyRoom(path, kUnified, room);
    else if (("," + controllers + ",").find(",memory,") != std::string::npos)
      room = hierarchyRoom(path, kMemoryV1, room);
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
  const uint64_t room = groupsRoom(machineRoom());
  return room == kNone ? 0 : room;
}

uint64_t mappedNow() {
  const uint64_t pages = numberIn("/proc/self/statm");
  return pages == kNone ? 0 : pages * uint64_t(sysconf(_SC_PAGESIZE));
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
