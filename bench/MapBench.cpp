// Building the sector map of a 65535-sector universe: reading its sector
// data file or its binary database, and setting the one-way flags.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchUniverse.h"
#include "base/Globals.h"
#include "map/QVSector.h"

namespace {

// Loads the open stream into Globals::sectors.
using Reader = void (*)(std::FILE*);

// Rebuilds the empty table and reads the whole file into it, per iteration.
// The stream is put back at the first record (`start`) before each read.
void loadFile(benchmark::State& state, const std::string& path, Reader read,
              const char* mode, long start) {
  std::FILE* in = std::fopen(path.c_str(), mode);
  if (in == nullptr) std::abort();
  bench::QuietStdout quiet;
  Globals::totalSectors = uint16_t(bench::kUniverseSize);
  for (auto _ : state) {
    Globals::sectors.rebuild(Globals::totalSectors);
    std::fseek(in, start, SEEK_SET);
    read(in);
  }
  std::fclose(in);
  state.SetItemsProcessed(int64_t(state.iterations()) * bench::kUniverseSize);
}

void BM_LoadSectorData(benchmark::State& state) {
  const Reader read = [](std::FILE* in) {
    if (!Globals::sectors.readWarpData(in, bench::sectorDataPath().c_str())
             .ok())
      std::abort();
  };
  loadFile(state, bench::sectorDataPath(), read, "r", 0);
}
BENCHMARK(BM_LoadSectorData)->Unit(benchmark::kMillisecond);

void BM_LoadDatabase(benchmark::State& state) {
  const Reader read = [](std::FILE* in) {
    if (!Globals::sectors.readBinaryData(in).ok()) std::abort();
  };
  loadFile(state, bench::databasePath(), read, "rb", 16);
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

void BM_SetOneWayStatus(benchmark::State& state) {
  bench::prepareSearch(1);
  bench::QuietStdout quiet;
  for (auto _ : state) Globals::sectors.setOneWayStatus();
  state.SetItemsProcessed(int64_t(state.iterations()) * bench::kUniverseSize);
}
BENCHMARK(BM_SetOneWayStatus)->Unit(benchmark::kMillisecond);

}  // namespace
