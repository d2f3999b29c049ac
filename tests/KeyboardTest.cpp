// kbhit() and getch() with a pseudo-terminal standing in for the keyboard:
// keys are seen without a line end, read one byte at a time, and the
// terminal is left exactly as it was found. On a standard input that is not
// a terminal both report -1 and consume nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "console/QVRemaps.h"
#include "TestSupport.h"

namespace {

using testsupport::pause1ms;
using testsupport::sameAttributes;

// Makes `fd` the standard input of the test process until destroyed.
class StdinSwap {
 public:
  explicit StdinSwap(int fd) : saved_(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
  }
  ~StdinSwap() {
    if (saved_ >= 0) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    } else {
      close(STDIN_FILENO);
    }
  }
  StdinSwap(const StdinSwap&) = delete;
  StdinSwap& operator=(const StdinSwap&) = delete;

 private:
  int saved_;
};

// Standard input is the slave side of a fresh pseudo-terminal; keys are
// typed by writing to the master side. An alarm ends the test program
// should a read ever wait for a key that never comes.
class KeyboardOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, openpty(&master_, &slave_, nullptr, nullptr, nullptr));
    swap_ = std::make_unique<StdinSwap>(slave_);
    alarm(120);
  }
  void TearDown() override {
    alarm(0);
    swap_.reset();
    close(master_);
    close(slave_);
  }

  void type(const std::string& keys) {
    ASSERT_EQ(ssize_t(keys.size()), write(master_, keys.data(), keys.size()));
  }

  // Typed keys reach the terminal's input queue a moment after they are
  // written; polls kbhit() until `count` bytes are waiting (or gives up
  // after a generous while) and returns its last answer.
  int waitForKeys(int count) {
    int waiting = kbhit();
    for (int tries = 0; waiting < count && tries < 30000; ++tries) {
      pause1ms();
      waiting = kbhit();
    }
    return waiting;
  }

  termios slaveAttributes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<StdinSwap> swap_;
};

TEST_F(KeyboardOnTerminal, KbhitCountsKeysWaitingWithoutALineEnd) {
  EXPECT_EQ(0, kbhit());
  type("ab");
  // The terminal is line-buffered, yet the two keys count without Enter.
  EXPECT_EQ(2, waitForKeys(2));
  // Asking again consumes nothing.
  EXPECT_EQ(2, kbhit());
}

TEST_F(KeyboardOnTerminal, GetchReadsOneByteAtATime) {
  type("q \xC3");
  ASSERT_EQ(3, waitForKeys(3));
  EXPECT_EQ('q', getch());
  EXPECT_EQ(2, kbhit());
  EXPECT_EQ(' ', getch());
  EXPECT_EQ(1, kbhit());
  // A byte above 127 comes back as a signed character value.
  EXPECT_EQ(int(static_cast<signed char>('\xC3')), getch());
  EXPECT_EQ(0, kbhit());
}

TEST_F(KeyboardOnTerminal, TerminalAttributesAreLeftAsFound) {
  // Attributes unlike any default, so that only a true restore matches.
  termios odd = slaveAttributes();
  odd.c_lflag &= ~tcflag_t(ECHO | ECHOE);
  odd.c_iflag |= IXANY;
  odd.c_iflag &= ~tcflag_t(ICRNL);
  odd.c_cc[VMIN] = 4;
  odd.c_cc[VTIME] = 9;
  ASSERT_EQ(0, tcsetattr(slave_, TCSANOW, &odd));
  const termios before = slaveAttributes();

  type("k");
  ASSERT_EQ(1, waitForKeys(1));
  EXPECT_TRUE(sameAttributes(before, slaveAttributes())) << "after kbhit()";
  EXPECT_EQ('k', getch());
  EXPECT_TRUE(sameAttributes(before, slaveAttributes())) << "after getch()";
}

// With a file or a pipe holding the bytes " x" as standard input, neither
// function sees a key, and both leave the bytes unread.
class KeyboardNotATerminal
    : public testing::TestWithParam<testsupport::NonTerminalInput> {};

TEST_P(KeyboardNotATerminal, GivesNoKeys) {
  testsupport::TempDir dir;
  const int fd = GetParam().open(dir, " x");
  ASSERT_GE(fd, 0);
  {
    StdinSwap swap(fd);
    EXPECT_EQ(-1, kbhit());
    EXPECT_EQ(-1, getch());
    char unread[3] = {};
    EXPECT_EQ(2, read(STDIN_FILENO, unread, 2));
    EXPECT_STREQ(" x", unread);
  }
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KeyboardNotATerminal,
    testing::ValuesIn(testsupport::kNonTerminalInputs),
    [](const testing::TestParamInfo<testsupport::NonTerminalInput>& info) {
      return std::string(info.param.name);
    });

}  // namespace
