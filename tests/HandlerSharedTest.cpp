// HandlerShared: what a signal handler reads is always a whole value. A
// new value never goes into the buffer last published, which a handler
// that interrupted the main code may be reading; it is copied elsewhere
// and published after.
#include <gtest/gtest.h>

#include <string>

#include "base/HandlerShared.h"

namespace {

struct Path {
  char text[32];
};

Path pathOf(const std::string& text) {
  Path path{};
  text.copy(path.text, sizeof path.text - 1);
  return path;
}

TEST(HandlerShared, NothingUntilSetAndNothingOnceCleared) {
  HandlerShared<Path> shared;
  EXPECT_EQ(nullptr, shared.get());
  const Path a = pathOf("a.db");
  shared.set(&a);
  ASSERT_NE(nullptr, shared.get());
  EXPECT_STREQ("a.db", shared.get()->text);
  shared.set(nullptr);
  EXPECT_EQ(nullptr, shared.get());
}

// A handler holding the value published before a change (as one that runs
// in the middle of set() does) still reads that value whole, whatever the
// change writes.
TEST(HandlerShared, PublishedValueIsNeverWrittenOver) {
  HandlerShared<Path> shared;
  const Path names[] = {pathOf("first.db"), pathOf("second, longer.db"),
                        pathOf("third.db"), pathOf("fourth.db")};
  shared.set(&names[0]);
  for (int k = 1; k < 4; ++k) {
    const Path* seen = shared.get();
    const std::string before = seen->text;
    shared.set(&names[k]);
    EXPECT_EQ(before, seen->text) << "the value a handler held was changed";
    EXPECT_STREQ(names[k].text, shared.get()->text);
    EXPECT_NE(seen, shared.get());
  }
}

}  // namespace
