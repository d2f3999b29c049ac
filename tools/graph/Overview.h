// The overview of a report that stays readable however many bubbles it
// holds: one small graph per bubble in a directory, each for dot to draw
// on its own in a moment, and an index page that shows their drawings in
// report order, each under its title.
//
// The graphs are DIR/bubble-NNNN.dot, NNNN the bubble's place in the
// report (at least four digits). The index DIR/index.html shows the SVG
// that `dot -Tsvg -O DIR/*.dot` makes of each (bubble-NNNN.dot.svg), its
// title linking to the graph.
#ifndef ZARNOOK_TOOLS_GRAPH_OVERVIEW_H
#define ZARNOOK_TOOLS_GRAPH_OVERVIEW_H

#include <ostream>
#include <string>
#include <vector>

#include "BubbleReport.h"

namespace graph {

class Overview {
 public:
  // The overview in `directory` of the report named `reportName`.
  Overview(const std::string& directory, const std::string& reportName);

  // Makes the directory unless it is one already; false, with errno, if
  // it is something else or cannot be made.
  bool makeDirectory() const;

  // Where the graph of `bubble` goes.
  std::string graphPath(const report::Bubble& bubble) const;
  std::string indexPath() const;
  // The paths of the overview that could be the file `name`: the index,
  // and the graph of that name when it is named as a graph is.
  std::vector<std::string> pathsLike(const std::string& name) const;

  // Puts `bubble` in the index, after the bubbles added before it.
  void add(const report::Bubble& bubble);
  // The index page of the bubbles added.
  void writeIndex(std::ostream& out) const;

 private:
  std::string directory_;
  std::string reportName_;
  size_t count_ = 0;
  std::string entries_;  // the index's figures
};

}  // namespace graph

#endif
