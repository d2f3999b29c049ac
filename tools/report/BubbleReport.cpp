#include "BubbleReport.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>

namespace report {

namespace {

constexpr unsigned kLargestSector = 65535;

// A position in one line of text, with the small steps the block grammar
// needs. Every step that fails leaves the position where it was.
class Cursor {
 public:
  explicit Cursor(const std::string& text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  void skipBlanks() {
    while (!atEnd() && text_[pos_] == ' ') ++pos_;
  }
  bool consume(char c) {
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool literal(const char* word) {
    const size_t length = std::strlen(word);
    if (text_.compare(pos_, length, word) != 0) return false;
    pos_ += length;
    return true;
  }
  // Digits only, at most `largest`.
  bool number(unsigned& value, unsigned largest) {
    size_t end = pos_;
    unsigned long result = 0;
    while (end < text_.size() &&
           std::isdigit(static_cast<unsigned char>(text_[end]))) {
      result = result * 10 + unsigned(text_[end] - '0');
      if (result > largest) return false;
      ++end;
    }
    if (end == pos_) return false;
    pos_ = end;
    value = unsigned(result);
    return true;
  }
  // A sector number, 1 to 65535, after any blanks.
  bool sector(Sector& value) {
    const size_t start = pos_;
    skipBlanks();
    unsigned n = 0;
    if (!number(n, kLargestSector) || n == 0) {
      pos_ = start;
      return false;
    }
    value = Sector(n);
    return true;
  }

 private:
  const std::string& text_;
  size_t pos_ = 0;
};

bool contains(const std::vector<Sector>& list, Sector s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// Reads the blocks one line at a time, remembering the line number for
// errors.
class Parser {
 public:
  explicit Parser(std::istream& in) : in_(in) {}

  bool readAll(std::vector<Bubble>& bubbles, ReportError& error) {
    bubbles.clear();
    while (nextLine()) {
      Bubble bubble;
      bubble.ordinal = int(bubbles.size()) + 1;
      if (!readBlock(bubble)) {
        error = error_;
        return false;
      }
      bubbles.push_back(std::move(bubble));
    }
    return true;
  }

 private:
  bool nextLine() {
    if (!std::getline(in_, line_)) return false;
    ++lineNumber_;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
  }

  bool fail(const std::string& message) { return failAt(lineNumber_, message); }
  bool failAt(int line, const std::string& message) {
    error_.line = line;
    error_.message = message;
    return false;
  }

  // Moves to the next line of the block; the report must not end here.
  bool nextLineOfBlock() {
    if (nextLine()) return true;
    ++lineNumber_;
    return fail("the report ends inside a bubble's block");
  }

  bool expectLine(const char* text, const char* what) {
    if (!nextLineOfBlock()) return false;
    if (line_ != text) return fail(std::string("expected ") + what);
    return true;
  }

  bool readBlock(Bubble& bubble) {
    bubble.headlineLine = lineNumber_;
    unsigned entranceCount = 0;
    if (!readHeadline(bubble, entranceCount)) return false;
    if (bubble.entrances.empty() && !readEntranceLines(bubble, entranceCount))
      return false;
    if (!expectLine("", "an empty line after the headline")) return false;
    if (!expectLine("Sectors in bubble:", "\"Sectors in bubble:\""))
      return false;
    if (!readMembers(bubble) || !readSectorLines(bubble)) return false;
    if (!nextLineOfBlock()) return false;
    if (line_ != std::string(80, '-'))
      return fail("expected the closing rule of 80 dashes");
    // The empty line after the rule is missing only at the very end.
    if (nextLine() && !line_.empty())
      return fail("expected an empty line after the rule");
    return checkDetails(bubble);
  }

  // "S-sector [bogus ]bubble with entrance at E." or
  // "S-sector [bogus ]bubble with K entrances at:"; for the second form
  // `entranceCount` is K and the entrances follow on their own lines.
  bool readHeadline(Bubble& bubble, unsigned& entranceCount) {
    Cursor at(line_);
    const char* expected =
        "expected a headline such as \"7-sector bubble with entrance at 48.\"";
    if (!at.number(bubble.memberCount, kLargestSector) ||
        !at.literal("-sector "))
      return fail(expected);
    bubble.bogus = at.literal("bogus ");
    if (!at.literal("bubble with ")) return fail(expected);
    Sector entrance = 0;
    if (at.literal("entrance at ")) {
      if (!at.sector(entrance) || !at.consume('.') || !at.atEnd())
        return fail(expected);
      bubble.entrances.push_back(entrance);
      return true;
    }
    if (!at.number(entranceCount, kLargestSector) || entranceCount == 0 ||
        !at.literal(" entrances at:") || !at.atEnd())
      return fail(expected);
    return true;
  }

  // Twelve entrances to a line, until `count` have been read.
  bool readEntranceLines(Bubble& bubble, unsigned count) {
    while (bubble.entrances.size() < count) {
      if (!nextLineOfBlock()) return false;
      Cursor at(line_);
      Sector entrance = 0;
      int onLine = 0;
      while (at.sector(entrance)) {
        if (contains(bubble.entrances, entrance))
          return fail("entrance " + std::to_string(entrance) +
                      " is named twice");
        bubble.entrances.push_back(entrance);
        ++onLine;
      }
      at.skipBlanks();
      if (!at.atEnd() || onLine == 0)
        return fail("expected the entrances' sector numbers");
      if (bubble.entrances.size() > count)
        return fail("more entrances than the headline's " +
                    std::to_string(count));
    }
    return true;
  }

  // Members ten to a line, " n  " or "(n) ", up to an empty line.
  bool readMembers(Bubble& bubble) {
    for (;;) {
      if (!nextLineOfBlock()) return false;
      if (line_.empty()) break;
      Cursor at(line_);
      for (at.skipBlanks(); !at.atEnd(); at.skipBlanks()) {
        const bool backDoor = at.consume('(');
        Sector member = 0;
        if (!at.sector(member) || (backDoor && !at.consume(')')))
          return fail("expected members as numbers, back doors as (number)");
        if (contains(bubble.members, member) ||
            contains(bubble.entrances, member))
          return fail("sector " + std::to_string(member) + " is listed twice");
        bubble.members.push_back(member);
        if (backDoor) bubble.backDoors.push_back(member);
      }
    }
    if (bubble.members.size() != bubble.memberCount)
      return failAt(bubble.headlineLine,
                    "the headline counts " +
                        std::to_string(bubble.memberCount) +
                        " sectors but the list below it has " +
                        std::to_string(bubble.members.size()));
    return true;
  }

  // Detail lines up to an empty line.
  bool readSectorLines(Bubble& bubble) {
    for (;;) {
      if (!nextLineOfBlock()) return false;
      if (line_.empty()) return true;
      SectorLine detail;
      if (!readSectorLine(detail)) return false;
      if (!isInBubble(bubble, detail.sector))
        return fail("sector " + std::to_string(detail.sector) +
                    " has a detail line but is not in the bubble");
      for (const SectorLine& earlier : bubble.lines)
        if (earlier.sector == detail.sector)
          return fail("sector " + std::to_string(detail.sector) +
                      " has two detail lines");
      if (bubble.lines.empty() && detail.sector != bubble.primaryEntrance())
        return fail("the first detail line is not the primary entrance's");
      for (const OutWarp& warp : detail.out)
        if (warp.mark == WarpMark::Entrance &&
            !contains(bubble.entrances, warp.target))
          return fail("{" + std::to_string(warp.target) +
                      "} marks a sector that is not an entrance");
      bubble.lines.push_back(std::move(detail));
    }
  }

  // "Sector  2781  -  {  151}   714  (  762) <  99> ..."
  bool readSectorLine(SectorLine& detail) {
    Cursor at(line_);
    const bool heading = at.literal("Sector") && at.sector(detail.sector);
    at.skipBlanks();
    if (!heading || !at.consume('-'))
      return fail("expected a detail line \"Sector n  -  warps\"");
    for (at.skipBlanks(); !at.atEnd(); at.skipBlanks()) {
      const char open = at.peek();
      const char close = closingMark(open);
      if (close != '\0') at.consume(open);
      Sector target = 0;
      if (!at.sector(target)) return fail(badWarp());
      at.skipBlanks();
      if (close != '\0' && !at.consume(close)) return fail(badWarp());
      if (open == '<')
        detail.oneWayIn.push_back(target);
      else
        detail.out.push_back({target, markOf(open)});
    }
    return true;
  }

  static char closingMark(char open) {
    switch (open) {
      case '<':
        return '>';
      case '(':
        return ')';
      case '{':
        return '}';
      case '[':
        return ']';
      default:
        return '\0';
    }
  }

  static WarpMark markOf(char open) {
    switch (open) {
      case '(':
        return WarpMark::OneWay;
      case '{':
        return WarpMark::Entrance;
      case '[':
        return WarpMark::Unexplored;
      default:
        return WarpMark::Plain;
    }
  }

  static std::string badWarp() {
    return "expected warps as n, (n), {n}, [n] or <n>";
  }

  static bool isInBubble(const Bubble& bubble, Sector s) {
    return contains(bubble.members, s) || contains(bubble.entrances, s);
  }

  // Every sector of the bubble has its detail line.
  bool checkDetails(const Bubble& bubble) {
    std::set<Sector> detailed;
    for (const SectorLine& detail : bubble.lines)
      detailed.insert(detail.sector);
    for (const std::vector<Sector>* list : {&bubble.entrances, &bubble.members})
      for (Sector s : *list)
        if (detailed.count(s) == 0)
          return failAt(bubble.headlineLine,
                        "sector " + std::to_string(s) +
                            " of this bubble has no detail line");
    return true;
  }

  std::istream& in_;
  std::string line_;
  int lineNumber_ = 0;
  ReportError error_;
};

}  // namespace

std::string Bubble::title() const {
  std::string text = std::to_string(memberCount) + "-sector " +
                     (bogus ? "bogus " : "") + "bubble with ";
  if (entrances.size() == 1)
    return text + "entrance at " + std::to_string(entrances[0]);
  text += std::to_string(entrances.size()) + " entrances at ";
  for (size_t i = 0; i < entrances.size(); ++i)
    text += (i == 0 ? "" : ", ") + std::to_string(entrances[i]);
  return text;
}

bool readReport(std::istream& in, std::vector<Bubble>& bubbles,
                ReportError& error) {
  return Parser(in).readAll(bubbles, error);
}

bool readReportFile(const std::string& name, std::vector<Bubble>& bubbles,
                    std::string& message) {
  std::ifstream file;
  const bool fromStdin = name == "-";
  if (!fromStdin) {
    file.open(name);
    if (!file) {
      message = "cannot open " + name + ": " + std::strerror(errno);
      return false;
    }
  }
  std::istream& in = fromStdin ? std::cin : file;
  const std::string shown = fromStdin ? "(standard input)" : name;
  ReportError error;
  errno = 0;
  const bool read = readReport(in, bubbles, error);
  // A failed read ends the reading as the end of the report would; it is
  // told apart here, before the block it cut short is judged. Standard
  // input reads through stdio, which keeps the failure to itself.
  const int readError = errno;
  if (in.bad() || (fromStdin && std::ferror(stdin))) {
    message = "cannot read " + shown + ": " + std::strerror(readError);
    return false;
  }
  if (!read) {
    message = shown + ":" + std::to_string(error.line) + ": " + error.message;
    return false;
  }
  return true;
}

}  // namespace report
