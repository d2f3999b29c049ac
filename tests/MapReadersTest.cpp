// The map's readers and writer in process: what each returns for bad data
// and failed reads (the abnormal end the program then takes, with its
// text), what it loaded before, and the progress it shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/AbEnds.h"
#include "base/Fault.h"
#include "base/Progress.h"
#include "map/QVSector.h"
#include "Files.h"

namespace {

using Stream = testsupport::TemporaryStream;

// Every counter a reader shows, as text.
class Recorded : public ProgressSink {
 public:
  // Each counter value is appended in brackets, so a test can compare the whole sequence a reader
  // showed as one string, e.g. "[50][100]".
  void show(unsigned long value) override {
    shown += "[" + std::to_string(value) + "]";
  }
  // Keeps the text from its fifteenth character on, so a plot reader's path shows as "[    1 ->
  // 3]".
  void showText(const char* text, size_t length) override {
    shown += "[" + std::string(text, length).substr(14) + "]";
  }
  std::string shown;
};

// Picks which of the three QVSectorArray readers load() calls.
enum class Reader { kSectorData, kPlots, kDatabase };

// A 16-byte database record whose only nonzero bytes are 4 and 5, holding `slot` low byte first:
// slot 200 gives 0xC8 then 0x00.
std::string record(uint16_t slot) {
  std::string bytes(16, '\0');
  bytes[4] = char(slot & 0xFF);
  bytes[5] = char(slot >> 8);
  return bytes;
}

// Loads `bytes` with `reader` into a fresh table of 100 sectors.
Fault load(Reader reader, const std::string& bytes, QVSectorArray& map,
           ProgressSink& progress) {
  // Rebuilt on every call, so each case starts from an empty table of 100 sectors; that count is
  // the universe that 101, 200 and 300 exceed.
  map.rebuild(100);
  Stream in(bytes);
  switch (reader) {
    case Reader::kSectorData:
      return map.readWarpData(in.get(), "sectors.txt", progress);
    case Reader::kPlots:
      return map.readPlotData(in.get(), progress);
    // kDatabase: the stream still starts with the 16 header bytes.
    default:
      return map.readBinaryData(in.get(), progress);
  }
}

TEST(MapReaders, EachFaultIsTheEndTheProgramTakes) {
  const std::string header(16, 'h');  // skipped: the caller judged it
  struct Case {
    const char* what;
    Reader reader;
    std::string bytes;
    Fault::Kind kind;
    unsigned long code;
    const char* data;
    unsigned long line;
  };
  using K = Fault::Kind;
  const Case cases[] = {
      {"warp to 0", Reader::kSectorData, "1 2\n5 0\n", K::kBadSector,
       kNotAnInteger, "0", 2},
      {"sector beyond", Reader::kSectorData, "1 2\n101 5\n", K::kBadSector,
       kBeyondUniverse, "101", 2},
      {"warp beyond", Reader::kSectorData, "5 101\n", K::kBadSector,
       kBeyondUniverse, "101", 1},
      {"negative sector", Reader::kSectorData, "x\n-1 5\n", K::kBadSector,
       kBeyondUniverse, "-1", 2},
      {"seven warps", Reader::kSectorData, "1 2 3 4 5 6 7\n1 8\n",
       K::kFileError, kTooManyWarps, "", 0},
      {"overlong line", Reader::kSectorData, std::string(255, '1') + "\n",
       K::kFileError, kCannotReadSource, "", 0},
      {"route from elsewhere", Reader::kPlots, "FM > 1\nTO > 5\n2 > 5\n",
       K::kBadSector, kMalformedPlot, "N/A", 3},
      {"start line without sector", Reader::kPlots, "FM\n", K::kBadSector,
       kMalformedPlot, "N/A", 1},
      {"open parenthesis", Reader::kPlots, "FM 1\nTO 3\n1 (2\n", K::kBadSector,
       kMalformedPlot, "(2", 3},
      {"step 0", Reader::kPlots, "FM 1\nTO 3\n1 (0) 3\n", K::kBadSector,
       kNotAnInteger, "0", 3},
      {"destination beyond", Reader::kPlots, "FM 1\nTO 300\n", K::kBadSector,
       kBeyondUniverse, "300", 2},
      {"route cut short", Reader::kPlots, "FM 1\nTO 3\n1 2\n", K::kFileError,
       kCannotReadSource, "", 0},
      {"slot beyond", Reader::kDatabase, header + record(2) + record(200),
       K::kBadSector, kBeyondUniverse, "200", 2},
      {"records cut short", Reader::kDatabase, header + record(2),
       K::kFileError, kCannotReadSource, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QVSectorArray map;
    const Fault fault = load(c.reader, c.bytes, map, noProgress());
    EXPECT_EQ(c.kind, fault.kind);
    EXPECT_EQ(c.code, fault.code);
    EXPECT_EQ(c.data, fault.data);
    EXPECT_EQ(c.line, fault.line);
    EXPECT_EQ(0, fault.error) << "a file without a failed read has no reason";
    // Only bad-sector faults are expected to carry the universe size.
    if (c.kind == K::kBadSector) {
      EXPECT_EQ(100u, fault.universe);
    }
  }
}

TEST(MapReaders, FaultTextIsTheProgramsOwn) {
  QVSectorArray map;
  EXPECT_EQ(
      "\n\nBad sector data on line 2: 101\n\n"
      "Exceeds number of sectors (100).\n",
      FaultText(load(Reader::kSectorData, "1 2\n101 5\n", map, noProgress())));
  EXPECT_EQ("\n\nError reading sector file.\n",
            FaultText(load(Reader::kPlots, "FM 1\nTO 3\n", map, noProgress())));
  // A default Fault has no text.
  EXPECT_EQ("", FaultText(Fault()));
}

// What was read before the fault stays in the table, and the progress
// shown until then was shown.
TEST(MapReaders, WhatWasReadBeforeTheFaultStays) {
  std::string sectors;
  // A ring of 60 sectors, each warping to the next, so sector 60 warps to 1; the bad line "61 0"
  // follows it.
  for (int s = 1; s <= 60; ++s)
    sectors += std::to_string(s) + " " + std::to_string(s % 60 + 1) + "\n";
  QVSectorArray map;
  Recorded progress;
  const Fault fault =
      load(Reader::kSectorData, sectors + "61 0\n", map, progress);
  EXPECT_EQ(kNotAnInteger, fault.code);
  EXPECT_EQ("[50]", progress.shown);
  EXPECT_TRUE(map.sector(60).hasOutWarp(1));
  EXPECT_EQ(1, map.sector(61).explored) << "marked before its warps are read";
}

TEST(MapReaders, ProgressOfEachReader) {
  QVSectorArray map;
  Recorded sectors;
  EXPECT_TRUE(load(Reader::kSectorData, "7 8\nx\n", map, sectors).ok());
  EXPECT_EQ("[0]", sectors.shown) << "the first token of the last line";
  Recorded plots;
  EXPECT_TRUE(
      load(Reader::kPlots, "FM 1\nTO 3\n1 2 3\nFM 3\nTO 4\n3 4\n", map, plots)
          .ok());
  EXPECT_EQ("[    1 ->     3][    3 ->     4]", plots.shown);
  std::string database(16, 'h');
  // Records are written in reverse: the record for sector s warps to 101 - s, so sector 100 warps
  // to 1, checked below.
  for (int s = 1; s <= 100; ++s) database += record(uint16_t(101 - s));
  Recorded records;
  EXPECT_TRUE(load(Reader::kDatabase, database, map, records).ok());
  EXPECT_EQ("[50][100]", records.shown);
  EXPECT_TRUE(map.sector(100).hasOutWarp(1));
}

// A database that cannot be written is FileError(203); one written
// whole reads back with its header.
TEST(MapWriter, FailedWriteIsTold) {
  QVSectorArray map;
  map.rebuild(100);
  map.addWarp(1, 2);
  // Every write to /dev/full fails for lack of space.
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  // Unbuffered, so the failure shows at the write call inside writeBinaryData rather than later at
  // fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  const Fault fault = map.writeBinaryData(full, noProgress());
  std::fclose(full);
  EXPECT_EQ(Fault::Kind::kFileError, fault.kind);
  EXPECT_EQ(kCannotWriteDatabase, fault.code);

  // A second, successful write goes to a temporary stream, which is then read back.
  Stream out("");
  Recorded progress;
  ASSERT_TRUE(map.writeBinaryData(out.get(), progress).ok());
  EXPECT_EQ("[50][100]", progress.shown);
  // Writing left the position at the end; rewinding lets the header be read from the start.
  std::rewind(out.get());
  uint16_t sectors = 0;
  // The header read back must report the 100 sectors of the table that was written.
  ASSERT_TRUE(QVSectorArray::readDatabaseHeader(out.get(), sectors).ok());
  EXPECT_EQ(100u, sectors);
}

}  // namespace
