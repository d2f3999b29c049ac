// zarnook-atlas --previous: two explorations of a small universe (sector
// data files and a plot capture in tests/atlas) searched by zarnook, then
// compared; the console summary and the JSON are checked to the byte. The
// pair holds a bubble of each kind and each reason:
//
//   behind 2   unchanged
//   behind 4   members gained, back door and real exit gained (31 -> 7),
//              sector 32 explored (known before only from a plot)
//   behind 6   lost: warp 42 - 8 found, a second way in
//   behind 9   member 47 lost: warp 46 - 47 gone
//   behind 10  new
//   behind 5   new: its real exit 81 -> 90 led to a sector without warps
//              out until 90 -> 3 was found
//   at 11      a second entrance (60 - 12 found), real exit 56 -> 3 gone;
//              the other bubble behind 55 and 12 is new
//   at 1       entrance 74 lost (74 - 7 gone); the other bubble between
//              70 and 7 is lost
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AtlasChanges.h"
#include "AtlasCsv.h"
#include "BubbleReport.h"
#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// ZARNOOK_ATLAS_FIXTURES is supplied by the build, and fixture names such as before.txt and
// changes.txt are joined to it with a slash.
const std::string kFixtures = ZARNOOK_ATLAS_FIXTURES;

std::string fixture(const std::string& name) { return kFixtures + "/" + name; }

// A failed read is recorded as a non-fatal failure naming the path, and the caller then compares
// against whatever text holds, so a missing fixture also shows up as a mismatch.
std::string contents(const std::string& path) {
  std::string text;
  EXPECT_TRUE(testsupport::readFile(path, text)) << path;
  return text;
}

// The atlas runs with the temporary directory as its working directory, so bare names such as
// before.lst and after.lst resolve to the reports searchBoth writes there.
RunResult runAtlas(const TempDir& dir, const std::vector<std::string>& args) {
  return testsupport::runCommand(dir.path(), ZARNOOK_ATLAS_BINARY, args);
}

// Both reports, as zarnook writes them: bubbles of 2 to 10 sectors with up
// to two entrances.
void searchBoth(const TempDir& dir) {
  // Both runs share these switches, so the two reports differ only through their data. Only the
  // earlier run also gets the plot capture (/w), which is how sector 32 is known before without
  // being explored.
  const std::vector<std::string> search = {"/n100", "/m2", "/x10", "/e2"};
  std::vector<std::string> before = search;
  before.insert(before.end(), {"/s" + fixture("before.txt"),
                               "/w" + fixture("before-plots.txt"), "/obefore.lst"});
  std::vector<std::string> after = search;
  after.insert(after.end(), {"/s" + fixture("after.txt"), "/oafter.lst"});
  // Each run writes its report (/o) into the temporary directory. On a non-zero status zarnook's
  // standard output is shown, because its diagnostics go there.
  for (const auto& args : {before, after}) {
    const RunResult run = testsupport::runProgram(dir.path(), args);
    ASSERT_EQ(0, run.status) << run.out;
  }
}

// The universe of 100 matches the searches' /n100. Callers append their output options and then
// after.lst, the later report, as the last argument.
const std::vector<std::string> kBothMaps = {
    "--universe", "100", "--sectors", fixture("after.txt"), "--previous",
    "before.lst", "--previous-sectors", fixture("before.txt"),
    "--previous-plots", fixture("before-plots.txt")};

TEST(AtlasChanges, SummaryForTheTerminal) {
  TempDir dir;
  searchBoth(dir);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* expected;
  };
  // The second and third cases expect the same file, so with no earlier map the summary is the
  // same whether or not the later map is given. The fourth gives after.txt on both sides, so every
  // warp matches while the reports still differ.
  const Case cases[] = {
      {"both maps: why, and the map's changes", kBothMaps, "changes.txt"},
      {"no earlier map: what the reports say",
       {"--sectors", fixture("after.txt"), "--previous", "before.lst"},
       "changes-without-maps.txt"},
      {"no map at all", {"--previous", "before.lst"}, "changes-without-maps.txt"},
      {"the same map twice: new and lost bubbles say no warp changed",
       {"--universe", "100", "--sectors", fixture("after.txt"), "--previous",
        "before.lst", "--previous-sectors", fixture("after.txt")},
       "changes-same-map.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    // --changes takes no value here; after.lst is the positional later report and stays last.
    args.insert(args.end(), {"--changes", "after.lst"});
    const RunResult run = runAtlas(dir, args);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    // The summary is compared byte for byte with the fixture, and nothing may reach standard
    // error.
    EXPECT_EQ(contents(fixture(c.expected)), run.out);
  }
}

