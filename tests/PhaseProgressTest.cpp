// The progress of a long phase: nothing without a terminal or before the
// delay has passed; once shown, a line rewritten in place with the share
// done, and blanked out when the phase ends, so that the terminal is left as
// it would be without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/PhaseProgress.h"

namespace {

using std::chrono::milliseconds;

// Everything written to `file` so far.
std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
  return text;
}

class PhaseProgressTest : public testing::Test {
 protected:
  void SetUp() override { terminal_ = std::tmpfile(); }
  void TearDown() override { std::fclose(terminal_); }
  std::FILE* terminal_ = nullptr;
};

TEST_F(PhaseProgressTest, ShowsNothingBeforeTheDelayHasPassed) {
  {
    PhaseProgress progress(terminal_, "Trimming", 100, std::chrono::hours(1));
    for (uint64_t done = 0; done <= 100; ++done) progress.update(done);
  }
  EXPECT_EQ("", contents(terminal_));
}

TEST_F(PhaseProgressTest, ShowsNothingWithoutATerminal) {
  PhaseProgress progress(nullptr, "Trimming", 100, milliseconds(0));
  for (uint64_t done = 0; done <= 100; ++done) progress.update(done);
}

// Once the delay has passed, the share done is shown at once, and the next
// one a tenth of a second later; the end blanks the longest line.
TEST_F(PhaseProgressTest, RewritesOneLineAndBlanksItAtTheEnd) {
  {
    PhaseProgress progress(terminal_, "Writing the report", 3,
                           milliseconds(0));
    progress.update(0);
    std::this_thread::sleep_for(milliseconds(150));
    progress.update(3);
    EXPECT_EQ("\rWriting the report: 0%\rWriting the report: 100%",
              contents(terminal_));
  }
  EXPECT_EQ(
      "\rWriting the report: 0%\rWriting the report: 100%\r" +
          std::string(std::string("Writing the report: 100%").size(), ' ') +
          "\r",
      contents(terminal_));
}

// Updates in quick succession rewrite the line at most every tenth of a
// second.
TEST_F(PhaseProgressTest, RewritesTheLineAFewTimesASecondAtMost) {
  {
    PhaseProgress progress(terminal_, "Trimming", 100, milliseconds(0));
    for (uint64_t done = 0; done < 100; ++done) progress.update(done);
  }
  const std::string shown = contents(terminal_);
  EXPECT_EQ(0u, shown.find("\rTrimming: 0%"));
  EXPECT_LE(std::count(shown.begin(), shown.end(), '\r'), 4) << shown;
}

// A phase of millions of steps reads the clock every so many steps, not at
// each: a step before the next look shows nothing even when due.
TEST_F(PhaseProgressTest, LooksAtTheClockEverySoManySteps) {
  {
    PhaseProgress progress(terminal_, "Trimming", 1 << 24, milliseconds(0));
    progress.update(0);
    std::this_thread::sleep_for(milliseconds(150));
    progress.update(1);
    EXPECT_EQ("\rTrimming: 0%", contents(terminal_));
    progress.update(1 << 23);
    EXPECT_EQ("\rTrimming: 0%\rTrimming: 50%", contents(terminal_));
  }
}

}  // namespace
