// zarnook: finds bubbles in a map of the game universe.
//
// main reads the command line into the settings, judges the database
// headers, validates the settings, opens the named files, and then runs the
// phases in a fixed order: load the sources, rewrite the database, set the
// one-way flags, search, trim and write the report.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/AbEnds.h"
#include "base/Globals.h"
#include "base/MemoryCap.h"
#include "base/Numbers.h"
#include "base/PhaseProgress.h"
#include "base/Progress.h"
#include "console/QVRemaps.h"
#include "io/DatabaseLock.h"
#include "io/FileNames.h"
#include "io/FileReplacement.h"
#include "map/QVSector.h"
#include "search/QVBubble.h"

namespace {

// What the command line names besides the settings.
struct RunFiles {
  std::string sectorData;              // /s
  std::string database;                // /b
  std::string auxiliary;               // /c
  std::string plots;                   // /w
  std::string report = "bubbles.lst";  // /o
  bool searchEnabled = true;           // cleared by /u
};

constexpr const char* kOptionLetters = "tuafgmxzsbcwoner";

uint16_t wholeNumber16(const char* value, UsageCode code) {
  const uint16_t n = uint16_t(readNumber(value));
  if (n == 0) BadUsage(value, code);
  return n;
}

// Applies one option, whose letter is known and not seen before.
void applyOption(char letter, const char* value, RunFiles& files) {
  switch (letter) {
    case 't':
      Globals::tunnelEntrance = true;
      break;
    case 'u':
      files.searchEnabled = false;
      break;
    case 'a':
      Globals::avoidUnexplored = true;
      break;
    case 'f':
      Globals::bogusBubbles = true;
      break;
    case 'g':
      Globals::gobbleMemory = true;
      break;
    case 'm':
      Globals::minSectors = wholeNumber16(value, kInvalidMinimum);
      break;
    case 'x':
      Globals::maxSectors = wholeNumber16(value, kInvalidMaximum);
      break;
    case 'n':
      Globals::totalSectors = wholeNumber16(value, kInvalidUniverseSize);
      break;
    case 'e': {
      const uint8_t n = uint8_t(readNumber(value));
      if (n < 1 || n > 50) BadUsage(value, kInvalidEntrances);
      Globals::maxEntrances = n;
      break;
    }
    case 'r': {
      const uint32_t n = uint32_t(readNumber(value));
      if (n == 0) BadUsage(value, kInvalidBubbleCount);
      Globals::maxBubbles = n;
      break;
    }
    case 'z': {
      // Not-a-number would pass both range tests and silently disable the
      // multi-entrance search, so it is refused like a value out of range.
      const float z = readReal(value);
      if (std::isnan(z) || z < 2.0f || z > 1000.0f)
        BadUsage(value, kInvalidMultiplier);
      Globals::entMultiplier = z;
      break;
    }
    case 's':
      files.sectorData = value;
      break;
    case 'b':
      files.database = value;
      break;
    case 'c':
      files.auxiliary = value;
      break;
    case 'w':
      files.plots = value;
      break;
    case 'o':
      files.report = value;
      break;
  }
}

// Each argument is a two-character prefix ("/m" or "-m", any case) followed
// directly by its value. The first failing argument ends the run.
RunFiles readArguments(int argc, char** argv) {
  RunFiles files;
  bool seen[256] = {};
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strlen(arg) < 2) BadUsage(arg, kInvalidParameter);
    const std::string prefix(arg, 2);
    const char letter = char(std::tolower(static_cast<unsigned char>(arg[1])));
    if (arg[0] != '/' && arg[0] != '-')
      BadUsage(prefix.c_str(), kInvalidParameter);
    if (letter == 'h' || letter == '?') BadUsage("", kUsageOnly);
    if (std::strchr(kOptionLetters, letter) == nullptr)
      BadUsage(prefix.c_str(), kInvalidParameter);
    if (seen[static_cast<unsigned char>(letter)])
      BadUsage(arg, kDuplicateOption);
    seen[static_cast<unsigned char>(letter)] = true;
    applyOption(letter, arg + 2, files);
  }
  return files;
}

