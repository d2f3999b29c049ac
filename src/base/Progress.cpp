#include "base/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>

#include "base/Numbers.h"

namespace {

// The counters held back: held[0, heldLength). The length is published
// after the bytes are in place, and cleared before they are written, so a
// signal handler that writes them out never writes a byte twice or half a
// counter; at worst the block under way when the signal came is lost, as
// if the signal had come just before it.
constexpr size_t kHeldBytes = 64 * 1024;
char held[kHeldBytes];
volatile sig_atomic_t heldLength = 0;

// Whether standard output is a terminal, asked once: -1 until then.
int toTerminal = -1;

using Clock = std::chrono::steady_clock;
constexpr Clock::duration kTerminalInterval = std::chrono::milliseconds(33);
constexpr Clock::duration kOtherInterval = std::chrono::seconds(1);
Clock::time_point lastWritten;
bool nextAtOnce = true;  // the next counter follows other text

// Writes bytes to standard output, going on after a partial write and
// after an interrupted one; on a failed write (a closed output) the rest
// is dropped.
void writeAll(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= size_t(written);
  }
}

void writeHeld() {
  const size_t length = size_t(heldLength);
  if (length == 0) return;
  heldLength = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writeAll(held, length);
}

Clock::duration interval() {
  if (toTerminal < 0) toTerminal = isatty(STDOUT_FILENO) ? 1 : 0;
  return toTerminal == 1 ? kTerminalInterval : kOtherInterval;
}

}  // namespace

void writeHeldProgress() {
  writeHeld();
  nextAtOnce = true;
}

void showProgressText(const char* text, size_t length) {
  if (size_t(heldLength) + length > kHeldBytes) writeHeld();
  const size_t start = size_t(heldLength);
  std::copy(text, text + length, held + start);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  heldLength = sig_atomic_t(start + length);
  const Clock::time_point now = Clock::now();
  if (!nextAtOnce && now - lastWritten < interval()) return;
  nextAtOnce = false;
  lastWritten = now;
  writeHeld();
}

// Formatted by hand: the search shows thousands of counters, and a
// formatted print of each is a noticeable share of a fast run.
void showProgress(unsigned long value) {
  constexpr size_t kWidth = 5;
  constexpr char kBackspaces[kWidth + 1] = "\b\b\b\b\b";
  char text[kWidth + 20];
  char* end = text + sizeof text;
  char* start = formatNumber(end, value, kWidth) - kWidth;
  std::copy(kBackspaces, kBackspaces + kWidth, start);
  showProgressText(start, size_t(end - start));
}

namespace {

class ConsoleProgress : public ProgressSink {
 public:
  void show(unsigned long value) override { showProgress(value); }
  void showText(const char* text, size_t length) override {
    showProgressText(text, length);
  }
};

class NoProgress : public ProgressSink {
 public:
  void show(unsigned long) override {}
  void showText(const char*, size_t) override {}
};

}  // namespace

ProgressSink& consoleProgress() {
  static ConsoleProgress console;
  return console;
}

ProgressSink& noProgress() {
  static NoProgress none;
  return none;
}
