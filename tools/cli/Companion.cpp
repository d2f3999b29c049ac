#include "Companion.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace cli {

namespace {

const char* program = "zarnook";

}  // namespace

void setProgram(const char* name) { program = name; }

void badUsage(const std::string& message) {
  std::cerr << program << ": " << message << "\n"
            << "Try '" << program << " --help' for more information.\n";
  std::exit(kBadUsage);
}

void failure(const std::string& message) {
  std::cerr << program << ": " << message << "\n";
  std::exit(kFailed);
}

void badOption(int result, char** argv) {
  if (result == ':')
    badUsage(std::string("option '") + argv[optind - 1] + "' needs a value");
  badUsage("unknown option '" +
           (optopt != 0 ? std::string("-") + char(optopt)
                        : std::string(argv[optind - 1])) +
           "'");
}

long smallNumber(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || n < 1 ||
      n > 65535)
    badUsage(std::string("invalid ") + what + " '" + text + "' (1 to 65535)");
  return n;
}

std::string onlyReport(int argc, char** argv, int first) {
  if (first == argc) badUsage("no report named");
  if (first + 1 < argc)
    badUsage(std::string("one report only, not also '") + argv[first + 1] +
             "'");
  return argv[first];
}

std::vector<report::Bubble> readBubbles(const std::string& name) {
  std::vector<report::Bubble> bubbles;
  std::string message;
  if (!report::readReportFile(name, bubbles, message)) failure(message);
  return bubbles;
}

void writeOutput(const std::string& output,
                 const std::function<void(std::ostream&)>& write) {
  if (output == "-") {
    write(std::cout);
    std::cout.flush();
    if (!std::cout)
      failure(std::string("cannot write to standard output: ") +
              std::strerror(errno));
    return;
  }
  std::ofstream file(output);
  if (!file) failure("cannot create " + output + ": " + std::strerror(errno));
  write(file);
  file.close();
  if (!file) failure("cannot write " + output + ": " + std::strerror(errno));
}

}  // namespace cli
