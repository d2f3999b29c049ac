// Reading and writing the binary sector database, whose layout
// DatabaseFormat.h gives. Also defines the sector table's database entry
// points (readDatabaseHeader, readBinaryData, writeBinaryData).
#ifndef ZARNOOK_MAP_SECTORDATABASE_H
#define ZARNOOK_MAP_SECTORDATABASE_H

#include <cstdint>
#include <cstdio>

class QVSectorArray;

// Reads and judges the header at the stream's position. It is valid when
// both magic numbers match, the version is later than 0.13 and N is at least
// 100; otherwise, or when fewer than 16 bytes can be read, the run ends with
// FileError(204). Returns N.
uint16_t readDatabaseHeader(std::FILE* in);

// Reads the records of every sector of `map`, from byte 16, and adds
// their warps to `map` in pairs; each explored byte replaces the sector's
// flag unchanged. Ends the run on a short file (201) or a slot beyond the
// universe (BadSector, the record number standing for the line).
void loadDatabase(QVSectorArray& map, std::FILE* in);

// Writes the header and one record per sector of `map` to a fresh stream;
// ends the run with FileError(203) on any failed write.
void saveDatabase(const QVSectorArray& map, std::FILE* out);

#endif
