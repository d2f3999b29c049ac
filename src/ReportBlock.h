// The report block of a bubble: the headline with its size and entrances,
// the list of its members (back doors in parentheses), and one detail line
// per sector with its one-way warps in and all its warps out, marked as
// one-way "( )", to an entrance "{ }" or to an unexplored sector "[ ]".
#ifndef ZARNOOK_REPORTBLOCK_H
#define ZARNOOK_REPORTBLOCK_H

#include <cstdio>

class QVBubble;

// Writes the block of `bubble` to the report, reading its sectors' warps and
// flags from the sector table; ends the run with FileError(202) if the
// report stream has failed.
void writeReportBlock(const QVBubble& bubble, std::FILE* report);

#endif
