/*
 * Writes the map as a string the page's script decodes: for each sector, one symbol for its warp
 * count and explored flag, then each sorted target as three 64-symbol digits.
 */
#include "AtlasMapCode.h"

#include <algorithm>

namespace atlas {

namespace {

constexpr char kSymbols[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
constexpr int kExplored = 8;

}  // namespace

std::string encodeMap(const QVSectorArray& map, uint16_t universe) {
  std::string code;
  for (unsigned s = 1; s <= universe; ++s) {
    if (s > map.count()) {
      code += kSymbols[0];
      continue;
    }
    const QVSector& sector = map.loadingSector(uint16_t(s));
    uint16_t targets[QVSector::kMaxOutWarps];
    const int count = sector.outCount();
    for (int k = 0; k < count; ++k) targets[k] = sector.outWarp(k).sector;
    std::sort(targets, targets + count);
    // The count runs from 0 to 6, plus 8 when explored, so the index stays within 0 to 14.
    code += kSymbols[count + (sector.explored != 0 ? kExplored : 0)];
    for (int k = 0; k < count; ++k) {
      // Sector 4100 gives the digits 1, 0 and 4, most significant first.
      code += kSymbols[targets[k] >> 12];
      code += kSymbols[targets[k] >> 6 & 63];
      code += kSymbols[targets[k] & 63];
    }
  }
  return code;
}

}  // namespace atlas
