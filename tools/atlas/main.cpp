// zarnook-atlas: the bubbles of a zarnook report as one page to browse,
// sort and search, or as JSON.
//
// Reads the whole report, and the map it came from when one is named,
// before it writes anything, so that bad input writes nothing; then writes
// the page or the JSON to standard output or to the file named by -o.

#include <getopt.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AtlasBubbles.h"
#include "AtlasChanges.h"
#include "AtlasJson.h"
#include "AtlasMap.h"
#include "AtlasPage.h"
#include "AtlasRoutes.h"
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
    "      --previous=REPORT\n"
    "                      compare with an earlier report of the universe\n"
    "                      (needs --json or --changes)\n"
    "      --previous-db=FILE, --previous-sectors=FILE, --previous-plots=FILE\n"
    "                      its map, to say why bubbles changed\n"
    "      --changes       write the comparison as text instead of the page\n"
    "  -o, --output=FILE   write to FILE instead of standard output (- is\n"
    "                      standard output)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "REPORT is a report written by zarnook; - reads standard input. The map\n"
    "is merged as zarnook merges /b, /w and /s. A bubble's distance is the\n"
    "fewest warps from home to its nearest entrance, one-way warps followed\n"
    "only forwards, and its route is the first in sector order of the\n"
    "shortest.\n"
    "\n"
    "Example: zarnook-atlas --sectors sectors.txt -o atlas.html bubbles.lst\n"
    "\n"
    "Exit status: 0 if the atlas was written, 1 if the report or the map\n"
    "could not be read or is malformed, or the atlas could not be written;\n"
    "2 if the command line is wrong.\n";

struct Settings {
  atlas::MapFiles map;
  std::string previous;  // the earlier report; empty: none
  atlas::MapFiles previousMap;
  bool changes = false;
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

// The options without a letter.
enum { kPrevious = 256, kPreviousDb, kPreviousSectors, kPreviousPlots,
       kChanges };

// The comparison with an earlier report needs it, an output that shows it,
// and for its map the later map too.
void checkComparison(const Settings& settings) {
  if (settings.previous.empty()) {
    if (settings.previousMap.any())
      badUsage("--previous-db, --previous-sectors and --previous-plots need "
               "--previous");
    if (settings.changes) badUsage("--changes needs --previous");
    return;
  }
  if (settings.changes && settings.json)
    badUsage("--changes and --json exclude each other");
  if (!settings.changes && !settings.json)
    badUsage("--previous needs --json or --changes");
  if (settings.previousMap.any() && !settings.map.any())
    badUsage("the earlier map needs the later one (--db, --sectors or "
             "--plots)");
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
      {"previous", required_argument, nullptr, kPrevious},
      {"previous-db", required_argument, nullptr, kPreviousDb},
      {"previous-sectors", required_argument, nullptr, kPreviousSectors},
      {"previous-plots", required_argument, nullptr, kPreviousPlots},
      {"changes", no_argument, nullptr, kChanges},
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
      case kPrevious:
        settings.previous = fileName(optarg, "earlier report");
        break;
      case kPreviousDb:
        settings.previousMap.database = fileName(optarg, "earlier database");
        break;
      case kPreviousSectors:
        settings.previousMap.sectorData =
            fileName(optarg, "earlier sector data");
        break;
      case kPreviousPlots:
        settings.previousMap.plots = fileName(optarg, "earlier plot capture");
        break;
      case kChanges:
        settings.changes = true;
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
  checkComparison(settings);
  settings.previousMap.universe = settings.map.universe;
  settings.report = cli::onlyReport(argc, argv, optind);
  return settings;
}

// The map named by `files`, read whole, with its universe's size; none
// when no file is named.
std::unique_ptr<QVSectorArray> readMap(const atlas::MapFiles& files,
                                       uint16_t& universe) {
  if (!files.any()) return nullptr;
  auto map = std::make_unique<QVSectorArray>();
  std::string error;
  if (!atlas::loadMap(files, *map, universe, error)) failure(error);
  return map;
}

// The atlas without a map, or with the map's distances and routes.
atlas::Atlas makeAtlas(const Settings& settings,
                       const std::vector<report::Bubble>& bubbles,
                       const QVSectorArray* map, uint16_t universe) {
  atlas::Atlas made;
  made.reportName = settings.report;
  std::optional<atlas::HomeRoutes> routes;
  if (map != nullptr) {
    if (settings.home > universe)
      badUsage("home sector " + std::to_string(settings.home) +
               " is outside the universe of " + std::to_string(universe) +
               " sectors");
    made.hasMap = true;
    made.universe = universe;
    made.home = uint16_t(settings.home);
    // Only the JSON shows routes so far.
    routes.emplace(*map, made.home,
                   settings.json ? atlas::HomeRoutes::Find::kRoutes
                                 : atlas::HomeRoutes::Find::kDistances);
  }
  made.bubbles = atlas::describeBubbles(
      bubbles, routes ? routes->distancesFromHome() : std::vector<int>());
  if (routes && settings.json) atlas::addRoutes(*routes, made.bubbles);
  return made;
}

// Compares the atlas with the earlier report, and with its map when one is
// named.
void compareWithPrevious(const Settings& settings, const QVSectorArray* map,
                         atlas::Atlas& made) {
  const std::vector<report::Bubble> before = cli::readBubbles(settings.previous);
  uint16_t universe = 0;
  const std::unique_ptr<QVSectorArray> mapBefore =
      readMap(settings.previousMap, universe);
  atlas::compareWith(before, mapBefore.get(), map, made);
}

// The whole output is made before anything is written, so that a failure
// leaves no half-written file behind.
void writeAtlas(const atlas::Atlas& made, const Settings& settings) {
  std::ostringstream text;
  if (settings.changes)
    atlas::writeChanges(made, settings.previous, text);
  else if (settings.json)
    atlas::writeJson(made, text);
  else
    atlas::writePage(made, text);
  cli::writeOutput(settings.output,
                   [&](std::ostream& out) { out << text.str(); });
}

}  // namespace

int main(int argc, char** argv) {
  cli::setProgram("zarnook-atlas");
  // Memory exhaustion ends the run on standard error, since standard
  // output may be the atlas.
  DivertOutOfMemory(stderr, "zarnook-atlas:", kFailed);
  std::set_new_handler([] { OutOfMemory(); });
  const Settings settings = readArguments(argc, argv);
  const std::vector<report::Bubble> bubbles = cli::readBubbles(settings.report);
  uint16_t universe = 0;
  const std::unique_ptr<QVSectorArray> map = readMap(settings.map, universe);
  atlas::Atlas made = makeAtlas(settings, bubbles, map.get(), universe);
  if (!settings.previous.empty()) compareWithPrevious(settings, map.get(), made);
  writeAtlas(made, settings);
  return 0;
}
