// The binary sector database: what is written reads back the same, and the
// header is judged by its magic numbers, version and universe size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Progress.h"
#include "map/QVSector.h"
#include "map/SectorDatabase.h"

namespace {

// Rewinds first, so a stream just written is read from its first byte; it returns with the stream
// at its end.
std::string bytesOf(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    bytes += char(c);
  return bytes;
}

// Rewinds after writing, so the reader starts at the first byte of `bytes`.
std::FILE* streamOf(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

TEST(SectorDatabaseTest, WhatIsWrittenReadsBackTheSame) {
  QVSectorArray written;
  written.rebuild(120);
  written.addWarp(1, 120);
  written.addWarp(1, 5);
  written.addWarp(120, 1);
  written.sector(5).explored = 7;
  std::FILE* file = std::tmpfile();
  EXPECT_TRUE(saveDatabase(written, file, {0, 14}, noProgress()).ok());
  // 16 × 121 = 1936 bytes: a 16-byte header, the length the header test uses, plus 16 bytes for
  // each of the 120 sectors.
  EXPECT_EQ(16u * 121, bytesOf(file).size());

  // bytesOf left the stream at its end; the header is then read before loadDatabase gets the same
  // stream without another rewind.
  std::rewind(file);
  uint16_t sectors = 0;
  EXPECT_TRUE(readDatabaseHeader(file, sectors).ok());
  EXPECT_EQ(120u, sectors);
  QVSectorArray read;
  read.rebuild(120);
  EXPECT_TRUE(loadDatabase(read, file, noProgress()).ok());
  std::fclose(file);
  // The out-warps of sector 1 keep the order they were added in: 120, then 5.
  ASSERT_EQ(2, read.sector(1).outCount());
  EXPECT_EQ(120u, read.sector(1).outWarp(0).sector);
  EXPECT_EQ(5u, read.sector(1).outWarp(1).sector);
  EXPECT_EQ(7u, read.sector(5).explored);
  // Sector 120 warps to 1 and is warped into from 1; only the total of its two lists is checked.
  EXPECT_EQ(2u, read.sector(120).inCount() + read.sector(120).outCount());
}

TEST(SectorDatabaseTest, JudgesTheHeader) {
  struct Case {
    const char* what;
    std::vector<unsigned char> header;
    bool valid;
  };
  const std::vector<unsigned char> good = {0x12, 0x34, 0xDE, 0xAD, 0xFA, 0xCE,
                                           0x43, 0x21, 0,    0,    0,    0,
                                           0,    14,   100,  0};
  // Each case is the valid header with exactly one byte changed.
  auto with = [&good](size_t at, unsigned char value) {
    std::vector<unsigned char> header = good;
    header[at] = value;
    return header;
  };
  // By the case names, byte 12 is the major version, byte 13 the minor version and byte 14 the
  // sector count.
  const std::vector<Case> cases = {
      {"version 0.14, 100 sectors", good, true},
      {"unused bytes not examined", with(9, 0xFF), true},
      {"a later major version", with(12, 1), true},
      {"version 0.13", with(13, 13), false},
      {"99 sectors", with(14, 99), false},
      {"first magic number", with(0, 0x13), false},
      {"second magic number", with(7, 0x22), false},
      {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 1),
       false},
  };
  for (const Case& c : cases) {
    std::FILE* in = streamOf(std::string(c.header.begin(), c.header.end()));
    uint16_t sectors = 0;
    const Fault fault = readDatabaseHeader(in, sectors);
    if (c.valid) {
      EXPECT_TRUE(fault.ok()) << c.what;
      EXPECT_EQ(100u, sectors) << c.what;
    } else {
      // Every rejection, a short header included, must be the same invalid-database file error.
      EXPECT_EQ(Fault::Kind::kFileError, fault.kind) << c.what;
      EXPECT_EQ(kInvalidDatabase, fault.code) << c.what;
    }
    std::fclose(in);
  }
}

}  // namespace
