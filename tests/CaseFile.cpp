/*
 * Turns end-to-end case files and usage tables into CaseFile records. parse first groups the text
 * into an args line and "--- " sections, then converts each section by its kind: text bodies go
 * through textBody and unescape, hex bodies through parseHex, and the results fill the inputs,
 * expected outputs and file lists. Arguments are split by splitArgs, which unescapes each one.
 * parseUsageTable reuses splitArgs and unescape to build one CaseFile per table row. The parsers
 * report a failure by returning false with a message in error.
 */
#include "CaseFile.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

// Gives a hex digit's value in either case, e.g. 'B' gives 11, or -1 for any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Copies plain characters and expands escapes; on the first bad escape it returns false with bytes
// left partly filled.
bool unescape(const std::string& text, std::string& bytes, std::string& error) {
  bytes.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // i now points at the escape letter, which a trailing backslash lacks.
    if (++i == text.size()) {
      error = "backslash at the end of a line";
      return false;
    }
    switch (text[i]) {
      case 'b':
        bytes += '\b';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // Both digits must exist: for text "\x4" of size 3, i is 1 and i + 2 is 3, so the escape
        // is short.
        if (i + 2 >= text.size()) {
          error = "short \\x escape";
          return false;
        }
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) {
          error = "bad \\x escape";
          return false;
        }
        bytes += char(high * 16 + low);
        // Skip both digits; the loop's ++i then moves past the last one, so "\x41" adds the single
        // byte 65.
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + text[i];
        return false;
    }
  }
  return true;
}

// A line's bytes are collected, then appended repeat times. A "*N" word sets the count wherever it
// stands on the line, so "00 ff *3" gives six bytes. A count strtol cannot read is 0, which drops
// that line's bytes.
bool parseHex(const std::vector<std::string>& lines, std::string& bytes,
              std::string& error) {
  bytes.clear();
  for (const std::string& line : lines) {
    std::istringstream words(line);
    std::string word;
    std::string lineBytes;
    long repeat = 1;
    while (words >> word) {
      if (word[0] == '*') {
        repeat = std::strtol(word.c_str() + 1, nullptr, 10);
        continue;
      }
      if (word.size() != 2 || hexDigit(word[0]) < 0 || hexDigit(word[1]) < 0) {
        error = "bad hex byte '" + word + "'";
        return false;
      }
      lineBytes += char(hexDigit(word[0]) * 16 + hexDigit(word[1]));
    }
    for (long i = 0; i < repeat; ++i) bytes += lineBytes;
  }
  return true;
}

// Appends to args without clearing it. A quoted argument runs to the next double quote and cannot
// contain one; "" yields an empty argument.
bool splitArgs(const std::string& text, std::vector<std::string>& args,
               std::string& error) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::string raw;
    if (text[i] == '"') {
      const size_t end = text.find('"', i + 1);
      if (end == std::string::npos) {
        error = "unclosed quote in args";
        return false;
      }
      raw = text.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      // An unquoted argument ends at the next blank or at the end of the text; npos as the length
      // takes the rest.
      const size_t end = text.find(' ', i);
      raw = text.substr(i, end == std::string::npos ? end : end - i);
      i = end == std::string::npos ? text.size() : end;
    }
    std::string arg;
    if (!unescape(raw, arg, error)) return false;
    args.push_back(arg);
  }
  return true;
}

// words are the header's words after "--- "; lines are the body lines up to the next header.
struct Section {
  std::vector<std::string> words;  // kind, then name and flags
  std::vector<std::string> lines;
};

// Each body line gets a newline; a last header word of "noeol" removes the final one, so lines "a"
// and "b" become "a\nb".
bool textBody(const Section& section, std::string& bytes, std::string& error) {
  std::string text;
  for (const std::string& line : section.lines) text += line + "\n";
  const bool noEol = section.words.back() == "noeol";
  if (noEol && !text.empty()) text.pop_back();
  return unescape(text, bytes, error);
}

}  // namespace

