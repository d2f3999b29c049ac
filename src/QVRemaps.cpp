/*
 * Reads the keyboard without waiting for Enter. Each call saves the terminal settings of standard
 * input, switches to a raw copy, does its one check or read, and puts the saved settings back
 * before returning, so no mode stays changed between calls. Both return -1 when switching or
 * restoring the terminal fails.
 */
#include "QVRemaps.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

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
  static termios Otty;
  static termios Ntty;
  std::fflush(stdout);
  tcgetattr(STDIN_FILENO, &Otty);
  // Clearing every local flag also turns off echo and the signal keys, so the byte is taken
  // unseen.
  Ntty = rawCopy(Otty, ~tcflag_t(0));
  if (tcsetattr(STDIN_FILENO, TCSANOW, &Ntty) != 0) return -1;
  char byte = 0;
  const ssize_t got = read(STDIN_FILENO, &byte, 1);
  const bool restored = tcsetattr(STDIN_FILENO, TCSANOW, &Otty) == 0;
  return got == 1 && restored ? static_cast<signed char>(byte) : -1;
}

void DisableCursor() {}
