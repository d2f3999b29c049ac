// Reading and writing the binary sector database, whose layout
// DatabaseFormat.h gives. Also defines the sector table's database entry
// points (readDatabaseHeader, readBinaryData, writeBinaryData).
#ifndef ZARNOOK_MAP_SECTORDATABASE_H
#define ZARNOOK_MAP_SECTORDATABASE_H

#include <cstdint>
#include <cstdio>

#include "base/Fault.h"
#include "map/DatabaseFormat.h"

class ProgressSink;
class QVSectorArray;

// Each operation returns what went wrong (a Fault that is ok() when nothing
// did) and shows its progress, every 50th sector, on `progress`.

// Reads and judges the header at the stream's position into `sectors` (N).
// It is valid when both magic numbers match, the version is later than 0.13
// and N is at least 100; otherwise, or when fewer than 16 bytes can be
// read, FileError(204).
Fault readDatabaseHeader(std::FILE* in, uint16_t& sectors);

// Reads the records of every sector of `map`, from byte 16, and adds
// their warps to `map` in pairs; each explored byte replaces the sector's
// flag unchanged. Stops at a short file (FileError 201), a slot beyond the
// universe (bad data, the record number standing for the line) or a
// seventh warp of a sector (FileError 205).
Fault loadDatabase(QVSectorArray& map, std::FILE* in, ProgressSink& progress);

// Writes the header, naming `version`, and one record per sector of `map`
// to a fresh stream; FileError(203) on any failed write.
Fault saveDatabase(const QVSectorArray& map, std::FILE* out,
                   database::Version version, ProgressSink& progress);

#endif
