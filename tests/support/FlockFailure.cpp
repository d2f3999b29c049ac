// A stand-in for flock() that the tests load into the program
// (LD_PRELOAD) to make its locks fail as some file systems make them fail.
// ZARNOOK_TEST_FLOCK says how:
//   "exclusive-needs-writing"  an exclusive lock on a file open only for
//                              reading fails with EBADF, as over NFS;
//   "never"                    every lock fails with EBADF.
// Otherwise the system's flock() is called.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation) {
  const char* how = std::getenv("ZARNOOK_TEST_FLOCK");
  const bool readOnly = (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
  if (how != nullptr &&
      (std::strcmp(how, "never") == 0 ||
       (std::strcmp(how, "exclusive-needs-writing") == 0 &&
        (operation & LOCK_EX) != 0 && readOnly))) {
    errno = EBADF;
    return -1;
  }
  using Flock = int (*)(int, int);
  static const Flock system =
      reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  return system(fd, operation);
}
