/*
 * Reads and writes the binary sector database. A 16-byte header holds an eight-byte magic, a major
 * and a minor version byte, and the little-endian sector total. After it comes one 16-byte record
 * per sector, starting at sector 1. Each record holds the explored flag in byte 0 and its out-warp
 * targets as little-endian 16-bit numbers from byte 4. loadDatabase takes the count from
 * Globals::totalSectors rather than from the header.
 */
#include "SectorDatabase.h"

#include <cstring>
#include <string>

#include "AbEnds.h"
#include "Globals.h"
#include "QVSector.h"
#include "TextInput.h"

namespace {

constexpr size_t kRecordSize = 16;
constexpr size_t kFirstSlot = 4;  // offset of the first out-warp slot
constexpr uint8_t kMagic[8] = {0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE, 0x43, 0x21};

uint16_t readLittle16(const unsigned char* bytes) {
  // Low byte first: the bytes 0x34, 0x12 give 0x1234.
  return uint16_t(bytes[0] | (bytes[1] << 8));
}

void writeLittle16(unsigned char* bytes, uint16_t value) {
  bytes[0] = uint8_t(value & 0xFF);
  bytes[1] = uint8_t(value >> 8);
}

}  // namespace

uint16_t readDatabaseHeader(std::FILE* in) {
  unsigned char header[kRecordSize];
  if (std::fread(header, 1, kRecordSize, in) != kRecordSize)
    FileError(kInvalidDatabase);
  const bool magicMatches = std::memcmp(header, kMagic, sizeof kMagic) == 0;
  const uint8_t major = header[12];
  const uint8_t minor = header[13];
  // Accepts any nonzero major version, or major 0 with minor 14 or more; 0.13 is refused.
  const bool versionLater = major != 0 || minor >= 14;
  const uint16_t total = readLittle16(header + 14);
  if (!magicMatches || !versionLater || total < 100)
    FileError(kInvalidDatabase);
  return total;
}

void loadDatabase(QVSectorArray& map, std::FILE* in) {
  const uint16_t total = Globals::totalSectors;
  unsigned char record[kRecordSize];
  // Skips the header, which is one record long.
  rewindTo(in, kRecordSize);
  for (uint32_t i = 1; i <= total; ++i) {
    if (std::fread(record, 1, kRecordSize, in) != kRecordSize)
      FileError(kCannotReadSource);
    if (i % kProgressInterval == 0) showProgress(i);
    map.sector(uint16_t(i)).explored = record[0];
    for (int slot = 0; slot < QVSector::kMaxOutWarps; ++slot) {
      const uint16_t t = readLittle16(record + kFirstSlot + 2 * size_t(slot));
      if (t > total) BadSector(std::to_string(t).c_str(), i, kBeyondUniverse);
      // Zero marks an empty slot; addWarp also records the in-warp at the target and ignores a
      // repeated warp.
      if (t != 0) map.addWarp(uint16_t(i), t);
    }
  }
}

void saveDatabase(const QVSectorArray& map, std::FILE* out) {
  const uint16_t total = Globals::totalSectors;
  unsigned char record[kRecordSize] = {};
  std::memcpy(record, kMagic, sizeof kMagic);
  record[12] = Globals::majorVersion;
  record[13] = Globals::minorVersion;
  writeLittle16(record + 14, total);
  std::fwrite(record, 1, kRecordSize, out);
  if (std::ferror(out)) FileError(kCannotWriteDatabase);
  for (uint32_t i = 1; i <= total; ++i) {
    const QVSector& s = map.sector(uint16_t(i));
    // Cleared for every sector, so slots past outCount stay zero and read back as empty.
    std::memset(record, 0, kRecordSize);
    record[0] = s.explored;
    for (int slot = 0; slot < s.outCount(); ++slot)
      writeLittle16(record + kFirstSlot + 2 * size_t(slot),
                    s.outWarp(slot).sector);
    if (i % kProgressInterval == 0) showProgress(i);
    std::fwrite(record, 1, kRecordSize, out);
    if (std::ferror(out)) FileError(kCannotWriteDatabase);
  }
}