TEST(AtlasChanges, JsonWithEveryBubblesChangeTheLostAndTheMap) {
  TempDir dir;
  searchBoth(dir);
  std::vector<std::string> args = kBothMaps;
  // With --home 2 the bubbles also carry a distance and routes. Because the output goes to a file
  // with -o, the run must print nothing on either stream, which the concatenation checks at once.
  args.insert(args.end(), {"--home", "2", "--json", "-o", "changes.json", "after.lst"});
  const RunResult run = runAtlas(dir, args);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err + run.out);
  EXPECT_EQ(contents(fixture("changes.json")), contents(dir.file("changes.json")));
}

// The CSV of the comparison carries the JSON's change and why for each
// bubble, and a row for each lost bubble.
TEST(AtlasChanges, CsvWithEveryBubblesChangeAndTheLost) {
  TempDir dir;
  searchBoth(dir);
  std::vector<std::string> args = kBothMaps;
  args.insert(args.end(), {"--home", "2", "--csv", "after.lst"});
  const RunResult run = runAtlas(dir, args);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
  std::istringstream rows(run.out);
  std::string row;
  std::vector<std::string> ends;
  // The first getline, in the loop's init, reads and drops the header row; each later getline
  // yields one data row.
  for (std::getline(rows, row); std::getline(rows, row);) {
    // Rows end in CRLF while getline splits only at the line feed, so each row keeps its carriage
    // return, which is checked and then dropped.
    ASSERT_EQ('\r', row.back());
    row.pop_back();
    // The change and why: after the twelfth comma (why may hold commas).
    size_t at = 0;
    // With --home and a map, the twelve columns before change run from entrances to
    // routeBackOneWay. Starting at 0 and stepping past twelve commas therefore lands on the change
    // column.
    for (int i = 0; i < 12; ++i) at = row.find(',', at) + 1;
    ends.push_back(row.substr(at));
  }
  // Rows follow the later report's order, and the two lost bubbles come last. An en dash joins the
  // sectors of a two-way warp, and an arrow marks a one-way one.
  EXPECT_EQ(std::vector<std::string>(
                {"changed,entrances lost: 74; members gained: 74; warp 74 \u2013 "
                 "7 gone: at an entrance",
                 "unchanged,",
                 "changed,members gained: 34; back doors gained: 31; real "
                 "exits gained: 31 \u2192 7; sectors now explored: 32; warp 31 "
                 "\u2192 7 found: a real exit; warp 33 \u2013 34 found: inside "
                 "the bubble",
                 "new,warp 90 \u2192 3 found: beyond a real exit",
                 "changed,members lost: 47; warp 46 \u2013 47 gone: inside the "
                 "bubble",
                 "new,warp 10 \u2013 50 found: inside the bubble; warp 50 "
                 "\u2013 51 found: inside the bubble",
                 "new,warp 12 \u2013 60 found: inside the bubble; warp 56 "
                 "\u2192 3 gone: a real exit",
                 "changed,entrances gained: 60; members lost: 60; back doors "
                 "lost: 56; real exits lost: 56 \u2192 3; warp 60 \u2013 12 "
                 "found: a second way in; warp 56 \u2192 3 gone: a real exit",
                 "lost,warp 42 \u2013 8 found: a second way in",
                 "lost,warp 31 \u2192 7 found: at an entrance; warp 7 \u2013 "
                 "74 gone: inside the bubble"}),
            ends);
  // The lost bubble between 70 and 7 keeps only its entrances and members: the ten columns from
  // backDoors to routeBackOneWay are empty before lost.
  EXPECT_NE(std::string::npos,
            run.out.find("\r\n70 7,71 72 73 74,,,,,,,,,,,lost,"));
}

