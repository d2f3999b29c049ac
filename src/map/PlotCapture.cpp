#include "map/PlotCapture.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/AbEnds.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/QVSector.h"

namespace {

// Reads the lines of a plot capture, with a final carriage return removed
// and the line split at runs of spaces and '>'.
class PlotLines {
 public:
  PlotLines(std::FILE* in, uint16_t total) : reader_(in), total_(total) {}

  LineReader::Result next() {
    const LineReader::Result result = reader_.next();
    if (result != LineReader::kLine) return result;
    std::string_view line = reader_.line();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    splitTokens(
        line, [](char c) { return c == ' ' || c == '>'; }, tokens_);
    return result;
  }

  // Reads a line outside a route: false at the end of the file, where a
  // line without a newline does not count.
  bool nextOutsideRoute() {
    const LineReader::Result result = next();
    if (result == LineReader::kFailed) FileError(kCannotReadSource);
    return result == LineReader::kLine && !reader_.unterminated();
  }

  bool startsWith(const char* word) const {
    return !tokens_.empty() && tokens_[0] == word;
  }
  const std::vector<std::string_view>& tokens() const { return tokens_; }
  unsigned long number() const { return reader_.number(); }

  // The sector named by the second token of a start or "TO" line.
  uint16_t secondSector() const {
    if (tokens_.size() < 2) BadSector("N/A", number(), kMalformedPlot);
    return checkedSector(tokens_[1], number(), total_);
  }

 private:
  LineReader reader_;
  uint16_t total_;  // sector numbers beyond it end the run
  std::vector<std::string_view> tokens_;
};

// The plot progress is wider than the usual counter: "start -> destination"
// fills 14 columns, and as many backspaces go back over the last one shown.
constexpr int kPlotProgressWidth = 14;

void showPlotProgress(uint16_t start, uint16_t destination) {
  char text[kPlotProgressWidth + 32];
  std::fill(text, text + kPlotProgressWidth, '\b');
  const int length =
      std::snprintf(text + kPlotProgressWidth, sizeof text - kPlotProgressWidth,
                    "%5u -> %5u", unsigned(start), unsigned(destination));
  showProgressText(text, size_t(kPlotProgressWidth + length));
}

// Reads the route of one block, adding a warp for every step. The first
// token must be the start sector; a step in parentheses is a sector the
// player has not explored.
void readRoute(QVSectorArray& map, PlotLines& lines, uint16_t start,
               uint16_t destination) {
  bool started = false;
  bool reached = false;
  uint16_t prev = 0;
  while (!reached) {
    if (lines.next() != LineReader::kLine) FileError(kCannotReadSource);
    const std::vector<std::string_view>& tokens = lines.tokens();
    if (tokens.empty()) continue;
    if (lines.startsWith("***")) return;
    const unsigned long line = lines.number();
    size_t first = 0;
    if (!started) {
      prev = checkedSector(tokens[0], line, map.count());
      if (prev != start) BadSector("N/A", line, kMalformedPlot);
      started = true;
      first = 1;
    }
    for (size_t k = first; k < tokens.size(); ++k) {
      const std::string_view token = tokens[k];
      std::string_view number = token;
      unsigned char explored = 1;
      if (token.front() == '(') {
        if (token.back() != ')') badData(token, line, kMalformedPlot);
        number = token.substr(1, token.size() - 2);
        explored = 0;
      }
      const uint16_t n = checkedSector(number, token, line, map.count());
      map.loadingSector(n).explored = explored;
      map.addWarp(prev, n);
      prev = n;
      if (n == destination) reached = true;
    }
  }
}

}  // namespace

void loadPlotCapture(QVSectorArray& map, std::FILE* in) {
  rewindTo(in, 0);
  PlotLines lines(in, map.count());
  bool haveLine = false;
  for (;;) {
    if (!haveLine && !lines.nextOutsideRoute()) return;
    haveLine = false;
    if (!lines.startsWith("FM")) continue;
    const uint16_t start = lines.secondSector();
    if (!lines.nextOutsideRoute()) return;
    if (!lines.startsWith("TO")) {
      haveLine = true;
      continue;
    }
    const uint16_t destination = lines.secondSector();
    showPlotProgress(start, destination);
    readRoute(map, lines, start, destination);
  }
}

void QVSectorArray::readPlotData(std::FILE* in) { loadPlotCapture(*this, in); }
