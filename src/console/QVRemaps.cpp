#include "console/QVRemaps.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "base/Cleanup.h"
#include "base/HandlerShared.h"
#include "base/Progress.h"

namespace {

termios rawCopy(const termios& saved, tcflag_t clearedLocalFlags) {
  termios raw = saved;
  raw.c_iflag = 0;
  raw.c_oflag = 0;
  raw.c_lflag &= ~clearedLocalFlags;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 1;
  return raw;
}

// What getch() does, with a failed read told apart from the byte 0xFF,
// which getch() returns as -1 too.
bool readKey(unsigned char& key) {
  static termios Otty;
  static termios Ntty;
  writeHeldProgress();
  std::fflush(stdout);
  tcgetattr(STDIN_FILENO, &Otty);
  Ntty = rawCopy(Otty, ~tcflag_t(0));
  if (tcsetattr(STDIN_FILENO, TCSANOW, &Ntty) != 0) return false;
  const ssize_t got = read(STDIN_FILENO, &key, 1);
  const bool restored = tcsetattr(STDIN_FILENO, TCSANOW, &Otty) == 0;
  return got == 1 && restored;
}

// Whether standard input is a terminal whose foreground process group is
// this program's. Only then may the terminal's attributes be changed: from
// the background the terminal would stop the program (SIGTTOU), and a
// background run is not the one the user is typing to.
bool keyboardInForeground() { return tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// The attributes that keep typed keys off the screen while a SilentKeyboard
// lives. A shell that stops the program (Ctrl-Z) takes the terminal back
// with its own attributes; continued in the foreground (fg), the program
// puts these back. Continued in the background, it leaves the terminal
// alone.
HandlerShared<termios> silentAttributes;

void onContinue(int) {
  const int saved = errno;
  const termios* silent = silentAttributes.get();
  if (silent != nullptr && keyboardInForeground())
    tcsetattr(STDIN_FILENO, TCSANOW, silent);
  errno = saved;
}

}  // namespace

int kbhit() {
  static termios Otty;
  static termios Ntty;
  tcgetattr(STDIN_FILENO, &Otty);
  Ntty = rawCopy(Otty, ICANON);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &Ntty) != 0) return -1;
  int waiting = 0;
  const bool asked = ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0;
  const bool restored = tcsetattr(STDIN_FILENO, TCSANOW, &Otty) == 0;
  usleep(100);
  return asked && restored ? waiting : -1;
}

int getch() {
  unsigned char key = 0;
  return readKey(key) ? static_cast<signed char>(key) : -1;
}

bool keyboardAttached() { return isatty(STDIN_FILENO) != 0; }

bool spaceBarPressed() {
  if (!keyboardInForeground()) return false;
  while (kbhit() > 0) {
    unsigned char key = 0;
    if (!readKey(key)) return false;
    if (key == ' ') return true;
  }
  return false;
}

SilentKeyboard::SilentKeyboard() : saved_() {
  if (!keyboardInForeground() || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  // Registered before any change and kept while the polls change the
  // attributes for a moment, so that an ending signal at any point puts
  // back what was found.
  SetCleanupTerminal(&saved_);
  registered_ = true;
  termios silent = saved_;
  silent.c_lflag &= ~tcflag_t(ECHO | ECHONL);
  silentAttributes.set(&silent);
  struct sigaction action {};
  action.sa_handler = onContinue;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, &previousContinue_);
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);
}

SilentKeyboard::~SilentKeyboard() {
  if (!registered_) return;
  sigaction(SIGCONT, &previousContinue_, nullptr);
  silentAttributes.set(nullptr);
  if (keyboardInForeground()) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  SetCleanupTerminal(nullptr);
}

void DisableCursor() {}
