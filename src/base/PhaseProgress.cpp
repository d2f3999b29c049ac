/*
 * Shows a phase's percentage on a terminal. update costs one comparison per step until done
 * reaches nextLook_. look then reads the clock and reschedules, and show rewrites the line only
 * when the percentage changed. The destructor blanks the widest line written.
 */
#include "base/PhaseProgress.h"

#include <algorithm>
#include <string>

namespace {

// The line is rewritten at most this often.
constexpr auto kShowInterval = std::chrono::milliseconds(100);
// The clock is read about this many times over the whole phase, and at
// least every kMostStepsBetweenLooks steps.
constexpr uint64_t kLooksPerPhase = 4096;
constexpr uint64_t kMostStepsBetweenLooks = 65536;

}  // namespace

// stride_ is total/4096 clamped to [1, 65536]: 1,000,000 steps give 244, and 10^9 give 65536. A
// null terminal sets nextLook_ to UINT64_MAX, so update skips look for any smaller done.
PhaseProgress::PhaseProgress(std::FILE* terminal, const char* what,
                             uint64_t total, Clock::duration delay)
    : terminal_(terminal),
      what_(what),
      total_(total),
      stride_(std::clamp<uint64_t>(total / kLooksPerPhase, 1,
                                   kMostStepsBetweenLooks)),
      nextLook_(terminal == nullptr ? UINT64_MAX : 0),
      nextShow_(Clock::now() + delay) {}

PhaseProgress::~PhaseProgress() {
  if (shownLength_ == 0) return;
  const std::string blank = "\r" + std::string(shownLength_, ' ') + "\r";
  std::fputs(blank.c_str(), terminal_);
  std::fflush(terminal_);
}

void PhaseProgress::look(uint64_t done) {
  nextLook_ = done + stride_;
  const Clock::time_point now = Clock::now();
  if (now < nextShow_) return;
  nextShow_ = now + kShowInterval;
  show(done);
}

void PhaseProgress::show(uint64_t done) {
  // A done beyond total counts as 100%, and a total of 0 shows 100%.
  const int percent =
      total_ == 0 ? 100 : int(std::min<uint64_t>(done, total_) * 100 / total_);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  const std::string line =
      std::string(what_) + ": " + std::to_string(percent) + "%";
  std::fprintf(terminal_, "\r%s", line.c_str());
  std::fflush(terminal_);
  shownLength_ = std::max(shownLength_, line.size());
}
