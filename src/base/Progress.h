// The progress counter: the console shows how far a long phase has come by
// overwriting one right-aligned number in place.
//
// Counters are held back and written in blocks, so that a phase that shows
// thousands of them costs a few writes: the first counter after other text
// at once; then the ones held, when a thirtieth of a second has passed since
// the last were written if standard output is a terminal, when a second has
// if it is not, or when 64 KiB are held. The bytes are those of every
// counter, in order. Whatever else writes to standard output first writes
// out the counters held (writeHeldProgress), so nothing is ever out of
// order; the ending signals' handler writes them out too, before its text.
#ifndef ZARNOOK_BASE_PROGRESS_H
#define ZARNOOK_BASE_PROGRESS_H

#include <cstddef>
#include <cstdint>

// Shows a value with the progress counter: five backspaces, then the value
// right-aligned in five columns.
void showProgress(unsigned long value);

// Shows a counter of another form: `text` as it stands.
void showProgressText(const char* text, size_t length);

// Writes out the counters held back; the next counter is written at once.
// Call before writing anything else to standard output. Safe inside a
// signal handler that ends the process.
void writeHeldProgress();

// Where a reader or the writer of the map shows how far it has come: the
// console's counter (consoleProgress) for the program, nothing
// (noProgress) for a companion whose standard output is its product.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // As showProgress and showProgressText.
  virtual void show(unsigned long value) = 0;
  virtual void showText(const char* text, size_t length) = 0;
};
ProgressSink& consoleProgress();
ProgressSink& noProgress();

// The loaders, the writer and the one-way pass show their progress at every
// this many sectors (or sector lines).
constexpr uint32_t kProgressInterval = 50;

#endif
