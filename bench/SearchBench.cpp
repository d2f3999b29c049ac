// The bubble search over a 65535-sector universe with /m5 /x50, with one
// entrance (the defaults) and with up to three (/e3), and the trimming of
// what it finds. The prospect set has room for every bubble, so the search
// always runs to the last sector.

#include <benchmark/benchmark.h>

#include "BenchUniverse.h"
#include "base/Globals.h"
#include "map/QVSector.h"
#include "search/QVBubble.h"

namespace {

void BM_FindBubbles(benchmark::State& state) {
  bench::prepareSearch(unsigned(state.range(0)));
  bench::QuietStdout quiet;
  uint32_t found = 0;
  for (auto _ : state) {
    QVBubbleSet prospects(Globals::maxBubbles);
    Globals::sectors.findBubbles(prospects);
    found = prospects.count();
  }
  state.counters["prospects"] = found;
}
BENCHMARK(BM_FindBubbles)
    ->ArgName("entrances")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

void BM_TrimBubbles(benchmark::State& state) {
  bench::prepareSearch(unsigned(state.range(0)));
  bench::QuietStdout quiet;
  QVBubbleSet prospects(Globals::maxBubbles);
  Globals::sectors.findBubbles(prospects);
  uint32_t kept = 0;
  for (auto _ : state) {
    QVBubbleSet results(Globals::maxBubbles);
    prospects.trimBubblesTo(results);
    kept = results.count();
  }
  state.counters["prospects"] = prospects.count();
  state.counters["bubbles"] = kept;
}
BENCHMARK(BM_TrimBubbles)
    ->ArgName("entrances")
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