// A reason listing several sectors holds commas, and a field holding
// one is quoted, as RFC 4180 has it; a lost bubble's row has its reasons
// too.
TEST(AtlasChanges, CsvQuotesReasonsThatHoldCommas) {
  // The writer's inputs are built by hand with no map. Setting compared to true adds the change
  // and why columns to the six of the plain CSV header.
  report::Bubble bubble;
  bubble.entrances = {10};
  bubble.members = {11, 13, 14};
  atlas::Atlas made;
  made.compared = true;
  atlas::BubbleFacts facts;
  // facts points at bubble, so bubble must stay alive for as long as the writer uses facts.
  facts.bubble = &bubble;
  facts.change = atlas::Change::Changed;
  // A reason's sectors follow a colon and are joined with a comma and space, e.g. "members gained:
  // 13, 14"; a reason with no sectors is its name alone. Reasons are joined with "; ".
  facts.why = {{"members gained", {"13", "14"}}, {"now bogus", {}}};
  // The lost bubble copies the same bubble with its own reason. Its row leaves bogus empty, where
  // the compared bubble's row says false.
  made.lost.push_back({bubble, {{"members lost", {"11", "12"}}}});
  std::ostringstream out;
  atlas::CsvWriter writer(made, out);
  writer.add(facts);
  // The lost row comes out after the added bubble's row once finish has been called.
  writer.finish();
  EXPECT_EQ("entrances,members,backDoors,unexplored,exits,bogus,change,why\r\n"
            "10,11 13 14,,,,false,changed,\"members gained: 13, 14; now bogus\"\r\n"
            "10,11 13 14,,,,,lost,\"members lost: 11, 12\"\r\n",
            out.str());
}

