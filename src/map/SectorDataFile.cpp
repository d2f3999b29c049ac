#include "map/SectorDataFile.h"

#include <cerrno>  // program_invocation_short_name
#include <string_view>
#include <vector>

#include "base/Fault.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/QVSector.h"

namespace {

// Lines that hold a tab. Only spaces separate the numbers of a line, so a
// file written with tabs loads each sector without the warps after a tab;
// nothing in it is bad data, and the reading stays as it is. One warning
// at the end tells the user why the warps are missing.
class TabbedLines {
 public:
  static constexpr const char* kOnlySpaces =
      "only spaces separate the numbers of a line, so warps after a tab are "
      "not read";

  void check(std::string_view line, unsigned long number) {
    if (line.find('\t') == std::string_view::npos) return;
    if (count_++ == 0) first_ = number;
  }

  void warn(const char* name) const {
    if (count_ == 0) return;
    const char* program = program_invocation_short_name;
    if (count_ == 1)
      std::fprintf(stderr, "%s: %s: warning: line %lu holds a tab; %s\n",
                   program, name, first_, kOnlySpaces);
    else
      std::fprintf(stderr,
                   "%s: %s: warning: %lu lines hold a tab, the first is line "
                   "%lu; %s\n",
                   program, name, count_, first_, kOnlySpaces);
  }

 private:
  unsigned long count_ = 0;
  unsigned long first_ = 0;
};

}  // namespace

Fault loadSectorDataFile(QVSectorArray& map, std::FILE* in, const char* name,
                         ProgressSink& progress) {
  rewindTo(in, 0);
  LineReader reader(in);
  std::vector<std::string_view> tokens;
  unsigned long sectorLines = 0;
  uint16_t lastShown = 0;
  TabbedLines tabbed;
  Fault fault;
  const uint16_t total = map.count();
  auto isSpace = [](char c) { return c == ' '; };
  for (;;) {
    const LineReader::Result result = reader.next();
    if (result == LineReader::kEnd) break;
    if (result == LineReader::kFailed)
      return Fault::fileError(kCannotReadSource, in);
    const unsigned long line = reader.number();
    tabbed.check(reader.line(), line);
    splitTokens(reader.line(), isSpace, tokens);
    if (tokens.empty()) continue;
    uint16_t s = 0;
    if (!readSectorNumber(tokens[0], line, total, s, fault)) return fault;
    lastShown = s;
    if (s == 0) continue;
    if (s > total)
      return Fault::badSector(tokens[0], line, kBeyondUniverse, total);
    if (++sectorLines % kProgressInterval == 0) progress.show(s);
    map.loadingSector(s).explored = 1;
    for (size_t k = 1; k < tokens.size(); ++k) {
      const uint16_t target = checkedSector(tokens[k], line, total, fault);
      if (target == 0) return fault;
      if (!map.addWarp(s, target)) return Fault::fileError(kTooManyWarps);
    }
  }
  progress.show(lastShown);
  tabbed.warn(name);
  return fault;
}

Fault QVSectorArray::readWarpData(std::FILE* in, const char* name,
                                  ProgressSink& progress) {
  return loadSectorDataFile(*this, in, name, progress);
}