// The limits must leave room for a bubble inside the universe.
void validateSettings() {
  const int minimum = Globals::minSectors;
  const int maximum = Globals::maxSectors;
  const int entrances = Globals::maxEntrances;
  const int total = Globals::totalSectors;
  if (entrances > maximum || entrances > maximum - minimum)
    BadUsage(std::to_string(entrances).c_str(), kInvalidEntrances);
  if (minimum > maximum || minimum > total || minimum < 2)
    BadUsage(std::to_string(minimum).c_str(), kInvalidMinimum);
  if (maximum > total || maximum < 2)
    BadUsage(std::to_string(maximum).c_str(), kInvalidMaximum);
}

void say(const char* text) {
  writeHeldProgress();
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void sayWaiting() {
  say("\nWaiting for another run to finish with the database...\n");
}

// A lock that cannot be had at all (a file system without locks, or one
// that refuses the kind asked for) is told on standard error, and the run
// goes on without it, as the user asked for the run.
void tellUnlocked(const std::string& name, int error) {
  if (error == 0) return;
  std::fflush(stdout);
  std::fprintf(stderr, "cannot lock %s: %s\n", name.c_str(),
               std::strerror(error));
}

// The database named by /b and the second database named by /c, opened
// for reading under the locks that make runs sharing them take turns: the
// database exclusive when other sources will be merged into it (it is then
// rewritten), shared when it is only read, and the second database shared.
// The database is null when it does not exist yet: it is new. One that
// exists but cannot be read is not new, and ends the run as a source that
// cannot be opened.
void openDatabases(const RunFiles& files, DatabasePair& databases,
                   std::FILE*& database, std::FILE*& auxiliary) {
  using Outcome = DatabaseLock::Outcome;
  const bool merged = !files.sectorData.empty() || !files.plots.empty() ||
                      !files.auxiliary.empty();
  const DatabaseLock::Access access = merged ? DatabaseLock::Access::kRewrite
                                             : DatabaseLock::Access::kRead;
  const DatabasePair::Outcomes outcomes =
      databases.open(files.database, access, files.auxiliary, sayWaiting);
  if (!files.auxiliary.empty()) {
    if (outcomes.second != Outcome::kOpened)
      CannotOpen(files.auxiliary.c_str(), kBadSourceName);
    auxiliary = databases.takeSecondStream();
    tellUnlocked(files.auxiliary, databases.secondLockFailure());
  }
  if (files.database.empty()) return;
  switch (outcomes.database) {
    case Outcome::kOpened:
      database = databases.database().takeStream();
      break;
    case Outcome::kMissing:
      break;
    case Outcome::kNotRegular:
      FileError(kInvalidDatabase);
    default:
      CannotOpen(files.database.c_str(), kBadSourceName);
  }
  tellUnlocked(files.database, databases.database().lockFailure());
}

// A database is read back only if it holds at least 100 sectors, so a new
// one is not written for a smaller universe.
void validateNewDatabase(const RunFiles& files, bool exists) {
  if (!files.database.empty() && !exists && Globals::totalSectors < 100)
    BadUsage(std::to_string(Globals::totalSectors).c_str(),
             kInvalidUniverseSize);
}

// Standard input, output and error that are closed are opened on
// /dev/null before any file is, so that no file the run opens takes their
// place and receives the console output. Where even that fails, the run
// cannot say so, and ends.
void openStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (open("/dev/null", O_RDWR) != fd) std::_Exit(4);
  }
}

// Caps the memory the run may take (see MemoryCap) at `setting`, the
// value of ZARNOOK_MEMORY_LIMIT when set, or else at what the machine can
// give. A setting that is not a size is told on standard error and left
// aside.
void capMemory(const char* setting) {
  if (setting != nullptr && *setting != '\0') {
    uint64_t bytes = 0;
    bool unlimited = false;
    if (readMemoryCap(setting, bytes, unlimited)) {
      if (!unlimited) capAddressSpace(bytes);
      return;
    }
    std::fprintf(stderr,
                 "ZARNOOK_MEMORY_LIMIT=%s is not a size: the memory the "
                 "machine can give caps the run\n",
                 setting);
  }
  const uint64_t room = memoryRoom();
  if (room != 0) capAddressSpace(mappedNow() + room);
}

// Ends the run on what went wrong reading or writing the file `name`.
void endOn(const Fault& fault, const std::string& name) {
  if (!fault.ok()) EndWith(fault, name.c_str());
}

