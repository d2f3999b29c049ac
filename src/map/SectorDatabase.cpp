#include "map/SectorDatabase.h"

#include <algorithm>
#include <string>

#include "base/Fault.h"
#include "base/Globals.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/DatabaseFormat.h"
#include "map/QVSector.h"

using database::kHeaderSize;
using database::kRecordSize;

namespace {

// Record i: its explored byte and its out-warps, slot by slot; an empty
// slot is skipped and the slots after it still read. False, with `fault`
// saying why, at a slot beyond the universe or a seventh warp.
bool loadRecord(QVSectorArray& map, uint16_t i, const unsigned char* record,
                ProgressSink& progress, Fault& fault) {
  const uint16_t total = map.count();
  if (i % kProgressInterval == 0) progress.show(i);
  map.loadingSector(i).explored = record[database::kExploredAt];
  for (int slot = 0; slot < database::kSlots; ++slot) {
    const uint16_t t = database::readLittle16(record + database::kFirstSlotAt +
                                              2 * size_t(slot));
    if (t > total) {
      fault = Fault::badSector(std::to_string(t), i, kBeyondUniverse, total);
      return false;
    }
    if (t != 0 && !map.addWarp(i, t)) {
      fault = Fault::fileError(kTooManyWarps);
      return false;
    }
  }
  return true;
}

}  // namespace

Fault readDatabaseHeader(std::FILE* in, uint16_t& sectors) {
  unsigned char header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, in) != kHeaderSize ||
      !database::isValidHeader(header))
    return Fault::fileError(kInvalidDatabase, in);
  sectors = database::readLittle16(header + database::kSectorCountAt);
  return Fault();
}

// The records are read many at a time: one read of a large block costs far
// less than a read per record. A record cut short by the end of the file
// is told only once every whole record before it has been loaded, as
// reading them one by one would.
Fault loadDatabase(QVSectorArray& map, std::FILE* in, ProgressSink& progress) {
  constexpr size_t kBlockRecords = 2048;
  static unsigned char block[kBlockRecords * kRecordSize];
  const uint16_t total = map.count();
  rewindTo(in, kHeaderSize);
  uint32_t i = 1;
  Fault fault;
  while (i <= total) {
    const size_t wanted = std::min<size_t>(kBlockRecords, total - i + 1);
    const size_t got = std::fread(block, kRecordSize, wanted, in);
    for (const unsigned char* record = block;
         record < block + got * kRecordSize; record += kRecordSize, ++i)
      if (!loadRecord(map, uint16_t(i), record, progress, fault)) return fault;
    if (got < wanted) return Fault::fileError(kCannotReadSource, in);
  }
  return fault;
}

Fault saveDatabase(const QVSectorArray& map, std::FILE* out,
                   database::Version version, ProgressSink& progress) {
  const uint16_t total = map.count();
  unsigned char header[kHeaderSize];
  database::makeHeader(header, total, version);
  std::fwrite(header, 1, kHeaderSize, out);
  if (std::ferror(out)) return Fault::fileError(kCannotWriteDatabase);
  unsigned char record[kRecordSize];
  for (uint32_t i = 1; i <= total; ++i) {
    const QVSector& s = map.loadingSector(uint16_t(i));
    std::fill(record, record + kRecordSize, 0);
    record[database::kExploredAt] = s.explored;
    for (int slot = 0; slot < s.outCount(); ++slot)
      database::writeLittle16(
          record + database::kFirstSlotAt + 2 * size_t(slot),
          s.outWarp(slot).sector);
    if (i % kProgressInterval == 0) progress.show(i);
    std::fwrite(record, 1, kRecordSize, out);
    if (std::ferror(out)) return Fault::fileError(kCannotWriteDatabase);
  }
  return Fault();
}

// The named entry points of the sector table for the database; the
// database is written with the program's version.

Fault QVSectorArray::readDatabaseHeader(std::FILE* in, uint16_t& sectors) {
  return ::readDatabaseHeader(in, sectors);
}

Fault QVSectorArray::readBinaryData(std::FILE* in, ProgressSink& progress) {
  return loadDatabase(*this, in, progress);
}

Fault QVSectorArray::writeBinaryData(std::FILE* out,
                                     ProgressSink& progress) const {
  return saveDatabase(*this, out,
                      {Globals::majorVersion, Globals::minorVersion}, progress);
}
