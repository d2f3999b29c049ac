// How far a long phase has come, for a user watching a terminal: trimming
// and writing the report can take minutes on a large universe, and print
// nothing of their own until they end.
//
// The progress is a line of its own on the given terminal, such as
// "Trimming: 42%", rewritten in place a few times a second once the phase
// has run for longer than a delay, and erased when the phase ends, so that
// the terminal then shows what it would have shown without it. Given no
// terminal, it shows nothing: the run decides, and passes none unless both
// standard output and standard error are terminals, so that standard
// output and every file are the same bytes with or without it.
#ifndef ZARNOOK_BASE_PHASEPROGRESS_H
#define ZARNOOK_BASE_PHASEPROGRESS_H

#include <chrono>
#include <cstdint>
#include <cstdio>

class PhaseProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // A phase named `what` with `total` steps, starting now, shown on
  // `terminal` (nothing when null) once it has lasted longer than `delay`.
  PhaseProgress(std::FILE* terminal, const char* what, uint64_t total,
                Clock::duration delay = std::chrono::seconds(1));
  // Erases the line, if it was shown.
  ~PhaseProgress();
  PhaseProgress(const PhaseProgress&) = delete;
  PhaseProgress& operator=(const PhaseProgress&) = delete;

  // `done` of the total steps are done. Cheap enough to call at every step:
  // the clock is read only every so many steps.
  void update(uint64_t done) {
    if (done >= nextLook_) look(done);
  }

 private:
  void look(uint64_t done);
  void show(uint64_t done);

  std::FILE* terminal_;
  const char* what_;
  uint64_t total_;
  uint64_t stride_;    // steps between looks at the clock
  uint64_t nextLook_;  // the step of the next look
  Clock::time_point nextShow_;
  int shownPercent_ = -1;
  size_t shownLength_ = 0;
};

#endif