// A database's header, read from the file named `name`.
uint16_t readHeader(std::FILE* in, const std::string& name) {
  uint16_t total = 0;
  endOn(QVSectorArray::readDatabaseHeader(in, total), name);
  return total;
}

// Loads one open source, the file named `name`, between its phase header
// and a closing newline; `read` is called with the sector table and the
// stream.
template <typename Read>
void loadSource(std::FILE*& in, const std::string& name, const char* header,
                Read read) {
  if (in == nullptr) return;
  say("\n");
  say(header);
  endOn(read(Globals::sectors, in), name);
  std::fclose(in);
  in = nullptr;
  say("\n");
}

// Loads the open sources in their fixed order, closing each.
void loadSources(const RunFiles& files, std::FILE* database,
                 std::FILE* auxiliary, std::FILE* plots,
                 std::FILE* sectorData) {
  auto readBinary = [](QVSectorArray& map, std::FILE* in) {
    return map.readBinaryData(in);
  };
  loadSource(database, files.database,
             "Reading binary data for sector:      ", readBinary);
  loadSource(auxiliary, files.auxiliary,
             "Reading auxiliary binary data for sector:      ", readBinary);
  loadSource(
      plots, files.plots,
      "Reading zero-turn plot data for path:                ",
      [](QVSectorArray& map, std::FILE* in) { return map.readPlotData(in); });
  loadSource(sectorData, files.sectorData,
             "Reading warp data for sector:      ",
             [&files](QVSectorArray& map, std::FILE* in) {
               return map.readWarpData(in, files.sectorData.c_str());
             });
}

// The merged map replaces the database as FileReplacement promises: as a
// whole by rename where it can, otherwise in place. False, with nothing
// written, when the database was `missing` when the run began and another
// run has created it meanwhile.
bool rewriteDatabase(const std::string& name, bool missing) {
  FileReplacement replacement;
  if (!replacement.open(name, missing)) {
    if (replacement.appeared()) return false;
    FileError(kCannotWriteDatabase);
  }
  say("\nWriting binary data for sector:      ");
  endOn(Globals::sectors.writeBinaryData(replacement.stream()), name);
  const bool placed = replacement.commit();
  if (!placed && !replacement.appeared()) FileError(kCannotWriteDatabase);
  say("\n");
  return placed;
}

// A text source opened again by name; one that is not a regular file (a
// FIFO) cannot be read a second time, and the run ends without writing.
std::FILE* openAgain(const std::string& name, const char* mode) {
  if (name.empty()) return nullptr;
  struct stat status;
  if (stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    FileError(kCannotWriteDatabase);
  std::FILE* in = std::fopen(name.c_str(), mode);
  if (in == nullptr) FileError(kCannotWriteDatabase);
  return in;
}

// Another run created the database after this one found it missing (which
// only a run that could not lock the database's directory allows). Rather
// than put this run's map over that one, the map is loaded again under the
// lock of the database that now exists, that database first, as if this
// run had started after the other.
// Whether the database is still missing.
bool loadAgainOverDatabase(const RunFiles& files, DatabasePair& databases) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s was created meanwhile: merging into it\n",
               files.database.c_str());
  std::FILE* database = nullptr;
  std::FILE* auxiliary = nullptr;
  openDatabases(files, databases, database, auxiliary);
  if (database != nullptr &&
      readHeader(database, files.database) != Globals::totalSectors)
    FileError(kInvalidDatabase);
  if (auxiliary != nullptr &&
      readHeader(auxiliary, files.auxiliary) != Globals::totalSectors)
    FileError(kInvalidDatabase);
  std::FILE* plots = openAgain(files.plots, "r");
  std::FILE* sectorData = openAgain(files.sectorData, "r");
  const bool missing = database == nullptr;
  Globals::sectors.rebuild(Globals::totalSectors);
  loadSources(files, database, auxiliary, plots, sectorData);
  return missing;
}

// Creating the report empties it, so a report that is one of the inputs
// (by the same name or another) is refused before anything is touched.
std::FILE* createReport(const RunFiles& files) {
  for (const std::string* input :
       {&files.sectorData, &files.plots, &files.database, &files.auxiliary})
    if (!input->empty() && sameFile(files.report, *input))
      BadUsage(files.report.c_str(), kBadReportName);
  std::FILE* report = std::fopen(files.report.c_str(), "w");
  if (report == nullptr) CannotOpen(files.report.c_str(), kBadReportName);
  return report;
}

