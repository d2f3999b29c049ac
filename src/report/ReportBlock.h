// The report block of a bubble: the headline with its size and entrances,
// the list of its members (back doors in parentheses), and one detail line
// per sector with its one-way warps in and all its warps out, marked as
// one-way "( )", to an entrance "{ }" or to an unexplored sector "[ ]".
// Also defines the bubble's entry point writeTo.
#ifndef ZARNOOK_REPORT_REPORTBLOCK_H
#define ZARNOOK_REPORT_REPORTBLOCK_H

#include <cstdio>

class QVBubble;
class QVSectorArray;

// Writes the block of `bubble` to the report, reading its sectors' warps and
// flags from `table`; with `bogus` (/f) the headline calls it a bogus
// bubble. Ends the run with FileError(202) if the report stream has failed.
void writeReportBlock(const QVBubble& bubble, const QVSectorArray& table,
                      bool bogus, std::FILE* report);

#endif
