// The progress counter: the console shows how far a long phase has come by
// overwriting one right-aligned number in place.
#ifndef ZARNOOK_BASE_PROGRESS_H
#define ZARNOOK_BASE_PROGRESS_H

#include <cstdint>

// Shows a value with the progress counter: five backspaces, the value
// right-aligned in five columns, and a flush.
void showProgress(unsigned long value);

// The loaders, the writer and the one-way pass show their progress at every
// this many sectors (or sector lines).
constexpr uint32_t kProgressInterval = 50;

#endif
