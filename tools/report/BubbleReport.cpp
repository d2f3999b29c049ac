#include "BubbleReport.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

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

}  // namespace

// Reads the blocks one line at a time, remembering the line number for
// errors. Which sectors a block has named so far is kept in sets, so that
// each check of a sector costs the same however large the bubble.
class ReportReader::Parser {
 public:
  explicit Parser(std::istream& in) : in_(in) {}

  // The next block into `bubble`; false at the end, or with `error` set.
  bool readNext(Bubble& bubble, ReportError& error) {
    if (!nextLine()) return false;
    bubble = Bubble();
    bubble.ordinal = ++ordinal_;
    const bool read = readBlock(bubble);
    forget(bubble);
    if (read) return true;
    error = error_;
    return false;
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
      entrances_.insert(entrance);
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
        if (!entrances_.insert(entrance))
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
        if (entrances_.contains(member) || !members_.insert(member))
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
      if (!isInBubble(detail.sector))
        return fail("sector " + std::to_string(detail.sector) +
                    " has a detail line but is not in the bubble");
      if (!detailed_.insert(detail.sector))
        return fail("sector " + std::to_string(detail.sector) +
                    " has two detail lines");
      if (bubble.lines.empty() && detail.sector != bubble.primaryEntrance())
        return fail("the first detail line is not the primary entrance's");
      for (const OutWarp& warp : detail.out)
        if (warp.mark == WarpMark::Entrance &&
            !entrances_.contains(warp.target))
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

  // Empties the sets, in time proportional to the bubble.
  void forget(const Bubble& bubble) {
    for (Sector s : bubble.entrances) entrances_.erase(s);
    for (Sector s : bubble.members) members_.erase(s);
    for (const SectorLine& line : bubble.lines) detailed_.erase(line.sector);
  }

  bool isInBubble(Sector s) const {
    return members_.contains(s) || entrances_.contains(s);
  }

  // Every sector of the bubble has its detail line.
  bool checkDetails(const Bubble& bubble) {
    for (const std::vector<Sector>* list : {&bubble.entrances, &bubble.members})
      for (Sector s : *list)
        if (!detailed_.contains(s))
          return failAt(bubble.headlineLine,
                        "sector " + std::to_string(s) +
                            " of this bubble has no detail line");
    return true;
  }

  std::istream& in_;
  std::string line_;
  int lineNumber_ = 0;
  int ordinal_ = 0;
  ReportError error_;
  // The sectors of the block being read.
  SectorSet entrances_;
  SectorSet members_;
  SectorSet detailed_;
};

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

ReportReader::ReportReader(std::istream& in) : parser_(new Parser(in)) {}

ReportReader::~ReportReader() = default;

bool ReportReader::next(Bubble& bubble) {
  if (failed_) return false;
  if (parser_->readNext(bubble, error_)) return true;
  failed_ = !error_.message.empty();
  return false;
}

bool readReport(std::istream& in, std::vector<Bubble>& bubbles,
                ReportError& error) {
  bubbles.clear();
  ReportReader reader(in);
  for (Bubble bubble; reader.next(bubble);) bubbles.push_back(std::move(bubble));
  error = reader.error();
  return !reader.failed();
}

bool ReportFile::open(const std::string& name) {
  fromStdin_ = name == "-";
  shown_ = fromStdin_ ? "(standard input)" : name;
  if (!fromStdin_) {
    file_.open(name);
    if (!file_) {
      message_ = "cannot open " + name + ": " + std::strerror(errno);
      return false;
    }
  }
  in_ = fromStdin_ ? &std::cin : &file_;
  reader_.reset(new ReportReader(*in_));
  return true;
}

bool ReportFile::next(Bubble& bubble) {
  if (!reader_ || !message_.empty()) return false;
  errno = 0;
  const bool read = reader_->next(bubble);
  // A failed read ends the reading as the end of the report would; it is
  // told apart here, before the block it cut short is judged. Standard
  // input reads through stdio, which keeps the failure to itself.
  const int readError = errno;
  if (in_->bad() || (fromStdin_ && std::ferror(stdin))) {
    message_ = "cannot read " + shown_ + ": " + std::strerror(readError);
    return false;
  }
  if (reader_->failed())
    message_ = shown_ + ":" + std::to_string(reader_->error().line) + ": " +
               reader_->error().message;
  return read;
}

bool readReportFile(const std::string& name, std::vector<Bubble>& bubbles,
                    std::string& message) {
  bubbles.clear();
  ReportFile file;
  if (file.open(name))
    for (Bubble bubble; file.next(bubble);) bubbles.push_back(std::move(bubble));
  message = file.message();
  return message.empty();
}

}  // namespace report
