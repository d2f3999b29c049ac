// What an abnormal end puts right before the program exits: a temporary
// file to remove and terminal attributes to restore. Both are registered by
// the units that make them and undone by cleanUp(), which is safe to call
// from a signal handler. Also here: holding back the ending signals while a
// step and its registration happen together.
#ifndef ZARNOOK_BASE_CLEANUP_H
#define ZARNOOK_BASE_CLEANUP_H

#include <signal.h>

struct termios;

// The signals that end the run at once: interrupt, termination and hangup
// (through the abort handler), and quit. Each of their handlers holds the
// others back.
sigset_t endingSignals();

// Registers a temporary file that every abnormal end, the interrupt
// included, removes before it exits; a null path clears it. The path is
// copied; a path too long to hold is refused with false.
bool SetCleanupFile(const char* path);

// Registers attributes of standard input's terminal that every abnormal
// end, the abort handler included, puts back before it exits, provided the
// program is then in the terminal's foreground; a null pointer clears
// them. The attributes are copied.
void SetCleanupTerminal(const termios* saved);

// Removes the registered file and restores the registered terminal
// attributes. Uses only calls that are safe inside a signal handler, and
// reads only what was published whole (see HandlerShared).
void cleanUp();

// While an object of this class lives, the ending signals are held back;
// one that arrives meanwhile is handled when the object goes. Used to make
// a step and its registration for cleanup one step.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

#endif
