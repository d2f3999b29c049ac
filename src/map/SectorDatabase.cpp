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

namespace {

// Record i: its explored byte and its out-warps, slot by slot; an empty
// slot is skipped and the slots after it still read.
void loadRecord(QVSectorArray& map, uint16_t i, const unsigned char* record) {
  const uint16_t total = map.count();
  if (i % kProgressInterval == 0) showProgress(i);
  map.loadingSector(i).explored = record[database::kExploredAt];
  for (int slot = 0; slot < database::kSlots; ++slot) {
    const uint16_t t = database::readLittle16(record + database::kFirstSlotAt +
                                              2 * size_t(slot));
    if (t > total) BadSector(std::to_string(t).c_str(), i, kBeyondUniverse);
    if (t != 0) map.addWarp(i, t);
  }
}

}  // namespace

uint16_t readDatabaseHeader(std::FILE* in) {
  unsigned char header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, in) != kHeaderSize ||
      !database::isValidHeader(header))
    FileError(kInvalidDatabase);
  return database::readLittle16(header + database::kSectorCountAt);
}

// The records are read many at a time: one read of a large block costs far
// less than a read per record. A record cut short by the end of the file
// ends the run only once every whole record before it has been loaded, as
// reading them one by one would.
void loadDatabase(QVSectorArray& map, std::FILE* in) {
  constexpr size_t kBlockRecords = 2048;
  static unsigned char block[kBlockRecords * kRecordSize];
  const uint16_t total = map.count();
  rewindTo(in, kHeaderSize);
  uint32_t i = 1;
  while (i <= total) {
    const size_t wanted = std::min<size_t>(kBlockRecords, total - i + 1);
    const size_t got = std::fread(block, kRecordSize, wanted, in);
    for (const unsigned char* record = block;
         record < block + got * kRecordSize; record += kRecordSize, ++i)
      loadRecord(map, uint16_t(i), record);
    if (got < wanted) FileError(kCannotReadSource);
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
    const QVSector& s = map.loadingSector(uint16_t(i));
    std::fill(record, record + kRecordSize, 0);
    record[database::kExploredAt] = s.explored;
    for (int slot = 0; slot < s.outCount(); ++slot)
      database::writeLittle16(
          record + database::kFirstSlotAt + 2 * size_t(slot),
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