// Comparing after.lst with itself over the same map pairs each of its 8 bubbles with itself, and
// every count in both summary lines is zero.
TEST(AtlasChanges, ABubbleComparedWithItselfIsUnchanged) {
  TempDir dir;
  searchBoth(dir);
  const RunResult run = runAtlas(
      dir, {"--sectors", fixture("after.txt"), "--universe", "100", "--previous",
            "after.lst", "--previous-sectors", fixture("after.txt"), "--changes",
            "after.lst"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(
      "Compared with after.lst: 0 new, 0 lost, 0 changed, 8 unchanged.\n"
      "The map: 0 sectors newly explored, 0 warps added, 0 warps removed.\n",
      run.out);
}

// Parses report text with the program's own reader. A parse failure is recorded with the reader's
// message, and whatever read holds is returned.
std::vector<report::Bubble> bubbles(const std::string& text) {
  std::istringstream in(text);
  std::vector<report::Bubble> read;
  report::ReportError error;
  EXPECT_TRUE(report::readReport(in, read, error)) << error.message;
  return read;
}

// The same bubble behind 10, once plain and once bogus with its member 12
// unexplored.
std::string bubbleBehindTen(bool bogus) {
  // The bogus form writes member 11's link to 12 in brackets; the plain form prints it padded to
  // the same width.
  return std::string("2-sector ") + (bogus ? "bogus " : "") +
         "bubble with entrance at 10.\n"
         "\n"
         "Sectors in bubble:\n"
         " 11    12  \n"
         "\n"
         "Sector    10  -     5      11  \n"
         "Sector    11  -  {   10}" + (bogus ? "[   12]" : "   12  ") + "\n"
         "Sector    12  -    11  \n"
         "\n"
         "--------------------------------------------------------------------------------\n"
         "\n";
}

TEST(AtlasChanges, SaysWhenASectorIsNoLongerExploredOrABubbleBogus) {
  struct Case {
    bool bogusBefore;
    std::vector<std::string> why;
  };
  // The first case turns a plain bubble bogus and the second does the reverse. In each, the
  // explored-state reason comes before the bogus one.
  const Case cases[] = {
      {false, {"sectors now unexplored: 12", "now bogus"}},
      {true, {"sectors now explored: 12", "no longer bogus"}},
  };
  for (const Case& c : cases) {
    const std::vector<report::Bubble> before = bubbles(bubbleBehindTen(c.bogusBefore));
    const std::vector<report::Bubble> after = bubbles(bubbleBehindTen(!c.bogusBefore));
    atlas::Atlas made;
    // No map is given: describeBubbles gets no distances and compareWith gets neither map, so only
    // the two reports are compared. compareWith sets change and why on made.bubbles in place and
    // fills made.lost, so the later facts must be there first.
    made.bubbles = atlas::describeBubbles(after, {});
    atlas::compareWith(before, nullptr, nullptr, made);
    ASSERT_EQ(1u, made.bubbles.size());
    EXPECT_EQ(atlas::Change::Changed, made.bubbles[0].change);
    std::vector<std::string> why;
    for (const atlas::Reason& reason : made.bubbles[0].why) why.push_back(reason.text());
    EXPECT_EQ(c.why, why);
    EXPECT_TRUE(made.lost.empty());
  }
}

// A report block for a bubble behind `entrance`, its members in a chain.
std::string block(int entrance, const std::vector<int>& members) {
  // Right-aligns a sector in six characters, as the report's columns do: 10 becomes "    10".
  auto number = [](int n) {
    std::string text = std::to_string(n);
    return std::string(6 - text.size(), ' ') + text;
  };
  std::string text = std::to_string(members.size()) +
                     "-sector bubble with entrance at " + std::to_string(entrance) +
                     ".\n\nSectors in bubble:\n";
  for (int m : members) text += " " + std::to_string(m) + "  ";
  // The entrance's line names only the first member.
  text += "\n\nSector" + number(entrance) + "  -  " + number(members[0]) + "\n";
  // Each member links back to the one before and on to the one after. The first member links back
  // to the entrance in braces, with its padding cut by one so the braced number takes seven
  // characters. For block(10, {11, 12}), member 11's line reads "Sector    11  -  {   10}    12".
  for (size_t i = 0; i < members.size(); ++i)
    text += "Sector" + number(members[i]) + "  -  " +
            (i == 0 ? "{" + number(entrance).substr(1) + "}" : number(members[i - 1])) +
            (i + 1 < members.size() ? number(members[i + 1]) : "") + "\n";
  // A line of 80 dashes and a blank line close each block, as the report ends its bubbles.
  return text + "\n" + std::string(80, '-') + "\n\n";
}

TEST(AtlasChanges, MatchesByEntrancesThenByTheLargestShare) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::vector<atlas::Change> changes;     // of the later bubbles
    std::vector<std::string> firstWhy;      // of the first later bubble
    std::vector<int> lost;                  // primary entrances
  };
  using atlas::Change;
  // A later bubble pairs with the first earlier bubble that has the same entrances, before any
  // share is weighed. In the last case the block holding 11 and 12 is paired, although the second
  // block at 10 holds 13 and 14. Otherwise the larger share wins, and a tie goes to the first
  // bubble in report order.
  const Case cases[] = {
      {"sharing less than half: one new, one lost",
       block(10, {11, 12, 13, 14}), block(20, {13, 14, 21, 22, 23, 24}),
       {Change::New}, {}, {10}},
      {"sharing exactly half: a pair",
       block(10, {11, 12, 13}), block(20, {11, 12, 13, 21}),
       {Change::Changed},
       {"entrances gained: 20", "entrances lost: 10", "members gained: 21"}, {}},
      {"two earlier bubbles sharing as much: the first pairs",
       block(10, {11, 12, 13}) + block(20, {11, 12, 13}), block(30, {11, 12, 13}),
       {Change::Changed}, {"entrances gained: 30", "entrances lost: 10"}, {20}},
      {"the larger share wins over report order",
       block(10, {11, 12, 13, 14}) + block(20, {11, 12, 13}), block(30, {11, 12, 13}),
       {Change::Changed}, {"entrances gained: 30", "entrances lost: 20"}, {10}},
      {"the same entrances before any share",
       block(10, {11, 12}) + block(10, {13, 14}), block(10, {13, 14}),
       {Change::Changed}, {"members gained: 13, 14", "members lost: 11, 12"}, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<report::Bubble> before = bubbles(c.before);
    const std::vector<report::Bubble> after = bubbles(c.after);
    atlas::Atlas made;
    made.bubbles = atlas::describeBubbles(after, {});
    atlas::compareWith(before, nullptr, nullptr, made);
    std::vector<atlas::Change> changes;
    for (const atlas::BubbleFacts& facts : made.bubbles) changes.push_back(facts.change);
    EXPECT_EQ(c.changes, changes);
    std::vector<std::string> why;
    for (const atlas::Reason& reason : made.bubbles[0].why) why.push_back(reason.text());
    EXPECT_EQ(c.firstWhy, why);
    std::vector<int> lost;
    // Lost bubbles are told apart by their primary entrance, which for these one-entrance blocks
    // is their only one.
    for (const atlas::LostBubble& old : made.lost) lost.push_back(old.bubble.primaryEntrance());
    EXPECT_EQ(c.lost, lost);
  }
}

// The earlier report and its map are inputs too: an output that is one of
// them is refused before anything is written, whatever the output's kind.
TEST(AtlasChanges, RefusesToWriteOverTheEarlierReportOrMap) {
  TempDir dir;
  searchBoth(dir);
  // old.txt, a copy of before.txt, serves as the earlier sector data file, so an -o naming it
  // would write over an input.
  testsupport::writeFile(dir.file("old.txt"), contents(fixture("before.txt")));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The first case has no format switch and so writes the page. Messages are matched as substrings
  // of standard error.
  const std::vector<Case> cases = {
      {{"-o", "before.lst"}, "the output before.lst is the earlier report before.lst"},
      {{"--json", "-o", "before.lst"}, "the output before.lst is the earlier report"},
      {{"--csv", "-o", "old.txt"},
       "the output old.txt is the earlier sector data file old.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"--universe", "100", "--sectors",
                                     fixture("after.txt"), "--previous",
                                     "before.lst", "--previous-sectors", "old.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("after.lst");
    const RunResult run = runAtlas(dir, args);
    // Status 2 marks a refused command line. Afterwards old.txt keeps its bytes and the directory
    // holds only the three inputs, so no output or temporary file was made.
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(contents(fixture("before.txt")), contents(dir.file("old.txt")));
    EXPECT_EQ(std::vector<std::string>({"after.lst", "before.lst", "old.txt"}),
              dir.listing());
  }
}

TEST(AtlasChanges, RefusesAComparisonItCannotMake) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Every case is a usage error with status 2. In the fifth, old.db does not exist, yet the
  // missing later map is refused before old.db could be reported missing.
  const std::vector<Case> cases = {
      {{"--changes"}, "--changes needs --previous"},
      {{"--previous", "before.lst", "--changes", "--json"},
       "--changes and --json exclude each other"},
      {{"--previous", "before.lst", "--changes", "--csv"},
       "--changes and --csv exclude each other"},
      {{"--previous-sectors", fixture("before.txt"), "--json"},
       "--previous-db, --previous-sectors and --previous-plots need --previous"},
      {{"--previous", "before.lst", "--previous-db", "old.db", "--changes"},
       "the earlier map needs the later one"},
      {{"--previous", "", "--changes"}, "empty earlier report file name"},
  };
  TempDir dir;
  searchBoth(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    // Each case also names an output, out, and the later report; the listing check shows out was
    // never created.
    args.insert(args.end(), {"-o", "out", "after.lst"});
    const RunResult run = runAtlas(dir, args);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    EXPECT_EQ(std::vector<std::string>({"after.lst", "before.lst"}), dir.listing());
  }
  // A missing earlier report is a failure to read rather than a usage error, so it ends with
  // status 1 and the system's error text.
  const RunResult missing =
      runAtlas(dir, {"--previous", "gone.lst", "--changes", "-o", "out", "after.lst"});
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos,
            missing.err.find("cannot open gone.lst: No such file or directory"))
      << missing.err;
  EXPECT_EQ(std::vector<std::string>({"after.lst", "before.lst"}), dir.listing());
}

}  // namespace
