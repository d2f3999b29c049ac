#include "base/Cleanup.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

namespace {

// The temporary file to remove at an abnormal end. The first byte is
// written last, so the interrupt handler never sees a half-copied path.
char cleanupPath[4096];

// The terminal attributes to put back at an abnormal end, valid while the
// flag is set; the flag is set last, like the path's first byte.
termios cleanupTerminal;
volatile sig_atomic_t cleanupTerminalSet = 0;

}  // namespace

sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
  return signals;
}

void cleanUp() {
  if (cleanupPath[0] != '\0') unlink(cleanupPath);
  if (cleanupTerminalSet && tcgetpgrp(STDIN_FILENO) == getpgrp())
    tcsetattr(STDIN_FILENO, TCSANOW, &cleanupTerminal);
}

bool SetCleanupFile(const char* path) {
  cleanupPath[0] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path == nullptr || path[0] == '\0') return true;
  const size_t length = std::strlen(path);
  if (length >= sizeof cleanupPath) return false;
  std::memcpy(cleanupPath + 1, path + 1, length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cleanupPath[0] = path[0];
  return true;
}

void SetCleanupTerminal(const termios* saved) {
  cleanupTerminalSet = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (saved == nullptr) return;
  cleanupTerminal = *saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cleanupTerminalSet = 1;
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = endingSignals();
  sigprocmask(SIG_BLOCK, &held, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
