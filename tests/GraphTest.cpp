// zarnook-graph: the graph of small reports against fixtures, back doors
// with and without a way out, the grid of several bubbles as dot lays it
// out, choosing bubbles, its command line, and malformed reports, each named
// by its line.
//
// The fixture report tests/graph/small.lst was written by zarnook (/n100 /m4
// /x8 /e2) from a small universe: a bubble with a one-way warp in to its
// entrance, a back door and an unexplored member, and two bubbles with two
// entrances each. tests/graph/doors.lst is written by the test below from
// doors-sectors.txt and doors-plots.txt: one bubble with three back doors,
// one with a one-way warp out of the bubble, two with one-way warps only to
// other members, two of them unexplored.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <utility>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "BubbleGraph.h"
#include "BubbleReport.h"
#include "TestSupport.h"

using testsupport::RunResult;
using testsupport::TempDir;

namespace {

// Tests that run zarnook-graph with kFixtures as the working directory name the fixtures by bare
// file name, as in "small.lst"; tests that run it in a TempDir pass kFixtures + "/small.lst"
// instead.
const std::string kFixtures = ZARNOOK_GRAPH_FIXTURES;

// The arguments are passed as given and are resolved against `directory`. The result's status, out
// and err are what the tables below compare against.
RunResult runGraph(const std::string& directory,
                   const std::vector<std::string>& args) {
  return testsupport::runCommand(directory, ZARNOOK_GRAPH_BINARY, args);
}

// A fixture that cannot be read records a non-fatal failure and yields whatever text was read, so
// the comparison that follows fails too instead of the test stopping.
std::string fixture(const std::string& name) {
  std::string text;
  EXPECT_TRUE(testsupport::readFile(kFixtures + "/" + name, text)) << name;
  return text;
}

// The path of Graphviz's dot, or empty when it is not installed.
std::string dotProgram() {
  // `command -v` prints the path and exits 0 only when dot is found on the shell's search path.
  const RunResult found =
      testsupport::runCommand(".", "/bin/sh", {"-c", "command -v dot"});
  std::string path = found.out;
  while (!path.empty() && path.back() == '\n') path.pop_back();
  // The exit status decides, not the text, so the callers skip their dot checks on an empty
  // result.
  return found.status == 0 ? path : "";
}

// The numbers of the clusters drawn, in order: "subgraph cluster_N".
std::vector<int> clusters(const std::string& dot) {
  std::vector<int> numbers;
  const std::string mark = "subgraph cluster_";
  // The search restarts one past each match, so every occurrence is counted once. std::stoi reads
  // the digits right after the mark and stops at the first non-digit: "subgraph cluster_3 {" gives
  // 3.
  for (size_t at = dot.find(mark); at != std::string::npos;
       at = dot.find(mark, at + 1))
    numbers.push_back(std::stoi(dot.substr(at + mark.size())));
  return numbers;
}

TEST(GraphFixture, SmallReportGivesTheFixtureByteForByte) {
  // The report is named relative to kFixtures, and the output must match small.dot to the byte
  // with nothing on standard error.
  const RunResult run = runGraph(kFixtures, {"small.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(fixture("small.dot"), run.out);
}

TEST(GraphFixture, OutputFileHoldsTheSameGraph) {
  TempDir dir;
  // With -o the graph goes only to the file and standard output stays empty. The report is named
  // by full path because the working directory is the temporary one.
  const RunResult run =
      runGraph(dir.path(), {"-o", "small.dot", kFixtures + "/small.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  std::string written;
  ASSERT_TRUE(testsupport::readFile(dir.file("small.dot"), written));
  EXPECT_EQ(fixture("small.dot"), written);
}

TEST(GraphFixture, DotAcceptsTheFixture) {
  const std::string dot = dotProgram();
  if (dot.empty()) GTEST_SKIP() << "Graphviz's dot is not installed";
  // dot renders the fixture to SVG and throws it away in /dev/null. Only its status and error text
  // matter: the fixture must be input that dot takes without complaint.
  const RunResult run = testsupport::runCommand(
      kFixtures, dot, {"-Tsvg", "-o", "/dev/null", "small.dot"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", run.err);
}

// The whole sample (44 bubbles) makes a grid about as wide as high, where
// a strip of them was eleven times as wide.
TEST(GraphSample, DotDrawsEveryBubbleOfTheSampleInAGrid) {
  const std::string dot = dotProgram();
  if (dot.empty()) GTEST_SKIP() << "Graphviz's dot is not installed";
  TempDir dir;
  // zarnook searches the example sector file and writes its bubbles to bubbles.lst; its standard
  // output carries the count checked below.
  const RunResult search = testsupport::runProgram(
      dir.path(), {"/m6", "/x25", "/n5000",
                   "/s" + std::string(ZARNOOK_EXAMPLES_DIR) + "/sectors.txt",
                   "/obubbles.lst"});
  ASSERT_EQ(0, search.status);
  const RunResult graph =
      runGraph(dir.path(), {"-o", "all.dot", "bubbles.lst"});
  ASSERT_EQ(0, graph.status) << graph.err;
  std::string drawn;
  ASSERT_TRUE(testsupport::readFile(dir.file("all.dot"), drawn));
  // The number of clusters drawn must equal the count zarnook reports, so every bubble of the
  // report got a cluster of its own.
  const std::string count =
      "\nNumber of bubbles found: " + std::to_string(clusters(drawn).size()) +
      "\n";
  EXPECT_NE(std::string::npos, search.out.find(count)) << search.out;
  const RunResult plain =
      testsupport::runCommand(dir.path(), dot, {"-Tplain", "all.dot"});
  EXPECT_EQ(0, plain.status);
  EXPECT_EQ("", plain.err);
  // The first line of dot's plain output is "graph scale width height", so the three numbers after
  // the word are the layout's size.
  std::istringstream first(plain.out);
  std::string word;
  double scale, width, height;
  ASSERT_TRUE(first >> word >> scale >> width >> height);
  // The bounds 1.5 and 0.67 are close to reciprocals, so neither side may be much more than half
  // again as long as the other.
  EXPECT_LT(width / height, 1.5) << width << " x " << height;
  EXPECT_GT(width / height, 0.67) << width << " x " << height;
}

// The line of `dot` that starts with `start` (after its indent), or "".
std::string lineStarting(const std::string& dot, const std::string& start) {
  std::istringstream lines(dot);
  std::string line;
  while (std::getline(lines, line)) {
    // Only leading spaces count as indent. A line of nothing but spaces gives npos and is skipped,
    // and the first line that matches is the one returned.
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, start.size(), start) == 0)
      return line;
  }
  return "";
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// zarnook must still write doors.lst exactly from doors-sectors.txt and doors-plots.txt, so the
// tests below that read the stored doors.lst test a report zarnook really produces.
TEST(GraphBackDoors, FixtureUniverseGivesTheFixtureReport) {
  TempDir dir;
  const RunResult search = testsupport::runProgram(
      dir.path(), {"/n100", "/m4", "/x8", "/s" + kFixtures + "/doors-sectors.txt",
                   "/w" + kFixtures + "/doors-plots.txt", "/odoors.lst"});
  ASSERT_EQ(0, search.status) << search.out;
  std::string report;
  ASSERT_TRUE(testsupport::readFile(dir.file("doors.lst"), report));
  EXPECT_EQ(fixture("doors.lst"), report);
}

TEST(GraphBackDoors, DoorsReportGivesTheFixtureByteForByte) {
  const RunResult run = runGraph(kFixtures, {"doors.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(fixture("doors.dot"), run.out);
}

// The report marks every member with a one-way warp out as a back door;
// the picture keeps the mark and shows which of them lead out of the bubble.
TEST(GraphBackDoors, AWayOutIsDrawnApartFromOneWayWarpsInside) {
  const RunResult run = runGraph(kFixtures, {"doors.lst"});
  ASSERT_EQ(0, run.status) << run.err;
  // 13 warps one way to 20, outside: a thick red node and a thick arrow.
  const std::string exitDoor = lineStarting(run.out, "b1_13 [");
  EXPECT_TRUE(has(exitDoor, "fillcolor=\"#f5b7b1\", penwidth=2")) << exitDoor;
  // The trailing space keeps "b1_x20" from matching a longer name. The node for the outside sector
  // 20 carries the x in its name.
  const std::string exit = lineStarting(run.out, "b1_13 -> b1_x20 ");
  EXPECT_TRUE(has(exit, "style=dashed, color=\"#a93226\", penwidth=2"))
      << exit;
  // 11 warps one way to 12, and 14 to 13, members both: outlined only, and
  // thin arrows.
  for (const char* door : {"b1_11 [", "b1_14 ["}) {
    const std::string line = lineStarting(run.out, door);
    EXPECT_TRUE(has(line, "color=\"#a93226\"")) << line;
    // An inner door has the outline colour only: neither a penwidth nor the fill colour that the
    // door at 13, which leads out, has.
    EXPECT_FALSE(has(line, "penwidth") || has(line, "#f5b7b1")) << line;
  }
  for (const char* inner : {"b1_11 -> b1_12 ", "b1_14 -> b1_13 "}) {
    const std::string line = lineStarting(run.out, inner);
    // The whole edge line is compared, with its two-space indent, so an inner one-way warp carries
    // the colour alone, without the dashed style or penwidth of the way out. Node lines, as below,
    // are indented by four.
    EXPECT_EQ(std::string("  ") + inner + "[color=\"#a93226\"];", line);
  }
}

// 13 and 14 are unexplored back doors: both marks in the label, and the
// dashed outline of an unexplored sector on the back door's colours.
TEST(GraphBackDoors, AnUnexploredBackDoorShowsBothMarks) {
  const RunResult run = runGraph(kFixtures, {"doors.lst"});
  ASSERT_EQ(0, run.status) << run.err;
  // 13 leads out of the bubble and so gets the fill and penwidth=2. 14's warp stays inside, so its
  // fill is white, and both keep the dashed style of an unexplored sector.
  EXPECT_EQ(
      "    b1_13 [label=\"([13])\", color=\"#a93226\", fillcolor=\"#f5b7b1\", "
      "penwidth=2, style=\"filled,dashed\"];",
      lineStarting(run.out, "b1_13 ["));
  EXPECT_EQ(
      "    b1_14 [label=\"([14])\", color=\"#a93226\", fillcolor=white, "
      "style=\"filled,dashed\"];",
      lineStarting(run.out, "b1_14 ["));
  // 11 is explored, so its label shows only the parentheses and it has no style attribute at all.
  EXPECT_EQ("    b1_11 [label=\"(11)\", color=\"#a93226\"];",
            lineStarting(run.out, "b1_11 ["));
}

// Where dot puts each bubble of a graph, from its plain output: the
// smallest and largest x and y of the nodes whose names start "bN_".
struct Box {
  // The starting values are sentinels that the first node's coordinates replace through min and
  // max. A bubble that no node names keeps left greater than right.
  double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
};

std::vector<Box> bubbleBoxes(const std::string& plain) {
  std::vector<Box> boxes;
  std::istringstream lines(plain);
  std::string kind, name;
  double x, y;
  // Plain output has one record per line, led by its kind: graph, node, edge or stop. Only node
  // records are examined.
  while (lines >> kind) {
    // For a node the record reads "node name x y ...". Names that do not start with 'b' are passed
    // over.
    if (kind == "node" && lines >> name >> x >> y && name[0] == 'b') {
      // For "b3_17", substr(1) is "3_17" and std::stoul stops at the underscore, giving bubble 3.
      // The boxes are indexed from 0, so bubble 3 lands at boxes[2].
      const size_t n = std::stoul(name.substr(1));
      if (boxes.size() < n) boxes.resize(n);
      Box& box = boxes[n - 1];
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.bottom = std::min(box.bottom, y);
      box.top = std::max(box.top, y);
    }
    // The rest of the record is skipped, so the next read starts at the following line's kind and
    // edge coordinates are never taken for nodes.
    lines.ignore(1 << 20, '\n');
  }
  return boxes;
}

TEST(GraphGrid, BubblesFillRowsInReportOrder) {
  const std::string dot = dotProgram();
  if (dot.empty()) GTEST_SKIP() << "Graphviz's dot is not installed";
  TempDir dir;
  // Two columns over small.lst's three bubbles should give a full first row and one bubble on the
  // second.
  const RunResult graph =
      runGraph(dir.path(), {"--columns=2", "-o", "grid.dot",
                            kFixtures + "/small.lst"});
  ASSERT_EQ(0, graph.status) << graph.err;
  const RunResult plain =
      testsupport::runCommand(dir.path(), dot, {"-Tplain", "grid.dot"});
  ASSERT_EQ(0, plain.status) << plain.err;
  const std::vector<Box> boxes = bubbleBoxes(plain.out);
  // Exactly three boxes means the highest bubble number among the nodes is 3.
  ASSERT_EQ(3u, boxes.size()) << plain.out;
  // The first row holds bubbles 1 and 2 side by side, the second bubble 3
  // below them, under the first.
  EXPECT_LT(boxes[0].right, boxes[1].left);
  EXPECT_LT(boxes[2].top, std::min(boxes[0].bottom, boxes[1].bottom));
  EXPECT_LT(boxes[2].left, boxes[1].left);
}

TEST(GraphGrid, ColumnsFollowTheNumberOfBubbles) {
  struct Case {
    std::vector<std::string> args;
    std::string packing;  // the grid's line, or "" for a single bubble
  };
  // The number that ends the packmode value is the column count the program chose. A single
  // bubble's graph has no such line at all.
  const std::string grid = "  graph [pack=true, packmode=\"array_tu";
  const Case cases[] = {
      {{"small.lst"}, grid + "3\"];"},
      {{"-c", "1", "small.lst"}, grid + "1\"];"},
      {{"--columns", "7", "small.lst"}, grid + "7\"];"},
      {{"--largest", "small.lst"}, ""},
      {{"doors.lst"}, ""},
  };
  for (const Case& c : cases) {
    const RunResult run = runGraph(kFixtures, c.args);
    ASSERT_EQ(0, run.status) << run.err;
    EXPECT_EQ(c.packing, lineStarting(run.out, "graph [pack=")) << c.args[0];
  }
  // gridColumns is checked directly at counts beyond the fixtures: 44 bubbles, the sample's count,
  // give 12 columns, and 57 give 14.
  EXPECT_EQ(1u, graph::gridColumns(1));
  EXPECT_EQ(2u, graph::gridColumns(2));
  EXPECT_EQ(12u, graph::gridColumns(44));
  EXPECT_EQ(14u, graph::gridColumns(57));
}

TEST(GraphOutput, DashWritesStandardOutput) {
  TempDir dir;
  // "-" as the output name means standard output. The listing stays empty because the report is
  // named by full path and no file may be created in the working directory.
  const RunResult run =
      runGraph(dir.path(), {"-o", "-", kFixtures + "/small.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(fixture("small.dot"), run.out);
  EXPECT_TRUE(dir.listing().empty());
}

TEST(GraphInput, ReadFailureGivesItsReason) {
  TempDir dir;
  // The directory is made first so that reading it, by name and then as standard input, fails.
  ASSERT_EQ(0, testsupport::runCommand(dir.path(), "/bin/mkdir", {"adir"}).status);
  const RunResult named = runGraph(dir.path(), {"adir"});
  EXPECT_EQ(1, named.status);
  // The reason is the system's text for the failed read, after the name the report was given.
  EXPECT_EQ("zarnook-graph: cannot read adir: Is a directory\n", named.err);
  EXPECT_EQ("", named.out);
  // exec makes the shell's status the program's own. Opening the directory for the redirection
  // succeeds, and only the program's read fails, which it reports as "(standard input)".
  const RunResult piped = testsupport::runCommand(
      dir.path(), "/bin/sh",
      {"-c", std::string("exec '") + ZARNOOK_GRAPH_BINARY + "' - < adir"});
  EXPECT_EQ(1, piped.status);
  EXPECT_EQ("zarnook-graph: cannot read (standard input): Is a directory\n",
            piped.err);
  EXPECT_EQ("", piped.out);
}

// `clusters` lists, in drawing order, the bubble numbers expected in the output for the options in
// `args`.
struct Choice {
  const char* name;
  std::vector<std::string> args;
  std::vector<int> clusters;
};

void PrintTo(const Choice& choice, std::ostream* os) { *os << choice.name; }

class GraphChoice : public testing::TestWithParam<Choice> {};

TEST_P(GraphChoice, DrawsTheChosenBubbles) {
  // The options come first and the report last, run in kFixtures.
  std::vector<std::string> args = GetParam().args;
  args.push_back("small.lst");
  const RunResult run = runGraph(kFixtures, args);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(GetParam().clusters, clusters(run.out));
}

// Parameterised cases are named by the `name` of their row.
template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info) {
  // The row's name becomes the test's name, so each name must be unique and made only of letters,
  // digits and underscores.
  return info.param.name;
}

// small.lst's bubbles have their entrances at 1, 30 and 34, in that order. A chosen bubble keeps
// its place in the report as its cluster number, so --entrance 30 draws cluster 2, not 1.
INSTANTIATE_TEST_SUITE_P(
    Options, GraphChoice,
    testing::Values(Choice{"Every", {}, {1, 2, 3}},
                    Choice{"EntranceApart", {"--entrance", "30"}, {2}},
                    Choice{"EntranceJoined", {"--entrance=34"}, {3}},
                    Choice{"ShortEntranceJoined", {"-e1"}, {1}},
                    Choice{"ShortEntranceApart", {"-e", "1"}, {1}},
                    Choice{"Largest", {"--largest"}, {1}},
                    Choice{"ShortLargest", {"-l"}, {1}}),
    rowName<Choice>);

struct CommandLine {
  const char* name;
  std::vector<std::string> args;
  int status;
  // The message is only a prefix of the output: on status 0 it is matched against standard output,
  // otherwise against standard error.
  std::string message;  // the start of standard error, or of standard output
};

void PrintTo(const CommandLine& line, std::ostream* os) { *os << line.name; }

class GraphCommandLine : public testing::TestWithParam<CommandLine> {};

TEST_P(GraphCommandLine, EndsWithItsStatusAndMessage) {
  const RunResult run = runGraph(kFixtures, GetParam().args);
  EXPECT_EQ(GetParam().status, run.status);
  // Only the start of the text is compared, so rows may stop short of a full message.
  const std::string& shown = run.status == 0 ? run.out : run.err;
  EXPECT_EQ(GetParam().message, shown.substr(0, GetParam().message.size()))
      << shown;
  // A failed run must print nothing on standard output, so no partial graph escapes.
  if (run.status != 0) {
    EXPECT_EQ("", run.out);
  }
}

// Mistakes on the command line end with status 2, and failures met while running with status 1: a
// missing report, a write to /dev/full, which fails for lack of space, a sector that is no
// bubble's entrance, and a file that is not a report.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphCommandLine,
    testing::Values(
        CommandLine{"Help",
                    {"--help"},
                    0,
                    "Usage: zarnook-graph [OPTION]... REPORT\n"},
        CommandLine{"NoReport", {}, 2, "zarnook-graph: no report named\nTry "},
        CommandLine{"TwoReports",
                    {"small.lst", "small.dot"},
                    2,
                    "zarnook-graph: one report only, not also 'small.dot'\n"},
        CommandLine{"UnknownOption",
                    {"--colour", "small.lst"},
                    2,
                    "zarnook-graph: unknown option '--colour'\n"},
        CommandLine{"EntranceWithoutValue",
                    {"small.lst", "--entrance"},
                    2,
                    "zarnook-graph: option '--entrance' needs a value\n"},
        CommandLine{"EntranceZero",
                    {"-e", "0", "small.lst"},
                    2,
                    "zarnook-graph: invalid sector number '0' (1 to 65535)\n"},
        CommandLine{"EntranceBeyondLargestSector",
                    {"-e", "65536", "small.lst"},
                    2,
                    "zarnook-graph: invalid sector number '65536'"},
        CommandLine{"EntranceWithSign",
                    {"-e", "+5", "small.lst"},
                    2,
                    "zarnook-graph: invalid sector number '+5'"},
        CommandLine{"EntranceAndLargest",
                    {"-e", "5", "-l", "small.lst"},
                    2,
                    "zarnook-graph: --entrance and --largest do not go"},
        CommandLine{"ColumnsZero",
                    {"-c", "0", "small.lst"},
                    2,
                    "zarnook-graph: invalid number of columns '0' (1 to "
                    "65535)\n"},
        CommandLine{"ColumnsNotANumber",
                    {"--columns=wide", "small.lst"},
                    2,
                    "zarnook-graph: invalid number of columns 'wide'"},
        CommandLine{"EmptyOutputName",
                    {"-o", "", "small.lst"},
                    2,
                    "zarnook-graph: empty output file name\n"},
        CommandLine{"MissingReport",
                    {"missing.lst"},
                    1,
                    "zarnook-graph: cannot open missing.lst: No such file"},
        CommandLine{"OutputDeviceFull",
                    {"-o", "/dev/full", "small.lst"},
                    1,
                    "zarnook-graph: cannot write /dev/full: No space left on "
                    "device\n"},
        CommandLine{"NoBubbleAtEntrance",
                    {"-e", "6", "small.lst"},
                    1,
                    "zarnook-graph: no bubble in small.lst has its entrance "
                    "at 6\n"},
        CommandLine{"NotAReport",
                    {"small.dot"},
                    1,
                    "zarnook-graph: small.dot:1: expected a headline"}),
    rowName<CommandLine>);

// zarnook-graph carries the version that zarnook prints in its banner.
TEST(GraphCommandLine, VersionIsZarnooksVersion) {
  TempDir dir;
  const RunResult banner = testsupport::runProgram(dir.path(), {"/h"});
  const std::string mark = "Zarnook v";
  // The banner line reads "Zarnook v<version>"; the version runs from after the mark to the end of
  // that line.
  const size_t at = banner.out.find(mark);
  ASSERT_NE(std::string::npos, at);
  // The length is the newline's position minus the start of the version, that is, minus `at` and
  // the mark's size.
  const std::string version = banner.out.substr(
      at + mark.size(), banner.out.find('\n', at) - at - mark.size());
  const RunResult run = runGraph(dir.path(), {"--version"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("zarnook-graph " + version + "\n", run.out);
}

TEST(GraphCommandLine, MalformedReportWritesNoGraph) {
  TempDir dir;
  // The line starts like the headline in the message but stops after "bubble", so the very first
  // line is refused.
  testsupport::writeFile(dir.file("bad.lst"), "7-sector bubble\n");
  const RunResult run = runGraph(dir.path(), {"-o", "bad.dot", "bad.lst"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "zarnook-graph: bad.lst:1: expected a headline such as \"7-sector "
      "bubble with entrance at 48.\"\n",
      run.err);
  // Only bad.lst remains: neither bad.dot nor any temporary file is left behind.
  EXPECT_EQ(std::vector<std::string>{"bad.lst"}, dir.listing());
}

// A block in the report's layout; the cases below change one of its lines.
const std::vector<std::string> kBlock = {
    "2-sector bubble with entrance at 10.",      // 1
    "",                                          // 2
    "Sectors in bubble:",                        // 3
    " 11  (12) ",                                // 4
    "",                                          // 5
    "Sector    10  -     11      20  ",          // 6
    "Sector    11  -  {   10}    12  ",          // 7
    "Sector    12  -  <   40>    11  (   30) ",  // 8
    "",                                          // 9
    std::string(80, '-'),                        // 10
    "",                                          // 11
};

// Every line gets its own newline, the last included, so the empty strings of kBlock become empty
// lines and the 11 entries become exactly 11 lines.
std::string blockText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ReportReader, ReadsTheBlock) {
  // Two copies of kBlock, read back to back, give two bubbles. The checks look at the second to
  // show that line numbers and ordinals carry on from the first.
  std::istringstream in(blockText(kBlock) + blockText(kBlock));
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  ASSERT_TRUE(report::readReport(in, bubbles, error)) << error.message;
  ASSERT_EQ(2u, bubbles.size());
  const report::Bubble& bubble = bubbles[1];
  EXPECT_EQ(2, bubble.ordinal);
  EXPECT_EQ(12, bubble.headlineLine);
  EXPECT_EQ(std::vector<report::Sector>{10}, bubble.entrances);
  EXPECT_EQ((std::vector<report::Sector>{11, 12}), bubble.members);
  // "(12)" in the member list marks 12 as a back door, and the bare 11 is an ordinary member.
  EXPECT_EQ(std::vector<report::Sector>{12}, bubble.backDoors);
  // The three detail lines belong to the entrance 10 and to the members 11 and 12, in the report's
  // order.
  ASSERT_EQ(3u, bubble.lines.size());
  const report::SectorLine& last = bubble.lines[2];
  // In sector 12's line "<   40>" is a one-way warp in from 40. Its warps out are 11 and "(
  // 30)", and the second of these is marked OneWay.
  EXPECT_EQ(std::vector<report::Sector>{40}, last.oneWayIn);
  ASSERT_EQ(2u, last.out.size());
  EXPECT_EQ(30, last.out[1].target);
  EXPECT_EQ(report::WarpMark::OneWay, last.out[1].mark);
  // In sector 11's line, "{   10}" marks its warp to the entrance 10.
  EXPECT_EQ(report::WarpMark::Entrance, bubble.lines[1].out[0].mark);
}

struct Variant {
  const char* name;
  // `line` counts from 1 to match the comments on kBlock. A removed line shifts those after it up
  // by one.
  int line;          // the line of kBlock replaced, 0 for none
  const char* text;  // its new text; null removes it
  // A non-zero errorLine is the line at which the error must be reported, and `message` must
  // appear somewhere within the error's text.
  int errorLine;     // 0: the report is well formed
  const char* message;
};

void PrintTo(const Variant& variant, std::ostream* os) { *os << variant.name; }

class ReportVariant : public testing::TestWithParam<Variant> {};

TEST_P(ReportVariant, IsReadOrRefusedAtItsLine) {
  const Variant& v = GetParam();
  std::vector<std::string> lines = kBlock;
  // With a null text the line is erased; otherwise it is overwritten in place.
  if (v.line != 0) {
    if (v.text)
      lines[size_t(v.line - 1)] = v.text;
    else
      lines.erase(lines.begin() + (v.line - 1));
  }
  std::istringstream in(blockText(lines));
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  const bool read = report::readReport(in, bubbles, error);
  if (v.errorLine == 0) {
    EXPECT_TRUE(read) << error.line << ": " << error.message;
    return;
  }
  ASSERT_FALSE(read);
  EXPECT_EQ(v.errorLine, error.line) << error.message;
  EXPECT_NE(std::string::npos, error.message.find(v.message)) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportVariant,
    testing::Values(
        Variant{"Unchanged", 0, nullptr, 0, ""},
        Variant{"Bogus", 1, "2-sector bogus bubble with entrance at 10.", 0,
                ""},
        Variant{"CarriageReturn", 7, "Sector    11  -  {   10}    12  \r", 0,
                ""},
        Variant{"NotAHeadline", 1, "Sectors found: 2", 1,
                "expected a headline"},
        Variant{"HeadlineWithoutPoint", 1,
                "2-sector bubble with entrance at 10", 1,
                "expected a headline"},
        Variant{"EntranceZero", 1, "2-sector bubble with entrance at 0.", 1,
                "expected a headline"},
        Variant{"NoEmptyLineAfterHeadline", 2, "x", 2,
                "expected an empty line"},
        Variant{"NoMemberHeading", 3, "Sectors in bubble", 3,
                "expected \"Sectors in bubble:\""},
        Variant{"MemberNotANumber", 4, " 11  x12 ", 4,
                "expected members as numbers"},
        Variant{"BackDoorUnclosed", 4, " 11  (12 ", 4,
                "expected members as numbers"},
        Variant{"MemberTwice", 4, " 11   11 ", 4, "sector 11 is listed twice"},
        Variant{"FewerMembersThanCounted", 4, " 11  ", 1,
                "the headline counts 2 sectors but the list below it has 1"},
        Variant{"NotADetailLine", 6, "Sektor    10  -     11 ", 6,
                "expected a detail line"},
        Variant{"DetailWithoutDash", 6, "Sector    10     11 ", 6,
                "expected a detail line"},
        Variant{"WarpUnclosed", 8, "Sector    12  -     11  (   30 ", 8,
                "expected warps as n, (n), {n}, [n] or <n>"},
        Variant{"WarpMismatchedMarks", 8, "Sector    12  -     11  (   30] ", 8,
                "expected warps"},
        Variant{"WarpToSectorZero", 8, "Sector    12  -     11      0 ", 8,
                "expected warps"},
        Variant{"WarpBeyondLargestSector", 8, "Sector    12  -  65536 ", 8,
                "expected warps"},
        Variant{"EntranceMarkOnMember", 7, "Sector    11  -  {   12}", 7,
                "{12} marks a sector that is not an entrance"},
        Variant{"PrimaryEntranceNotFirst", 6, "Sector    12  -     11  ", 6,
                "the first detail line is not the primary entrance's"},
        Variant{"DetailForOutsideSector", 8, "Sector    13  -     11  ", 8,
                "sector 13 has a detail line but is not in the bubble"},
        Variant{"DetailTwice", 8, "Sector    11  -     10  ", 8,
                "sector 11 has two detail lines"},
        Variant{"MemberWithoutDetail", 8, nullptr, 1,
                "sector 12 of this bubble has no detail line"},
        Variant{"ShortRule", 10, "-------", 10, "expected the closing rule"},
        Variant{"TextAfterRule", 11, "more", 11,
                "expected an empty line after the rule"}),
    rowName<Variant>);

TEST(ReportReader, ReportCutShortIsRefused) {
  // Only the first 8 lines are kept, through sector 12's detail line, so the input ends where the
  // empty line and the rule should follow.
  const std::vector<std::string> lines(kBlock.begin(), kBlock.begin() + 8);
  std::istringstream in(blockText(lines));
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  ASSERT_FALSE(report::readReport(in, bubbles, error));
  EXPECT_EQ(9, error.line);
  EXPECT_EQ("the report ends inside a bubble's block", error.message);
}

TEST(ReportReader, ManyEntrancesSpanLinesOfTwelve) {
  std::string text = "2-sector bubble with 13 entrances at:\n";
  // Entrances are written in fields six wide, twelve to a line. A newline follows the 12th and the
  // 13th, so the headline is followed by a line of twelve and a line of one.
  for (int i = 1; i <= 13; ++i) {
    char number[8];
    std::snprintf(number, sizeof number, "%6d", 100 + i);
    text += number;
    if (i == 12 || i == 13) text += "\n";
  }
  text += "\nSectors in bubble:\n 11   12  \n\nSector   101  -     11  \n";
  // The primary entrance 101 has a warp to 11, while the other entrances get detail lines with no
  // warps. "Sector   " and three digits fill the same six-character field as kBlock's two-digit
  // sectors.
  for (int i = 2; i <= 13; ++i)
    text += "Sector   " + std::to_string(100 + i) + "  -  \n";
  text += "Sector    11  -     12  \nSector    12  -     11  \n\n" +
          std::string(80, '-') + "\n\n";
  std::istringstream in(text);
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  ASSERT_TRUE(report::readReport(in, bubbles, error))
      << error.line << ": " << error.message;
  ASSERT_EQ(1u, bubbles.size());
  EXPECT_EQ(13u, bubbles[0].entrances.size());
  EXPECT_EQ(113, bubbles[0].entrances[12]);
  // title() lists all 13 entrances, separated by commas, and ends without the headline's point.
  EXPECT_EQ(
      "2-sector bubble with 13 entrances at 101, 102, 103, 104, 105, 106, "
      "107, 108, 109, 110, 111, 112, 113",
      bubbles[0].title());
}

TEST(ReportReader, EmptyReportHoldsNoBubble) {
  std::istringstream in("");
  std::vector<report::Bubble> bubbles;
  report::ReportError error;
  // An empty input is a well-formed report with no bubbles, not an error.
  EXPECT_TRUE(report::readReport(in, bubbles, error));
  EXPECT_TRUE(bubbles.empty());
}

// Writes the sample's report (44 bubbles) into `dir` as bubbles.lst.
void sampleReport(const TempDir& dir) {
  // This is the same search as in GraphSample, written to bubbles.lst in `dir`.
  const RunResult search = testsupport::runProgram(
      dir.path(), {"/m6", "/x25", "/n5000",
                   "/s" + std::string(ZARNOOK_EXAMPLES_DIR) + "/sectors.txt",
                   "/obubbles.lst"});
  ASSERT_EQ(0, search.status);
}

// An output that is the report, by its own name, through a link or as
// standard input, is refused with status 2 before anything is written.
TEST(GraphOutput, RefusesToWriteOverTheReport) {
  TempDir dir;
  const std::string report = fixture("small.lst");
  testsupport::writeFile(dir.file("small.lst"), report);
  ASSERT_EQ(0, symlink("small.lst", dir.file("link.dot").c_str()));
  // The binary is quoted for /bin/sh because each case below is a shell command line. A shell is
  // needed for the redirections and the ';'.
  const std::string graph = std::string("'") + ZARNOOK_GRAPH_BINARY + "'";
  // The cases share one directory in order. The fourth's first command writes index.html and
  // bubble-000N.dot into it, and the fifth reads bubble-0002.dot from that run.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {graph + " -o small.lst small.lst", "the report small.lst"},
      {graph + " --largest -o link.dot small.lst", "the report small.lst"},
      {graph + " --output=small.lst - < small.lst",
       "the report read from standard input"},
      {graph + " --split . small.lst > /dev/null; " + graph +
           " --split . index.html",
       "the report index.html"},
      {graph + " --split . bubble-0002.dot", "the report bubble-0002.dot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const RunResult run =
        testsupport::runCommand(dir.path(), "/bin/sh", {"-c", c.first});
    // A shell command line ends with its last command's status. That is the refused run's, 2, even
    // after the earlier --split succeeded.
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.err.find(" is " + c.second +
                                              "; it would be lost\n"))
        << run.err;
    std::string text;
    ASSERT_TRUE(testsupport::readFile(dir.file("small.lst"), text));
    // small.lst must be unchanged to the byte after every case, including the one that writes
    // through the link link.dot.
    EXPECT_TRUE(text == report);
  }
}

// A write beyond the file-size limit fails as any failed write does: a
// message, status 1, and an older file as it was.
TEST(GraphOutput, FileSizeLimitLeavesTheOldGraph) {
  TempDir dir;
  sampleReport(dir);
  testsupport::writeFile(dir.file("lim.dot"), "old\n");
  // ulimit -f caps the size of files the shell and the program may write. The sample's graph is
  // larger than that cap, while the four bytes of the old lim.dot are not.
  const RunResult run = testsupport::runCommand(
      dir.path(), "/bin/sh",
      {"-c", std::string("ulimit -f 10; exec '") + ZARNOOK_GRAPH_BINARY +
                 "' -o lim.dot bubbles.lst"});
  // By POSIX, a write past the limit raises SIGXFSZ, and only if the process survives it does the
  // write fail with EFBIG, "File too large". Status 1 with this message therefore requires that
  // the program is not ended by that signal.
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("zarnook-graph: cannot write lim.dot: File too large\n", run.err);
  std::string left;
  ASSERT_TRUE(testsupport::readFile(dir.file("lim.dot"), left));
  EXPECT_EQ("old\n", left);
  // The listing shows that the replacement file the failed write was going into was removed and
  // the old lim.dot kept.
  EXPECT_EQ(std::vector<std::string>({"bubbles.lst", "lim.dot"}), dir.listing());
}

// An interrupt or a termination while the graph is being written leaves no
// temporary file: the report is a FIFO that nobody writes.
TEST(GraphOutput, SignalsLeaveNoLitter) {
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    // Opening a FIFO for reading waits until something opens it for writing. Nothing does here, so
    // the program is still running when the signal is sent.
    ASSERT_EQ(0, mkfifo(dir.file("r.lst").c_str(), 0600));
    // The helper is given ".zarnook-" along with the signal, and the standard output and error of
    // the run go to out.txt and err.txt in `dir`.
    const int status = testsupport::signalWhenFileAppears(
        dir.path(), ZARNOOK_GRAPH_BINARY, {"-o", "graph.dot", "r.lst"},
        ".zarnook-", signal, "out.txt", "err.txt");
    // The status must be 128 plus the signal's number: 130 for SIGINT and 143 for SIGTERM.
    EXPECT_EQ(128 + signal, status);
    std::string text;
    ASSERT_TRUE(testsupport::readFile(dir.file("err.txt"), text));
    EXPECT_EQ("zarnook-graph: interrupted; nothing written\n", text);
    // Only the FIFO and the two captured outputs remain, with no graph.dot and no file starting
    // with ".zarnook-".
    EXPECT_EQ(std::vector<std::string>({"err.txt", "out.txt", "r.lst"}),
              dir.listing());
  }
}

// The graph is written as the report is read: a report of some 60 MB of
// small bubbles takes it no more memory than a small one would.
TEST(GraphOutput, MemoryDoesNotGrowWithTheReport) {
  TempDir dir;
  sampleReport(dir);
  std::string block;
  ASSERT_TRUE(testsupport::readFile(dir.file("bubbles.lst"), block));
  // 2000 copies of the sample's report make one large report, and the program must still draw it
  // with status 0.
  testsupport::writeRepeated(dir.file("large.lst"), block, 2000);
  const RunResult run = runGraph(dir.path(), {"-o", "large.dot", "large.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  // The peak memory of the run must stay under a fixed bound set in TestSupport, however many
  // copies the report holds.
  EXPECT_LT(run.peakKilobytes, testsupport::kStreamingBoundKilobytes);
}

// The overview: one graph per bubble, each the graph of that bubble alone,
// and an index that shows their drawings in report order; dot draws them
// all in one run.
TEST(GraphOverview, SplitWritesOneGraphPerBubbleAndAnIndex) {
  TempDir dir;
  // --split names a directory, which the program makes, and writes nothing on either standard
  // output or standard error.
  const RunResult run =
      runGraph(dir.path(), {"--split", "pictures", kFixtures + "/small.lst"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
  const std::string pictures = dir.file("pictures");
  // The listing is sorted. It holds one file per bubble, numbered from 0001 in report order, and
  // the index.
  EXPECT_EQ(std::vector<std::string>({"bubble-0001.dot", "bubble-0002.dot",
                                      "bubble-0003.dot", "index.html"}),
            testsupport::listDirectory(pictures));
  const char* entrances[] = {"1", "30", "34"};
  std::string index;
  ASSERT_TRUE(testsupport::readFile(pictures + "/index.html", index));
  size_t last = 0;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(entrances[i]);
    // "bubble-000" plus a single digit is enough for the three bubbles of small.lst.
    const std::string name = "bubble-000" + std::to_string(i + 1) + ".dot";
    const RunResult alone =
        runGraph(kFixtures, {"--entrance", entrances[i], "small.lst"});
    std::string written;
    ASSERT_TRUE(testsupport::readFile(pictures + "/" + name, written));
    // Each split file must equal the graph drawn when that bubble alone is chosen by its entrance.
    EXPECT_EQ(alone.out, written);
    // The index names each picture as its .dot file plus ".svg", the name `dot -O` gives to its
    // output.
    const size_t at = index.find("<img src=\"" + name + ".svg\"");
    EXPECT_NE(std::string::npos, at);
    // The positions must rise strictly, so the pictures appear in report order. The first needs a
    // position above 0, which the text before it gives.
    EXPECT_LT(last, at);
    last = at;
  }
  EXPECT_NE(std::string::npos, index.find("<p>3 bubbles, one drawing each."));
  const std::string dot = dotProgram();
  if (dot.empty()) GTEST_SKIP() << "Graphviz's dot is not installed";
  const RunResult drawn = testsupport::runCommand(
      pictures, "/bin/sh", {"-c", "'" + dot + "' -Tsvg -O *.dot"});
  EXPECT_EQ(0, drawn.status) << drawn.err;
  for (int i = 1; i <= 3; ++i) {
    std::string svg;
    EXPECT_TRUE(testsupport::readFile(
        pictures + "/bubble-000" + std::to_string(i) + ".dot.svg", svg));
  }
}

TEST(GraphOverview, CommandLineMistakesAreRefused) {
  TempDir dir;
  testsupport::writeFile(dir.file("file"), "");
  // Options that conflict end with status 2. A --split name held by a regular file ends with
  // status 1, the status of every message here that contains "cannot".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--split", "d", "-o", "x.dot"},
       "zarnook-graph: --split and --output do not go together\n"},
      {{"--split", "d", "--columns", "3"},
       "zarnook-graph: --split and --columns do not go together\n"},
      {{"--split", "file"},
       "zarnook-graph: cannot make the directory file: Not a directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.first;
    args.push_back(kFixtures + "/small.lst");
    const RunResult run = runGraph(dir.path(), args);
    EXPECT_EQ(c.second.find("cannot") == std::string::npos ? 2 : 1, run.status);
    // A position of 0 means the message starts standard error.
    EXPECT_EQ(0u, run.err.find(c.second)) << run.err;
    // Only "file" remains after each case, so no split directory or graph was created before the
    // refusal.
    EXPECT_EQ(std::vector<std::string>{"file"}, dir.listing());
  }
}

}  // namespace
