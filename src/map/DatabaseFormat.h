// The binary sector database's layout, shared by its reader and writer and
// by the tools that make databases.
//
// A 16-byte header: two magic numbers (the eight bytes of kMagic), four
// unused bytes, the version that wrote it (major, minor) and the universe
// size N, little-endian. Then one 16-byte record per sector 1 to N: the
// explored byte, three unused bytes, and six little-endian out-warp slots,
// zero when empty. A header is valid when both magic numbers match, the
// version is later than 0.13 and N is at least 100.
#ifndef ZARNOOK_MAP_DATABASEFORMAT_H
#define ZARNOOK_MAP_DATABASEFORMAT_H

#include <cstddef>
#include <cstdint>

namespace database {

constexpr size_t kHeaderSize = 16;
constexpr size_t kRecordSize = 16;

// The header's fields, as byte offsets.
constexpr uint8_t kMagic[8] = {0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE, 0x43, 0x21};
constexpr size_t kMajorVersionAt = 12;
constexpr size_t kMinorVersionAt = 13;
constexpr size_t kSectorCountAt = 14;

// The version that wrote a database (the program's own, which its caller
// passes in); the newest version refused is 0.13.
struct Version {
  uint8_t major;
  uint8_t minor;
};
constexpr uint8_t kNewestRefusedMinor = 13;  // of major version 0

// The smallest universe a valid header may name.
constexpr uint16_t kMinimumSectors = 100;

// A record's fields, as byte offsets.
constexpr size_t kExploredAt = 0;
constexpr size_t kFirstSlotAt = 4;
constexpr int kSlots = 6;

inline uint16_t readLittle16(const unsigned char* bytes) {
  return uint16_t(bytes[0] | (bytes[1] << 8));
}

inline void writeLittle16(unsigned char* bytes, uint16_t value) {
  bytes[0] = uint8_t(value & 0xFF);
  bytes[1] = uint8_t(value >> 8);
}

// Whether a header names a database this program reads.
inline bool isValidHeader(const unsigned char (&header)[kHeaderSize]) {
  for (size_t i = 0; i < sizeof kMagic; ++i)
    if (header[i] != kMagic[i]) return false;
  const uint8_t major = header[kMajorVersionAt];
  const uint8_t minor = header[kMinorVersionAt];
  const bool versionLater = major != 0 || minor > kNewestRefusedMinor;
  return versionLater &&
         readLittle16(header + kSectorCountAt) >= kMinimumSectors;
}

// Fills `header` for a database of `sectors` sectors written by `version`.
inline void makeHeader(unsigned char (&header)[kHeaderSize], uint16_t sectors,
                       Version version) {
  for (size_t i = 0; i < kHeaderSize; ++i) header[i] = 0;
  for (size_t i = 0; i < sizeof kMagic; ++i) header[i] = kMagic[i];
  header[kMajorVersionAt] = version.major;
  header[kMinorVersionAt] = version.minor;
  writeLittle16(header + kSectorCountAt, sectors);
}

}  // namespace database

#endif
