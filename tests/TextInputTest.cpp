// Reading the text sources: lines up to the length limit, the last line
// without a newline, tokens, and sector numbers checked against the universe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "io/TextInput.h"
#include "Files.h"

namespace {

using TextStream = testsupport::TemporaryStream;

TEST(LineReader, ReadsLinesUpToTheLimitAndRefusesLongerOnes) {
  const std::string longest(kMaxLineLength, 'x');
  TextStream in(longest + "\n" + longest + "y\n");
  LineReader reader(in.get());
  ASSERT_EQ(LineReader::kLine, reader.next());
  EXPECT_EQ(longest, reader.line());
  // The second line is one character over kMaxLineLength, so next() reports kFailed instead of a
  // line or kEnd.
  EXPECT_EQ(LineReader::kFailed, reader.next());
}

TEST(LineReader, CountsLinesAndKeepsALastLineWithoutNewline) {
  TextStream in("one\n\nthree");
  LineReader reader(in.get());
  ASSERT_EQ(LineReader::kLine, reader.next());
  // The first line ended with a newline, so it is not marked unterminated.
  EXPECT_FALSE(reader.unterminated());
  ASSERT_EQ(LineReader::kLine, reader.next());
  EXPECT_EQ("", reader.line());
  ASSERT_EQ(LineReader::kLine, reader.next());
  EXPECT_EQ("three", reader.line());
  EXPECT_TRUE(reader.unterminated());
  // number() counts every line read, the empty one included, so it reaches 3 at "three".
  EXPECT_EQ(3u, reader.number());
  EXPECT_EQ(LineReader::kEnd, reader.next());
}

TEST(LineReader, LineNumbersGoPastSixteenBits) {
  // 70000 newlines make 70000 empty lines; a count kept in 16 bits would wrap to 70000 - 65536 =
  // 4464.
  TextStream in(std::string(70000, '\n'));
  LineReader reader(in.get());
  while (reader.next() == LineReader::kLine) {
  }
  EXPECT_EQ(70000u, reader.number());
}

TEST(SplitTokens, RunsOfSeparatorsCountAsOne) {
  std::vector<std::string_view> tokens;
  // Only ' ' and '>' separate, so " >> " yields no empty tokens and "(3)" stays whole.
  splitTokens(
      "  FM >> 12 >(3)  ", [](char c) { return c == ' ' || c == '>'; }, tokens);
  EXPECT_EQ((std::vector<std::string_view>{"FM", "12", "(3)"}), tokens);
  splitTokens(
      "   ", [](char c) { return c == ' '; }, tokens);
  // The same vector comes back empty, so splitTokens replaces its contents rather than appending.
  EXPECT_TRUE(tokens.empty());
}

TEST(CheckedSector, AcceptsSectorsOfTheUniverseOnly) {
  Fault fault;
  // Sectors 1 through the universe size (1000) pass; a trailing '\r' is ignored.
  EXPECT_EQ(1000u, checkedSector("1000", 1, 1000, fault));
  EXPECT_EQ(7u, checkedSector("7\r", 1, 1000, fault));
  EXPECT_TRUE(fault.ok());
  struct Case {
    const char* text;
    unsigned long code;
    const char* why;
  };
  for (const Case& c :
       {Case{"0", kNotAnInteger, "zero is not a sector"},
        Case{"1001", kBeyondUniverse, "beyond the universe"},
        Case{"65536", kBeyondUniverse, "65536 truncates to 0"}}) {
    Fault rejected;
    // A rejected text returns 0 and records its kind, code, text, line and universe in the Fault.
    EXPECT_EQ(0u, checkedSector(c.text, 3, 1000, rejected)) << c.why;
    EXPECT_EQ(Fault::Kind::kBadSector, rejected.kind) << c.why;
    EXPECT_EQ(c.code, rejected.code) << c.why;
    EXPECT_EQ(c.text, rejected.data) << c.why;
    EXPECT_EQ(3u, rejected.line) << c.why;
    EXPECT_EQ(1000u, rejected.universe) << c.why;
  }
}

}  // namespace
