#include "base/Progress.h"

#include <algorithm>
#include <cstdio>

#include "base/Numbers.h"

// Formatted by hand: the search shows thousands of counters, and a
// formatted print of each is a noticeable share of a fast run.
void showProgress(unsigned long value) {
  constexpr size_t kWidth = 5;
  constexpr char kBackspaces[kWidth + 1] = "\b\b\b\b\b";
  char text[kWidth + 20];
  char* end = text + sizeof text;
  char* start = formatNumber(end, value, kWidth) - kWidth;
  std::copy(kBackspaces, kBackspaces + kWidth, start);
  std::fwrite(start, 1, size_t(end - start), stdout);
  std::fflush(stdout);
}
