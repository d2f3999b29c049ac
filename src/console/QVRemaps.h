// The console: polling the keyboard without waiting for a line end, the
// search's space-bar stop, and keeping typed keys off the screen while the
// search runs.
//
// kbhit() and getch() switch standard input's terminal to raw input for the
// moment of the call and always put back the attributes they found. On a
// standard input that is not a terminal they return -1, which callers take
// as "no key".
#ifndef ZARNOOK_CONSOLE_QVREMAPS_H
#define ZARNOOK_CONSOLE_QVREMAPS_H

#include <signal.h>
#include <termios.h>

// Number of bytes waiting on standard input, or -1 on failure. Echo and the
// signal keys stay as they were.
int kbhit();

// Reads one byte from standard input without echo, line editing or signal
// keys; returns it as a signed character value, or -1 on failure. Waits for
// a byte, so call it only after kbhit() reported one.
int getch();

// The search's keyboard stop: reads every key waiting on standard input and
// says whether one of them was a space. Keys after the space stay waiting;
// other keys are dropped. Only a failed read ends the reading early. When
// standard input is not a terminal, or the program is not in its
// foreground, nothing is read or changed and the answer is false.
bool spaceBarPressed();

// Whether standard input is a terminal, on which the space bar can be
// pressed at all: a long loop asks once, rather than spaceBarPressed()
// asking the system twice each time it is polled.
bool keyboardAttached();

// Keeps the keys typed during the search off the screen. While an object
// lives, and if standard input was a terminal in the program's foreground
// when it was made, the terminal does not echo typed keys. The attributes
// found then are put back when the object goes (if the program is in the
// foreground then; otherwise the shell has taken the terminal back), and by
// every abnormal end and ending signal meanwhile. A program stopped (Ctrl-Z)
// and continued in the foreground meanwhile turns echo off again; continued
// in the background, it leaves the terminal alone. kbhit(), getch() and
// spaceBarPressed() work as described inside it.
class SilentKeyboard {
 public:
  SilentKeyboard();
  ~SilentKeyboard();
  SilentKeyboard(const SilentKeyboard&) = delete;
  SilentKeyboard& operator=(const SilentKeyboard&) = delete;

 private:
  termios saved_;
  struct sigaction previousContinue_ {};
  bool registered_ = false;
};

// Does nothing; kept for callers that hide the cursor on other consoles.
void DisableCursor();

#endif
