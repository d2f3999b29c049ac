#include "map/PlotCapture.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/Fault.h"
#include "base/Progress.h"
#include "io/TextInput.h"
#include "map/QVSector.h"

namespace {

// Reads the lines of a plot capture, with a final carriage return removed
// and the line split at runs of spaces and '>'. What went wrong is kept in
// fault().
class PlotLines {
 public:
  PlotLines(std::FILE* in, uint16_t total)
      : in_(in), reader_(in), total_(total) {}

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
  // line without a newline does not count, or when the read failed.
  bool nextOutsideRoute() {
    const LineReader::Result result = next();
    if (result == LineReader::kFailed) failRead();
    return result == LineReader::kLine && !reader_.unterminated();
  }

  // Reads a line of a route: false when none is left or the read failed.
  bool nextInRoute() {
    if (next() == LineReader::kLine) return true;
    failRead();
    return false;
  }

  bool startsWith(const char* word) const {
    return !tokens_.empty() && tokens_[0] == word;
  }
  const std::vector<std::string_view>& tokens() const { return tokens_; }
  unsigned long number() const { return reader_.number(); }

  // The sector named by the second token of a start or "TO" line; 0 when
  // there is none or it names no sector of the universe.
  uint16_t secondSector() {
    if (tokens_.size() < 2) {
      malformed();
      return 0;
    }
    return checkedSector(tokens_[1], number(), total_, fault_);
  }

  // A sector number of a route step.
  uint16_t sector(std::string_view number, std::string_view token) {
    return checkedSector(number, token, reader_.number(), total_, fault_);
  }

  // Malformed plot data on the current line, showing `data`; false.
  bool malformed(std::string_view data = "N/A") {
    fault_ = Fault::badSector(data, number(), kMalformedPlot, total_);
    return false;
  }
  void failRead() { fault_ = Fault::fileError(kCannotReadSource, in_); }
  void tooManyWarps() { fault_ = Fault::fileError(kTooManyWarps); }

  bool failed() const { return !fault_.ok(); }
  const Fault& fault() const { return fault_; }

 private:
  std::FILE* in_;
  LineReader reader_;
  uint16_t total_;  // sector numbers beyond it are bad data
  std::vector<std::string_view> tokens_;
  Fault fault_;
};

// The plot progress is wider than the usual counter: "start -> destination"
// fills 14 columns, and as many backspaces go back over the last one shown.
constexpr int kPlotProgressWidth = 14;

void showPlotProgress(ProgressSink& progress, uint16_t start,
                      uint16_t destination) {
  char text[kPlotProgressWidth + 32];
  std::fill(text, text + kPlotProgressWidth, '\b');
  const int length =
      std::snprintf(text + kPlotProgressWidth, sizeof text - kPlotProgressWidth,
                    "%5u -> %5u", unsigned(start), unsigned(destination));
  progress.showText(text, size_t(kPlotProgressWidth + length));
}

// Reads the route of one block, adding a warp for every step. The first
// token must be the start sector; a step in parentheses is a sector the
// player has not explored. False when something went wrong.
bool readRoute(QVSectorArray& map, PlotLines& lines, uint16_t start,
               uint16_t destination) {
  bool started = false;
  bool reached = false;
  uint16_t prev = 0;
  while (!reached) {
    if (!lines.nextInRoute()) return false;
    const std::vector<std::string_view>& tokens = lines.tokens();
    if (tokens.empty()) continue;
    if (lines.startsWith("***")) return true;
    size_t first = 0;
    if (!started) {
      prev = lines.sector(tokens[0], tokens[0]);
      if (prev == 0) return false;
      if (prev != start) return lines.malformed();
      started = true;
      first = 1;
    }
    for (size_t k = first; k < tokens.size(); ++k) {
      const std::string_view token = tokens[k];
      std::string_view number = token;
      unsigned char explored = 1;
      if (token.front() == '(') {
        if (token.back() != ')') return lines.malformed(token);
        number = token.substr(1, token.size() - 2);
        explored = 0;
      }
      const uint16_t n = lines.sector(number, token);
      if (n == 0) return false;
      map.loadingSector(n).explored = explored;
      if (!map.addWarp(prev, n)) {
        lines.tooManyWarps();
        return false;
      }
      prev = n;
      if (n == destination) reached = true;
    }
  }
  return true;
}

}  // namespace

Fault loadPlotCapture(QVSectorArray& map, std::FILE* in,
                      ProgressSink& progress) {
  rewindTo(in, 0);
  PlotLines lines(in, map.count());
  bool haveLine = false;
  for (;;) {
    if (!haveLine && !lines.nextOutsideRoute()) return lines.fault();
    haveLine = false;
    if (!lines.startsWith("FM")) continue;
    const uint16_t start = lines.secondSector();
    if (start == 0) return lines.fault();
    if (!lines.nextOutsideRoute()) return lines.fault();
    if (!lines.startsWith("TO")) {
      haveLine = true;
      continue;
    }
    const uint16_t destination = lines.secondSector();
    if (destination == 0) return lines.fault();
    showPlotProgress(progress, start, destination);
    if (!readRoute(map, lines, start, destination)) return lines.fault();
  }
}

Fault QVSectorArray::readPlotData(std::FILE* in, ProgressSink& progress) {
  return loadPlotCapture(*this, in, progress);
}