// Any line after the first header belongs to that section, so args: and '#' lines count only
// before it. Fields are appended to, so a fresh CaseFile is expected.
bool CaseFile::parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  std::vector<Section> sections;
  bool haveArgs = false;
  while (std::getline(in, line)) {
    if (line.rfind("--- ", 0) == 0) {
      Section section;
      std::istringstream words(line.substr(4));
      std::string word;
      while (words >> word) section.words.push_back(word);
      if (section.words.empty()) {
        error = "empty section header";
        return false;
      }
      sections.push_back(section);
    } else if (!sections.empty()) {
      sections.back().lines.push_back(line);
    } else if (line.rfind("args:", 0) == 0) {
      // A second args: line adds to the same argument list.
      haveArgs = true;
      if (!splitArgs(line.substr(5), args, error)) return false;
    } else if (!line.empty() && line[0] != '#') {
      error = "unexpected line before the first section: " + line;
      return false;
    }
  }
  if (!haveArgs) {
    error = "no args: line";
    return false;
  }
  bool haveStatus = false;
  for (const Section& section : sections) {
    const std::string& kind = section.words[0];
    // The name is the second header word, or empty; whether it may be empty is checked after the
    // section is handled.
    const std::string name = section.words.size() > 1 ? section.words[1] : "";
    NamedBytes named{name, ""};
    if (kind == "file" || kind == "expect") {
      if (!textBody(section, named.bytes, error)) return false;
      (kind == "file" ? inputs : expectedFiles).push_back(named);
    } else if (kind == "hex" || kind == "expecthex") {
      if (!parseHex(section.lines, named.bytes, error)) return false;
      (kind == "hex" ? inputs : expectedFiles).push_back(named);
    } else if (kind == "stdout") {
      checkStdout = true;
      if (!textBody(section, expectedStdout, error)) return false;
    } else if (kind == "stderr") {
      if (!textBody(section, expectedStderr, error)) return false;
    } else if (kind == "dir") {
      directories.push_back(name);
    } else if (kind == "usage") {
      checkStdout = true;
      // atoi yields 0 for a code that is not a number.
      usageCode = std::atoi(name.c_str());
      const std::string data = section.lines.empty() ? "" : section.lines[0];
      if (section.lines.size() > 1) {
        error = "a usage section holds one line of data";
        return false;
      }
      if (!unescape(data, usageData, error)) return false;
    } else if (kind == "status") {
      haveStatus = true;
      std::string joined;
      // The lines are joined before conversion, so blank lines do not matter and an empty body
      // gives status 0.
      for (const std::string& l : section.lines) joined += l;
      expectedStatus = std::atoi(joined.c_str());
    } else if (kind == "absent") {
      absentFiles.push_back(name);
    } else {
      error = "unknown section kind: " + kind;
      return false;
    }
    // Only stdout, stderr and status sections may lack a name.
    if (kind != "stdout" && kind != "stderr" && kind != "status" &&
        name.empty()) {
      error = "section " + kind + " needs a file name";
      return false;
    }
  }
  // A usage section stands in for stdout, since both set checkStdout.
  if (!haveStatus || !checkStdout) {
    error = "a case needs a stdout (or usage) and a status section";
    return false;
  }
  return true;
}

namespace {

// Trims spaces only; tabs are kept.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Each '|' starts a new trimmed field, so n bars give n + 1 fields: "a | b" gives "a" and "b".
std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = line.find('|', start);
    fields.push_back(trimmed(line.substr(start, bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

}  // namespace

// Appends one row per line; a '#' must be in the first column to mark a comment.
bool parseUsageTable(const std::string& text, std::vector<UsageRow>& rows,
                     std::string& error) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (trimmed(line).empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = splitFields(line);
    if (fields.size() != 5 && fields.size() != 6) {
      error = "a usage row has five or six fields: " + line;
      return false;
    }
    UsageRow row;
    row.name = fields[0];
    row.run.checkStdout = true;
    row.run.usageCode = std::atoi(fields[2].c_str());
    row.run.expectedStatus = std::atoi(fields[4].c_str());
    std::string errorLine;
    if (fields.size() == 6) errorLine = fields[5];
    // The failing step's message gets the row's name added.
    if (!splitArgs(fields[1], row.run.args, error) ||
        !unescape(fields[3], row.run.usageData, error) ||
        !unescape(errorLine, row.run.expectedStderr, error)) {
      error += " in row " + row.name;
      return false;
    }
    // The sixth field stands for one whole line, so it gains its newline here; without it stderr
    // stays empty.
    if (!errorLine.empty()) row.run.expectedStderr += '\n';
    rows.push_back(row);
  }
  return true;
}

// Prints only the row's name.
void PrintTo(const UsageRow& row, std::ostream* os) { *os << row.name; }
