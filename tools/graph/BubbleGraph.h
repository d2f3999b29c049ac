// Drawing bubbles: a Graphviz graph (DOT) of the bubbles read from a report,
// for dot to lay out from the entrances down.
//
// Each bubble is a cluster. Its entrances are double circles on the top
// rank; every other member sits on the rank of its distance from the nearest
// entrance, counted over the warps the report shows. Two-way warps are plain
// lines, one per pair; one-way warps are arrows. Back doors are labelled
// "(n)" and unexplored sectors "[n]", as the report marks them. Warps that
// leave the bubble are dashed and end at grey sectors outside the cluster;
// outside neighbours of an entrance are drawn above it. A one-way warp that
// leaves the bubble is drawn thick, and so is the back door it starts from:
// a back door whose one-way warps all stay inside is only outlined.
// Several bubbles are packed into a grid, one cell each, in report order.
#ifndef ZARNOOK_TOOLS_GRAPH_BUBBLEGRAPH_H
#define ZARNOOK_TOOLS_GRAPH_BUBBLEGRAPH_H

#include <cstddef>
#include <ostream>
#include <vector>

#include "BubbleReport.h"

namespace graph {

// The drawing works on the bubbles as the report reader gives them.
using report::Bubble;
using report::OutWarp;
using report::Sector;
using report::SectorSet;
using report::SectorLine;
using report::WarpMark;

// Writes one graph of bubbles given one at a time, holding none of them.
// The same bubbles and columns always give the same bytes.
class DotWriter {
 public:
  // Starts the graph on `out`.
  explicit DotWriter(std::ostream& out);
  // Draws `bubble` as the next cell of the grid.
  void add(const Bubble& bubble);
  // Ends the graph, with `columns` bubbles to a row of the grid; 0 means
  // gridColumns() of their number.
  void finish(unsigned columns);

 private:
  std::ostream& out_;
  size_t count_ = 0;
};

// The columns of a grid of `bubbles` bubbles: the square root of three times
// their number, rounded up, but no more than there are bubbles; the usual
// bubbles being about twice as high as wide, the picture is about square.
unsigned gridColumns(size_t bubbles);

}  // namespace graph

#endif
