#include "map/SectorDataFile.h"

#include <string_view>
#include <vector>

#include "base/AbEnds.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/QVSector.h"

void loadSectorDataFile(QVSectorArray& map, std::FILE* in) {
  rewindTo(in, 0);
  LineReader reader(in);
  std::vector<std::string_view> tokens;
  unsigned long sectorLines = 0;
  uint16_t lastShown = 0;
  auto isSpace = [](char c) { return c == ' '; };
  for (;;) {
    const LineReader::Result result = reader.next();
    if (result == LineReader::kEnd) break;
    if (result == LineReader::kFailed) FileError(kCannotReadSource);
    splitTokens(reader.line(), isSpace, tokens);
    if (tokens.empty()) continue;
    const uint16_t s = readSectorNumber(tokens[0], tokens[0], reader.number());
    lastShown = s;
    if (s == 0) continue;
    if (s > map.count())
      badData(tokens[0], reader.number(), kBeyondUniverse);
    if (++sectorLines % kProgressInterval == 0) showProgress(s);
    map.loadingSector(s).explored = 1;
    for (size_t k = 1; k < tokens.size(); ++k)
      map.addWarp(s, checkedSector(tokens[k], reader.number(), map.count()));
  }
  showProgress(lastShown);
}

void QVSectorArray::readWarpData(std::FILE* in) {
  loadSectorDataFile(*this, in);
}
