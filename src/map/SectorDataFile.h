// The sector data file: one line per explored sector, "sector target ...",
// separated by blanks. Lines whose first token is no sector number are
// skipped. Also defines the sector table's entry point readWarpData.
#ifndef ZARNOOK_MAP_SECTORDATAFILE_H
#define ZARNOOK_MAP_SECTORDATAFILE_H

#include <cstdio>

#include "base/Fault.h"

class ProgressSink;
class QVSectorArray;

// Reads the whole stream from its beginning: marks each listed sector
// explored and adds its warps to `map` in pairs. Shows on `progress` the
// sector of every 50th sector line, and at the end the first token of the
// last line that had one. Stops at the first bad data (a sector number
// beyond the map included), failed read or seventh warp of a sector, and
// returns it. Lines that hold a tab load as they read (their warps after
// the tab are lost): once the file is read, one warning on standard error
// names the file `name`, the first such line and how many there are.
Fault loadSectorDataFile(QVSectorArray& map, std::FILE* in, const char* name,
                         ProgressSink& progress);

#endif
