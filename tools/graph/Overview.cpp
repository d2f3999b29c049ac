/*
 * Names and lays out the split overview: each bubble's graph file name comes from its ordinal,
 * `add` appends one HTML figure per bubble to `entries_` in call order, and `writeIndex` wraps
 * those figures and their count in a page. Every `add` must come before `writeIndex`, since the
 * page only holds the figures gathered so far.
 */
#include "Overview.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace graph {

namespace {

std::string graphName(const report::Bubble& bubble) {
  char name[32];
  // The "%04d" pads to at least four digits, so ordinal 7 gives "bubble-0007.dot" and 12345 gives
  // "bubble-12345.dot".
  std::snprintf(name, sizeof name, "bubble-%04d.dot", bubble.ordinal);
  return name;
}

// Escapes the characters that matter in element text and double-quoted attributes; single quotes
// pass through unchanged.
std::string escapedHtml(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

const char* const kIndexStyle =
    "body{font-family:sans-serif;margin:1rem;color:#222}\n"
    "main{display:flex;flex-wrap:wrap;gap:1rem;align-items:flex-start}\n"
    "figure{margin:0;padding:.5rem;border:1px solid #bcc8d4;max-width:100%;"
    "box-sizing:border-box}\n"
    "figure img{display:block;max-width:100%;height:auto}\n"
    "figcaption{margin-top:.3rem;font-size:.9rem}\n";

}  // namespace

Overview::Overview(const std::string& directory, const std::string& reportName)
    : directory_(directory), reportName_(reportName) {}

bool Overview::makeDirectory() const {
  if (mkdir(directory_.c_str(), 0777) == 0) return true;
  // EEXIST also means a plain file already holds the name, so stat decides. A non-directory
  // becomes ENOTDIR, which the caller's strerror then reports.
  if (errno != EEXIST) return false;
  struct stat status;
  if (stat(directory_.c_str(), &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

std::string Overview::graphPath(const report::Bubble& bubble) const {
  return directory_ + "/" + graphName(bubble);
}

std::string Overview::indexPath() const { return directory_ + "/index.html"; }

std::vector<std::string> Overview::pathsLike(const std::string& name) const {
  // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string last = name.substr(name.rfind('/') + 1);
  std::vector<std::string> paths = {indexPath()};
  const std::string prefix = "bubble-";
  const std::string suffix = ".dot";
  // At least one character must sit between prefix and suffix, so "bubble-.dot" does not match.
  // Non-digits in between still match.
  if (last.size() > prefix.size() + suffix.size() &&
      last.compare(0, prefix.size(), prefix) == 0 &&
      last.compare(last.size() - suffix.size(), suffix.size(), suffix) == 0)
    paths.push_back(directory_ + "/" + last);
  return paths;
}

void Overview::add(const report::Bubble& bubble) {
  const std::string graph = graphName(bubble);
  const std::string title = bubble.title();
  // Image and link point at graph + ".svg", the name `dot -O` gives, so the picture shows only
  // once it has been drawn.
  entries_ += "<figure><a href=\"" + graph + ".svg\"><img src=\"" + graph +
              ".svg\" alt=\"Drawing of the " + title +
              "\" loading=\"lazy\"></a><figcaption><a href=\"" + graph +
              "\">" + title + "</a></figcaption></figure>\n";
  ++count_;
}

void Overview::writeIndex(std::ostream& out) const {
  const std::string name = escapedHtml(reportName_);
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, "
         "initial-scale=1\">\n"
      << "<title>Bubbles of " << name << "</title>\n<style>\n"
      << kIndexStyle << "</style>\n</head>\n<body>\n"
      << "<h1>Bubbles of " << name << "</h1>\n"
      << "<p>" << count_ << (count_ == 1 ? " bubble" : " bubbles")
      << ", one drawing each. Make the drawings with "
         "<code>dot -Tsvg -O *.dot</code> in this directory.</p>\n"
      << "<main>\n" << entries_ << "</main>\n</body>\n</html>\n";
}

}  // namespace graph
