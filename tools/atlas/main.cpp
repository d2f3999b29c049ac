// zarnook-atlas: the bubbles of a zarnook report as one page to browse,
// sort and search, or as JSON or CSV, or compared with an earlier report.
//
// Reads the map the report came from, when one is named, then the report:
// whole for the page, which holds every bubble, and for a comparison, which
// needs both reports whole; one bubble at a time otherwise, for JSON and
// CSV (a bubble's route needs only the map's searches from home, made
// first). The output appears only once the whole of it is written (see
// cli::Output), so that bad input writes nothing.

#include <getopt.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtlasBubbles.h"
#include "AtlasChanges.h"
#include "AtlasCsv.h"
#include "AtlasJson.h"
#include "AtlasMap.h"
#include "AtlasMapCode.h"
#include "AtlasPage.h"
#include "AtlasRoutes.h"
#include "BubbleReport.h"
#include "Companion.h"

namespace {

using cli::badUsage;
using cli::failure;
using cli::kFailed;

const char* const kHelp =
    "Usage: zarnook-atlas [OPTION]... REPORT\n"
    "Write the bubbles of a zarnook report as one HTML page to browse, sort\n"
    "and search them, or as JSON or CSV.\n"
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
    "  -c, --csv           write CSV instead of the page\n"
    "      --previous=REPORT\n"
    "                      compare with an earlier report of the universe\n"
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
    "The output appears only whole, and never over an input. A report\n"
    "sector beyond the map's universe is refused; bubbles the map links to\n"
    "the outside by warps the report does not show are marked, with a\n"
    "warning.\n"
    "\n"
    "Exit status: 0 if the atlas was written, 1 if the report or the map\n"
    "could not be read, is malformed or of another universe, or the atlas\n"
    "could not be written; 2 if the command line is wrong.\n";

struct Settings {
  atlas::MapFiles map;
  std::string previous;  // the earlier report; empty: none
  atlas::MapFiles previousMap;
  bool changes = false;
  long home = 1;
  bool homeGiven = false;
  bool json = false;
  bool csv = false;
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

// The comparison with an earlier report needs it, one output at a time,
// and for its map the later map too.
void checkComparison(const Settings& settings) {
  if (settings.previous.empty()) {
    if (settings.previousMap.any())
      badUsage("--previous-db, --previous-sectors and --previous-plots need "
               "--previous");
    if (settings.changes) badUsage("--changes needs --previous");
    return;
  }
  if (settings.changes && (settings.json || settings.csv))
    badUsage(std::string("--changes and ") +
             (settings.json ? "--json" : "--csv") + " exclude each other");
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
      {"csv", no_argument, nullptr, 'c'},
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
  while ((c = getopt_long(argc, argv, ":d:s:p:n:H:jco:hV", kOptions,
                          nullptr)) != -1) {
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
      case 'c':
        settings.csv = true;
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
  if (settings.json && settings.csv)
    badUsage("--json and --csv do not go together");
  checkComparison(settings);
  settings.previousMap.universe = settings.map.universe;
  settings.report = cli::onlyReport(argc, argv, optind);
  return settings;
}

// Every file the run reads, which its output must not be.
std::vector<cli::Input> inputsOf(const Settings& settings) {
  return {{"report", settings.report},
          {"database", settings.map.database},
          {"sector data file", settings.map.sectorData},
          {"plot capture", settings.map.plots},
          {"earlier report", settings.previous},
          {"earlier database", settings.previousMap.database},
          {"earlier sector data file", settings.previousMap.sectorData},
          {"earlier plot capture", settings.previousMap.plots}};
}

// The map, when one is named, and what it tells of each bubble: its
// distance from home and, for the outputs that show it, its route; whether
// the report still fits it.
class MapCheck {
 public:
  // Reads the map and fills in the head of `atlas`.
  MapCheck(const Settings& settings, atlas::Atlas& atlas)
      : reportName_(settings.report) {
    if (!settings.map.any()) return;
    std::string error;
    if (!atlas::loadMap(settings.map, map_, universe_, error))
      failure(error);
    if (settings.home > universe_)
      badUsage("home sector " + std::to_string(settings.home) +
               " is outside the universe of " + std::to_string(universe_) +
               " sectors");
    atlas.hasMap = true;
    atlas.universe = universe_;
    atlas.home = uint16_t(settings.home);
    // The page finds its routes itself (page/routes.js), and the
    // terminal's summary shows none.
    withRoutes_ = settings.json || settings.csv;
    routes_.emplace(map_, atlas.home,
                    withRoutes_ ? atlas::HomeRoutes::Find::kRoutes
                                : atlas::HomeRoutes::Find::kDistances);
  }

  // The map; null when none is named.
  const QVSectorArray* map() const { return routes_ ? &map_ : nullptr; }

  // The map's compact form for the page; empty when none is named.
  std::string mapCode() const {
    return routes_ ? atlas::encodeMap(map_, universe_) : std::string();
  }

  // The facts of `bubble`. A sector beyond the map's universe ends the
  // run: the report is of another universe, and its distances would be
  // wrong.
  atlas::BubbleFacts facts(const report::Bubble& bubble) {
    if (!routes_) return atlas::describeBubble(bubble, {});
    atlas::BubbleFacts facts =
        atlas::describeBubble(bubble, routes_->distancesFromHome());
    if (const report::Sector beyond = atlas::firstBeyond(bubble, universe_))
      failure(reportName_ + ":" + std::to_string(bubble.headlineLine) +
              ": bubble " + std::to_string(bubble.ordinal) + " names sector " +
              std::to_string(beyond) + ", beyond the map's universe of " +
              std::to_string(universe_) + " sectors");
    facts.mapDisagrees = atlas::mapDisagrees(map_, bubble);
    if (facts.mapDisagrees && disagreeing_++ == 0)
      firstDisagreeing_ = "bubble " + std::to_string(bubble.ordinal) + " (" +
                          bubble.title() + ")";
    if (withRoutes_) atlas::addRoute(*routes_, facts);
    return facts;
  }

  // One warning for all the bubbles the map disagrees with.
  void warn() const {
    if (disagreeing_ == 0) return;
    std::cerr << "zarnook-atlas: warning: the map links "
              << (disagreeing_ == 1 ? "1 bubble" : std::to_string(disagreeing_) +
                                                       " bubbles")
              << " of " << reportName_
              << " to the outside by warps the report does not show, first "
              << firstDisagreeing_ << "; the atlas marks "
              << (disagreeing_ == 1 ? "it" : "them") << "\n";
  }

 private:
  std::string reportName_;
  QVSectorArray map_;
  uint16_t universe_ = 0;
  bool withRoutes_ = false;
  std::optional<atlas::HomeRoutes> routes_;  // with a map
  size_t disagreeing_ = 0;
  std::string firstDisagreeing_;
};

// The whole report `name`, each bubble without its growth room.
std::vector<report::Bubble> readReport(const std::string& name) {
  report::ReportFile file;
  cli::openReport(name, file);
  std::vector<report::Bubble> bubbles;
  for (report::Bubble bubble; cli::nextBubble(file, bubble);) {
    bubble.lines.shrink_to_fit();
    bubbles.push_back(std::move(bubble));
  }
  return bubbles;
}

// Compares the atlas, whose bubbles are all described, with the earlier
// report, and with its map when one is named.
void compareWithPrevious(const Settings& settings, const QVSectorArray* map,
                         atlas::Atlas& made) {
  const std::vector<report::Bubble> before = readReport(settings.previous);
  if (!settings.previousMap.any()) {
    atlas::compareWith(before, nullptr, map, made);
    return;
  }
  QVSectorArray mapBefore;
  uint16_t universe = 0;
  std::string error;
  if (!atlas::loadMap(settings.previousMap, mapBefore, universe, error))
    failure(error);
  atlas::compareWith(before, &mapBefore, map, made);
}

// The JSON or CSV of the atlas's bubbles, described already.
template <class Writer>
void writeWhole(const atlas::Atlas& made, std::ostream& out) {
  Writer writer(made, out);
  for (const atlas::BubbleFacts& facts : made.bubbles) writer.add(facts);
  writer.finish();
}

// The page, which holds every bubble, and the comparison, which needs
// every bubble of both reports: the whole report is read first.
void writeFromWholeReport(const Settings& settings, atlas::Atlas& made,
                          MapCheck& check, cli::Output& output) {
  const std::vector<report::Bubble> bubbles = readReport(settings.report);
  made.bubbles.reserve(bubbles.size());
  for (const report::Bubble& bubble : bubbles)
    made.bubbles.push_back(check.facts(bubble));
  if (!settings.previous.empty())
    compareWithPrevious(settings, check.map(), made);
  std::ostream& out = output.stream();
  if (settings.changes)
    atlas::writeChanges(made, settings.previous, out);
  else if (settings.json)
    writeWhole<atlas::JsonWriter>(made, out);
  else if (settings.csv)
    writeWhole<atlas::CsvWriter>(made, out);
  else
    atlas::writePage(made, check.mapCode(), out);
}

// JSON and CSV without a comparison are written bubble by bubble as the
// report is read.
template <class Writer>
void writeEachBubble(const Settings& settings, const atlas::Atlas& made,
                     MapCheck& check, cli::Output& output) {
  Writer writer(made, output.stream());
  report::ReportFile file;
  cli::openReport(settings.report, file);
  for (report::Bubble bubble; cli::nextBubble(file, bubble);) {
    writer.add(check.facts(bubble));
    output.check();
  }
  writer.finish();
}

}  // namespace

int main(int argc, char** argv) {
  cli::start("zarnook-atlas");
  const Settings settings = readArguments(argc, argv);
  cli::Output output(settings.output, inputsOf(settings));
  atlas::Atlas made;
  made.reportName = settings.report;
  MapCheck check(settings, made);
  const bool streamed = settings.previous.empty();
  if (streamed && settings.json)
    writeEachBubble<atlas::JsonWriter>(settings, made, check, output);
  else if (streamed && settings.csv)
    writeEachBubble<atlas::CsvWriter>(settings, made, check, output);
  else
    writeFromWholeReport(settings, made, check, output);
  output.finish();
  check.warn();
  return 0;
}
