// Reading reports back, as the companions do: one bubble of 65534 sectors
// (a binary tree behind sector 1), and many bubbles of ten sectors. Each
// sector costs the same whatever its bubble's size, so the two read about
// the same number of sectors a second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "BubbleReport.h"

namespace {

const std::string kRule = std::string(80, '-');

// One block: sectors first to last, the first the entrance, each sector
// warping two-way to its parent and children in a binary tree over them.
std::string treeBlock(unsigned first, unsigned last) {
  std::string text = std::to_string(last - first) +
                     "-sector bubble with entrance at " +
                     std::to_string(first) + ".\n\nSectors in bubble:\n";
  for (unsigned s = first + 1; s <= last; ++s)
    text += std::to_string(s) +
            ((s - first) % 10 == 0 || s == last ? "\n" : "  ");
  text += "\n";
  char line[96];
  for (unsigned s = first; s <= last; ++s) {
    const unsigned i = s - first + 1;  // 1 for the entrance
    std::snprintf(line, sizeof line, "Sector %5u  -  ", s);
    text += line;
    if (i > 1)
      text += (i / 2 == 1 ? "{" + std::to_string(first) + "}"
                          : std::to_string(first + i / 2 - 1)) + "  ";
    for (unsigned child : {2 * i, 2 * i + 1})
      if (first + child - 1 <= last)
        text += std::to_string(first + child - 1) + "  ";
    text += "\n";
  }
  return text + "\n" + kRule + "\n\n";
}

void readAll(benchmark::State& state, const std::string& report,
             int64_t sectors) {
  for (auto _ : state) {
    std::istringstream in(report);
    std::vector<report::Bubble> bubbles;
    report::ReportError error;
    if (!report::readReport(in, bubbles, error)) std::abort();
    benchmark::DoNotOptimize(bubbles.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * sectors);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(report.size()));
}

void BM_ReadOneLargeBubble(benchmark::State& state) {
  readAll(state, treeBlock(1, 65535), 65535);
}
BENCHMARK(BM_ReadOneLargeBubble)->Unit(benchmark::kMillisecond);

void BM_ReadManySmallBubbles(benchmark::State& state) {
  std::string report;
  for (unsigned first = 1; first + 10 <= 65535; first += 11)
    report += treeBlock(first, first + 10);
  readAll(state, report, 65535 / 11 * 11);
}
BENCHMARK(BM_ReadManySmallBubbles)->Unit(benchmark::kMillisecond);

}  // namespace
