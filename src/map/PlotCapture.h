// The capture of course plots. Each block is a start line "FM s", a line
// "TO d" and the route from s to d over any number of lines, ended early by
// a line "***". Tokens are separated by blanks and '>'; a route step in
// parentheses is a sector the player has not explored. Also defines the
// sector table's entry point readPlotData.
#ifndef ZARNOOK_MAP_PLOTCAPTURE_H
#define ZARNOOK_MAP_PLOTCAPTURE_H

#include <cstdio>

#include "base/Fault.h"

class ProgressSink;
class QVSectorArray;

// Reads the whole stream from its beginning and adds a warp to `map` for
// every step of every route; every step after the first sets its sector's
// explored flag. A block whose second line is not "TO" is skipped, and that
// line is looked at again as a possible start line. Shows each route's
// start and destination on `progress`. Stops at the first bad data, failed
// read, route cut short by the end of the file or seventh warp of a
// sector, and returns it.
Fault loadPlotCapture(QVSectorArray& map, std::FILE* in,
                      ProgressSink& progress);

#endif
