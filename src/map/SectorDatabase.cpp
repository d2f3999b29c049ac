#include "map/SectorDatabase.h"

#include <algorithm>
#include <string>

#include "base/AbEnds.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/DatabaseFormat.h"
#include "map/QVSector.h"

using database::kHeaderSize;
using database::kRecordSize;

uint16_t readDatabaseHeader(std::FILE* in) {
  unsigned char header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, in) != kHeaderSize ||
      !database::isValidHeader(header))
    FileError(kInvalidDatabase);
  return database::readLittle16(header + database::kSectorCountAt);
}

void loadDatabase(QVSectorArray& map, std::FILE* in) {
  const uint16_t total = map.count();
  unsigned char record[kRecordSize];
  rewindTo(in, kHeaderSize);
  for (uint32_t i = 1; i <= total; ++i) {
    if (std::fread(record, 1, kRecordSize, in) != kRecordSize)
      FileError(kCannotReadSource);
    if (i % kProgressInterval == 0) showProgress(i);
    map.sector(uint16_t(i)).explored = record[database::kExploredAt];
    for (int slot = 0; slot < database::kSlots; ++slot) {
      const uint16_t t = database::readLittle16(
          record + database::kFirstSlotAt + 2 * size_t(slot));
      if (t > total) BadSector(std::to_string(t).c_str(), i, kBeyondUniverse);
      if (t != 0) map.addWarp(uint16_t(i), t);
    }
  }
}

void saveDatabase(const QVSectorArray& map, std::FILE* out) {
  const uint16_t total = map.count();
  unsigned char header[kHeaderSize];
  database::makeHeader(header, total);
  std::fwrite(header, 1, kHeaderSize, out);
  if (std::ferror(out)) FileError(kCannotWriteDatabase);
  unsigned char record[kRecordSize];
  for (uint32_t i = 1; i <= total; ++i) {
    const QVSector& s = map.sector(uint16_t(i));
    std::fill(record, record + kRecordSize, 0);
    record[database::kExploredAt] = s.explored;
    for (int slot = 0; slot < s.outCount(); ++slot)
      database::writeLittle16(record + database::kFirstSlotAt + 2 * size_t(slot),
                              s.outWarp(slot).sector);
    if (i % kProgressInterval == 0) showProgress(i);
    std::fwrite(record, 1, kRecordSize, out);
    if (std::ferror(out)) FileError(kCannotWriteDatabase);
  }
}

// The named entry points of the sector table for the database.

uint16_t QVSectorArray::readDatabaseHeader(std::FILE* in) {
  return ::readDatabaseHeader(in);
}

void QVSectorArray::readBinaryData(std::FILE* in) { loadDatabase(*this, in); }

void QVSectorArray::writeBinaryData(std::FILE* out) const {
  saveDatabase(*this, out);
}
