// Drawing bubbles: a Graphviz graph (DOT) of the bubbles read from a report,
// for dot to lay out from the entrances down.
//
// Each bubble is a cluster. Its entrances are double circles on the top
// rank; every other member sits on the rank of its distance from the nearest
// entrance, counted over the warps the report shows. Two-way warps are plain
// lines, one per pair; one-way warps are arrows. Back doors are labelled
// "(n)" and unexplored sectors "[n]", as the report marks them. Warps that
// leave the bubble are dashed and end at grey sectors outside the cluster;
// outside neighbours of an entrance are drawn above it.
#ifndef ZARNOOK_TOOLS_GRAPH_BUBBLEGRAPH_H
#define ZARNOOK_TOOLS_GRAPH_BUBBLEGRAPH_H

#include <ostream>
#include <vector>

#include "BubbleReport.h"

namespace graph {

// The drawing works on the bubbles as the report reader gives them.
using report::Bubble;
using report::OutWarp;
using report::Sector;
using report::SectorLine;
using report::WarpMark;

// Writes one graph holding every bubble of `bubbles`, in their order. The
// same bubbles always give the same bytes.
void writeDot(const std::vector<const Bubble*>& bubbles, std::ostream& out);

}  // namespace graph

#endif
