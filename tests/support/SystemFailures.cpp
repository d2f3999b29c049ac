// Stand-ins for system calls that the tests load into the program
// (LD_PRELOAD) to make them fail as some systems make them fail.
//
// ZARNOOK_TEST_FLOCK says how flock() fails:
//   "exclusive-needs-writing"  an exclusive lock on a file open only for
//                              reading fails with EBADF, as over NFS;
//   "never"                    every lock fails with EBADF.
// ZARNOOK_TEST_TMPFILE set to "unsupported" makes open() with O_TMPFILE
// fail with EOPNOTSUPP, as on a file system that cannot make unnamed files.
// Otherwise the system's calls are made.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool setTo(const char* variable, const char* value) {
  const char* setting = std::getenv(variable);
  return setting != nullptr && std::strcmp(setting, value) == 0;
}

}  // namespace

extern "C" int flock(int fd, int operation) {
  const bool readOnly = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
  if (setTo("ZARNOOK_TEST_FLOCK", "never") ||
      (setTo("ZARNOOK_TEST_FLOCK", "exclusive-needs-writing") &&
       (operation & LOCK_EX) != 0 && readOnly)) {
    errno = EBADF;
    return -1;
  }
  using Flock = int (*)(int, int);
  static const Flock system =
      reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  return system(fd, operation);
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = mode_t(va_arg(arguments, int));
    va_end(arguments);
  }
  if ((flags & O_TMPFILE) == O_TMPFILE &&
      setTo("ZARNOOK_TEST_TMPFILE", "unsupported")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using Open = int (*)(const char*, int, ...);
  static const Open system = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
  return system(path, flags, mode);
}
