// zarnook-atlas: the bubbles of a zarnook report as one page to browse,
// sort and search, or as JSON.
//
// Reads the whole report, and the map it came from when one is named,
// before it writes anything, so that bad input writes nothing; then writes
// the page or the JSON to standard output or to the file named by -o.

#include <getopt.h>

#include <cstdlib>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "AtlasBubbles.h"
#include "AtlasJson.h"
#include "AtlasMap.h"
#include "AtlasPage.h"
#include "BubbleReport.h"
#include "Companion.h"
#include "base/AbEnds.h"

namespace {

using cli::badUsage;
using cli::failure;
using cli::kFailed;

const char* const kHelp =
    "Usage: zarnook-atlas [OPTION]... REPORT\n"
    "Write the bubbles of a zarnook report as one HTML page to browse, sort\n"
    "and search them, or as JSON.\n"
    "\n"
    "  -d, --db=FILE       the binary sector database the report came from\n"
    "  -s, --sectors=FILE  its sector data file\n"
    "  -p, --plots=FILE    its capture of course plots\n"
    "  -n, --universe=N    the number of sectors in the universe, as "
    "zarnook's\n"
    "                      /n (default: the database's, else the highest\n"
    "                      sector the map names)\n"
    "  -H, --home=N        count each bubble's distance from sector N\n"
    "                      (default 1; needs a map)\n"
    "  -j, --json          write JSON instead of the page\n"
    "  -o, --output=FILE   write to FILE instead of standard output (- is\n"
    "                      standard output)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "REPORT is a report written by zarnook; - reads standard input. The map\n"
    "is merged as zarnook merges /b, /w and /s. A bubble's distance is the\n"
    "fewest warps from home to its nearest entrance, one-way warps followed\n"
    "only forwards.\n"
    "\n"
    "Example: zarnook-atlas --sectors sectors.txt -o atlas.html bubbles.lst\n"
    "\n"
    "Exit status: 0 if the atlas was written, 1 if the report or the map\n"
    "could not be read or is malformed, or the atlas could not be written;\n"
    "2 if the command line is wrong.\n";

struct Settings {
  atlas::MapFiles map;
  long home = 1;
  bool homeGiven = false;
  bool json = false;
  std::string output = "-";  // "-": standard output
  std::string report;
};

std::string fileName(const char* text, const char* what) {
  if (*text == '\0') badUsage(std::string("empty ") + what + " file name");
  return text;
}

Settings readArguments(int argc, char** argv) {
  static const option kOptions[] = {
      {"db", required_argument, nullptr, 'd'},
      {"sectors", required_argument, nullptr, 's'},
      {"plots", required_argument, nullptr, 'p'},
      {"universe", required_argument, nullptr, 'n'},
      {"home", required_argument, nullptr, 'H'},
      {"json", no_argument, nullptr, 'j'},
      {"output", required_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0}};
  Settings settings;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":d:s:p:n:H:jo:hV", kOptions, nullptr)) !=
         -1) {
    switch (c) {
      case 'd':
        settings.map.database = fileName(optarg, "database");
        break;
      case 's':
        settings.map.sectorData = fileName(optarg, "sector data");
        break;
      case 'p':
        settings.map.plots = fileName(optarg, "plot capture");
        break;
      case 'n':
        settings.map.universe =
            uint16_t(cli::smallNumber(optarg, "universe size"));
        break;
      case 'H':
        settings.home = cli::smallNumber(optarg, "home sector");
        settings.homeGiven = true;
        break;
      case 'j':
        settings.json = true;
        break;
      case 'o':
        settings.output = fileName(optarg, "output");
        break;
      case 'h':
        std::cout << kHelp;
        std::exit(0);
      case 'V':
        std::cout << "zarnook-atlas " << ZARNOOK_VERSION << "\n";
        std::exit(0);
      default:
        cli::badOption(c, argv);
    }
  }
  if (!settings.map.any()) {
    if (settings.homeGiven)
      badUsage("--home needs a map (--db, --sectors or --plots)");
    if (settings.map.universe != 0)
      badUsage("--universe needs a map (--db, --sectors or --plots)");
  }
  settings.report = cli::onlyReport(argc, argv, optind);
  return settings;
}

// The atlas without a map, or with the map's distances from home.
atlas::Atlas makeAtlas(const Settings& settings,
                       const std::vector<report::Bubble>& bubbles) {
  atlas::Atlas made;
  made.reportName = settings.report;
  std::vector<int> warpsFromHome;
  if (settings.map.any()) {
    QVSectorArray map;
    std::string error;
    if (!atlas::loadMap(settings.map, map, made.universe, error))
      failure(error);
    if (settings.home > made.universe)
      badUsage("home sector " + std::to_string(settings.home) +
               " is outside the universe of " + std::to_string(made.universe) +
               " sectors");
    made.hasMap = true;
    made.home = uint16_t(settings.home);
    warpsFromHome = atlas::warpsFrom(map, made.home);
  }
  made.bubbles = atlas::describeBubbles(bubbles, warpsFromHome);
  return made;
}

// The whole output is made before anything is written, so that a failure
// leaves no half-written file behind.
void writeAtlas(const atlas::Atlas& made, const Settings& settings) {
  std::ostringstream text;
  if (settings.json)
    atlas::writeJson(made, text);
  else
    atlas::writePage(made, text);
  cli::writeOutput(settings.output,
                   [&](std::ostream& out) { out << text.str(); });
}

}  // namespace

int main(int argc, char** argv) {
  // Memory exhaustion ends the run on standard error, since standard
  // output may be the atlas.
  cli::setProgram("zarnook-atlas");
  DivertOutOfMemory(stderr, "zarnook-atlas:", kFailed);
  std::set_new_handler([] { OutOfMemory(); });
  const Settings settings = readArguments(argc, argv);
  const std::vector<report::Bubble> bubbles = cli::readBubbles(settings.report);
  writeAtlas(makeAtlas(settings, bubbles), settings);
  return 0;
}
