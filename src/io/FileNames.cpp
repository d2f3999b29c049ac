#include "io/FileNames.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The most links followed by hand, as the system itself allows.
constexpr int kMaxLinkHops = 40;

std::string lastPartOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool realPath(const std::string& name, std::string& resolved) {
  char* real = realpath(name.c_str(), nullptr);
  if (real == nullptr) return false;
  resolved = real;
  std::free(real);
  return true;
}

bool readLink(const std::string& path, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer);
  if (length <= 0 || size_t(length) >= sizeof buffer) return false;
  target.assign(buffer, size_t(length));
  return true;
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// realpath() resolves only names that exist. A dangling link is followed
// by hand, one hop at a time, until a name that exists or does not exist
// at all; the latter is then placed in its resolved directory.
std::string resolvedPath(const std::string& name) {
  std::string path = name;
  std::string resolved;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    if (realPath(path, resolved)) return resolved;
    std::string target;
    if (!readLink(path, target)) break;
    path = target[0] == '/' ? target : directoryOf(path) + "/" + target;
  }
  if (!realPath(directoryOf(path), resolved)) return path;
  if (resolved != "/") resolved += '/';
  return resolved + lastPartOf(path);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return resolvedPath(a) == resolvedPath(b);
}
