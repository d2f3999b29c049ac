/*
 * Keeps the temporary file's path and the saved terminal attributes in HandlerShared slots, so
 * that cleanUp can read them from inside a signal handler. SignalsHeld blocks the ending signals
 * and restores the previous mask when it goes.
 */
#include "base/Cleanup.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "base/HandlerShared.h"

namespace {

// The temporary file to remove and the terminal attributes to put back at
// an abnormal end, published for the signal handlers.
struct CleanupPath {
  // A fixed array rather than a string, so that a copy needs no allocation and the handler reads
  // plain memory.
  char text[4096];
};
HandlerShared<CleanupPath> cleanupPath;
HandlerShared<termios> cleanupTerminal;

}  // namespace

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&signals, number);
  return signals;
}

void cleanUp() {
  if (const CleanupPath* path = cleanupPath.get()) unlink(path->text);
  const termios* terminal = cleanupTerminal.get();
  // Attributes are put back only while this process group holds the terminal's foreground.
  if (terminal != nullptr && tcgetpgrp(STDIN_FILENO) == getpgrp())
    tcsetattr(STDIN_FILENO, TCSANOW, terminal);
}

bool SetCleanupFile(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    cleanupPath.set(nullptr);
    return true;
  }
  CleanupPath copy;
  const size_t length = std::strlen(path);
  // The terminator needs room too: a 4095-character path fits, and one of 4096 characters is
  // refused.
  if (length >= sizeof copy.text) return false;
  std::memcpy(copy.text, path, length + 1);
  cleanupPath.set(&copy);
  return true;
}

void SetCleanupTerminal(const termios* saved) { cleanupTerminal.set(saved); }

SignalsHeld::SignalsHeld() {
  const sigset_t held = endingSignals();
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
