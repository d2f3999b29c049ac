// zarnook-graph: draws the bubbles of a zarnook report as a Graphviz graph.
//
// Reads the report one bubble at a time and writes the DOT text of each
// bubble asked for as it is read, to standard output or to the file named
// by -o, or one graph per bubble into the directory named by --split. The
// output appears only whole (see cli::Output), so that a malformed report
// writes nothing.

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "BubbleGraph.h"
#include "BubbleReport.h"
#include "Companion.h"
#include "Overview.h"

namespace {

using cli::badUsage;
using cli::failure;

const char* const kHelp =
    "Usage: zarnook-graph [OPTION]... REPORT\n"
    "Draw the bubbles of a zarnook report as a Graphviz graph (DOT).\n"
    "\n"
    "  -e, --entrance=N   only the bubbles whose primary entrance is sector N\n"
    "  -l, --largest      only the bubble with the most sectors (the first\n"
    "                     of them on a tie)\n"
    "  -c, --columns=N    put N bubbles in each row of the picture (default:\n"
    "                     the square root of three times their number,\n"
    "                     rounded up)\n"
    "  -o, --output=FILE  write the graph to FILE instead of standard output\n"
    "                     (- is standard output)\n"
    "  -s, --split=DIR    write one graph per bubble into DIR, and\n"
    "                     DIR/index.html showing them all once drawn with\n"
    "                     dot -Tsvg -O DIR/*.dot\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "REPORT is a report written by zarnook; - reads standard input.\n"
    "Each bubble is a box, several in rows. Entrances are double circles at\n"
    "the top, members are ranked by their distance from the entrances, back\n"
    "doors are shown as (n), unexplored sectors as [n]; lines are two-way\n"
    "warps, arrows one-way warps, dashed lines warps that leave the bubble,\n"
    "thick arrows one-way warps that leave it.\n"
    "\n"
    "Example: zarnook-graph --largest bubbles.lst | dot -Tsvg -o bubble.svg\n"
    "\n"
    "The output appears only whole, and never over the report.\n"
    "\n"
    "Exit status: 0 if the graph was written, 1 if the report could not be\n"
    "read or is malformed, no bubble matches, or the graph could not be\n"
    "written; 2 if the command line is wrong.\n";

struct Settings {
  long entrance = 0;  // 0: every bubble
  bool largest = false;
  unsigned columns = 0;      // 0: as many as make a square grid
  std::string output = "-";  // "-": standard output
  std::string split;         // the overview's directory; empty: none
  std::string report;
};

Settings readArguments(int argc, char** argv) {
  static const option kOptions[] = {
      {"entrance", required_argument, nullptr, 'e'},
      {"largest", no_argument, nullptr, 'l'},
      {"columns", required_argument, nullptr, 'c'},
      {"output", required_argument, nullptr, 'o'},
      {"split", required_argument, nullptr, 's'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  Settings settings;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":e:lc:o:s:hV", kOptions, nullptr)) != -1) {
    switch (c) {
      case 'e':
        settings.entrance = cli::smallNumber(optarg, "sector number");
        break;
      case 'l':
        settings.largest = true;
        break;
      case 'c':
        settings.columns =
            unsigned(cli::smallNumber(optarg, "number of columns"));
        break;
      case 'o':
        settings.output = optarg;
        if (settings.output.empty()) badUsage("empty output file name");
        break;
      case 's':
        settings.split = optarg;
        if (settings.split.empty()) badUsage("empty directory name");
        break;
      case 'h':
        std::cout << kHelp;
        std::exit(0);
      case 'V':
        std::cout << "zarnook-graph " << ZARNOOK_VERSION << "\n";
        std::exit(0);
      default:
        cli::badOption(c, argv);
    }
  }
  if (settings.entrance != 0 && settings.largest)
    badUsage("--entrance and --largest do not go together");
  if (!settings.split.empty() && settings.output != "-")
    badUsage("--split and --output do not go together");
  if (!settings.split.empty() && settings.columns != 0)
    badUsage("--split and --columns do not go together");
  settings.report = cli::onlyReport(argc, argv, optind);
  return settings;
}

// Whether the bubble is one the command line asks for, --largest aside.
bool wanted(const graph::Bubble& bubble, const Settings& settings) {
  return settings.entrance == 0 || bubble.primaryEntrance() == settings.entrance;
}

// Reads the report one bubble at a time and gives `draw` each bubble
// asked for, as it is read; the largest alone is kept until the end. Says
// so when none is asked for.
void forEachChosen(const Settings& settings,
                   const std::function<void(const graph::Bubble&)>& draw) {
  report::ReportFile file;
  cli::openReport(settings.report, file);
  graph::Bubble bubble;
  graph::Bubble largest;
  size_t drawn = 0;
  while (cli::nextBubble(file, bubble)) {
    if (!wanted(bubble, settings)) continue;
    if (!settings.largest) {
      draw(bubble);
    } else if (drawn == 0 || bubble.memberCount > largest.memberCount) {
      largest = std::move(bubble);
    }
    ++drawn;
  }
  if (settings.largest && drawn != 0) draw(largest);
  if (settings.entrance != 0 && drawn == 0)
    failure("no bubble in " + settings.report + " has its entrance at " +
            std::to_string(settings.entrance));
  if (settings.largest && drawn == 0)
    failure(settings.report + " holds no bubble");
}

void writeGraph(const Settings& settings) {
  cli::Output output(settings.output, {{"report", settings.report}});
  graph::DotWriter writer(output.stream());
  forEachChosen(settings, [&](const graph::Bubble& bubble) {
    writer.add(bubble);
    output.check();
  });
  writer.finish(settings.columns);
  output.finish();
}

// One graph per bubble in the directory, each written whole as it is
// read, and the index page last.
void writeOverview(const Settings& settings) {
  const std::vector<cli::Input> inputs = {{"report", settings.report}};
  graph::Overview overview(settings.split, settings.report);
  // Each file is refused as it is opened; the report's own name in the
  // directory is checked first, so that nothing is written before.
  for (const std::string& path : overview.pathsLike(settings.report))
    cli::refuseInputs(path, inputs);
  if (!overview.makeDirectory())
    failure("cannot make the directory " + settings.split + ": " +
            std::strerror(errno));
  forEachChosen(settings, [&](const graph::Bubble& bubble) {
    cli::Output picture(overview.graphPath(bubble), inputs);
    graph::DotWriter writer(picture.stream());
    writer.add(bubble);
    writer.finish(1);
    picture.finish();
    overview.add(bubble);
  });
  cli::Output index(overview.indexPath(), inputs);
  overview.writeIndex(index.stream());
  index.finish();
}

}  // namespace

int main(int argc, char** argv) {
  cli::start("zarnook-graph");
  const Settings settings = readArguments(argc, argv);
  if (settings.split.empty())
    writeGraph(settings);
  else
    writeOverview(settings);
  return 0;
}