// Where trimming and writing the report show how far they have come: on
// standard error, and only when the user watches both it and standard
// output on a terminal, so that what standard output and the files
// receive never depends on it.
std::FILE* progressTerminal() {
  return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO) ? stderr : nullptr;
}

void searchAndReport(std::FILE* report) {
  QVBubbleSet prospects(Globals::maxBubbles,
                        QVBubbleSet::Keeping::worthTrimming);
  QVBubbleSet results(Globals::maxBubbles);

  say("\nSetting one-way warp status for sector:        ");
  Globals::sectors.setOneWayStatus();
  say("\n");

  say("\nProspecting potential bubbles with entrance :        ");
  {
    const SilentKeyboard silent;
    Globals::sectors.findBubbles(prospects);
  }
  say("\n");

  if (prospects.count() > 1) {
    std::printf("\nTrimming %lu potential bubbles...\n",
                static_cast<unsigned long>(prospects.count()));
    std::fflush(stdout);
  }
  {
    PhaseProgress progress(progressTerminal(), "Trimming",
                           prospects.heldCount());
    prospects.trimBubblesTo(results, &progress);
  }
  std::printf("\nNumber of bubbles found: %lu\n",
              static_cast<unsigned long>(results.count()));
  std::fflush(stdout);

  PhaseProgress progress(progressTerminal(), "Writing the report",
                         results.count());
  for (uint32_t i = 0; i < results.count(); ++i) {
    progress.update(i);
    results[i].writeTo(report);
  }
  if (std::fclose(report) != 0) FileError(kCannotWriteReport);
}

}  // namespace

int main(int argc, char** argv) {
  openStandardDescriptors();
  InstallAbnormalEndHandlers();
  capMemory(std::getenv("ZARNOOK_MEMORY_LIMIT"));
  if (argc < 2) BadUsage("", kUsageOnly);
  const RunFiles files = readArguments(argc, argv);

  DatabasePair databases;
  std::FILE* database = nullptr;
  std::FILE* auxiliary = nullptr;
  openDatabases(files, databases, database, auxiliary);
  const bool databaseExists = database != nullptr;
  bool writeDb = !files.database.empty();

  if (database != nullptr)
    Globals::totalSectors = readHeader(database, files.database);
  if (auxiliary != nullptr) {
    const uint16_t total = readHeader(auxiliary, files.auxiliary);
    if (database != nullptr && total != Globals::totalSectors)
      FileError(kInvalidDatabase);
    Globals::totalSectors = total;
  }
  validateSettings();
  validateNewDatabase(files, databaseExists);

  std::FILE* sectorData = nullptr;
  if (!files.sectorData.empty()) {
    sectorData = std::fopen(files.sectorData.c_str(), "r");
    if (sectorData == nullptr)
      CannotOpen(files.sectorData.c_str(), kBadSourceName);
  }
  std::FILE* plots = nullptr;
  if (!files.plots.empty()) {
    plots = std::fopen(files.plots.c_str(), "r");
    if (plots == nullptr) CannotOpen(files.plots.c_str(), kBadPlotCaptureName);
  }

  const bool textSource = plots != nullptr || sectorData != nullptr;
  if (!textSource && database == nullptr && auxiliary == nullptr)
    BadUsage("", kNoSource);
  if (database != nullptr && !textSource && auxiliary == nullptr) {
    writeDb = false;
    if (!files.searchEnabled) {
      say("\nNothing to do!\n");
      return 0;
    }
  }

  std::FILE* report = files.searchEnabled ? createReport(files) : nullptr;

  Globals::sectors.rebuild(Globals::totalSectors);
  loadSources(files, database, auxiliary, plots, sectorData);

  bool missing = !databaseExists;
  while (writeDb && !rewriteDatabase(files.database, missing))
    missing = loadAgainOverDatabase(files, databases);
  databases.release();
  if (files.searchEnabled) searchAndReport(report);
  say("\n");
  if (!files.searchEnabled && files.database.empty())
    std::fputs(
        "Nothing was saved: /u writes only the database named by /b, and "
        "no /b was given.\n",
        stderr);
  return 0;
}
