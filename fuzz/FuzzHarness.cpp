// zarnook-fuzz: runs the program's own main on files and arguments made from
// one fuzz input, for the inputs a fuzzer cannot hand over as a single file.
//
//   zarnook-fuzz databases INPUT   INPUT holds a database and an auxiliary
//                                  database, merged in one run
//   zarnook-fuzz arguments INPUT   INPUT holds a command line, one argument
//                                  per line, run beside small sample files
//
// Each run happens in the directory zarnook-fuzz-scratch below the current
// one, emptied first, so that what one run writes never reaches the next.
// The program's main is linked in under another name and behaves exactly as
// in zarnook: every abnormal end still exits with its own status.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files.h"

int zarnookMain(int argc, char** argv);

namespace {

using testsupport::readFile;
using testsupport::writeFile;

constexpr const char* kScratch = "zarnook-fuzz-scratch";

// The files a command line may name: sectors.txt, plots.txt, base.db and
// aux.db.
constexpr const char* kSampleFiles[] = {"sectors.txt", "plots.txt", "base.db",
                                        "aux.db"};

struct Run {
  std::vector<std::string> args;  // after the program name
  std::vector<std::pair<std::string, std::string>> files;  // name, contents
};

// The first two bytes, little-endian, give the length of the database; the
// bytes after it are the auxiliary database. A length beyond the input takes
// all of it.
Run databasesRun(const std::string& input) {
  const size_t length =
      input.size() < 2 ? 0
                       : size_t(static_cast<unsigned char>(input[0])) |
                             size_t(static_cast<unsigned char>(input[1])) << 8;
  const std::string rest = input.size() < 2 ? "" : input.substr(2);
  Run run;
  run.args = {"/m2", "/x12", "/e3", "/a", "/bbase.db", "/caux.db"};
  run.files = {{"base.db", rest.substr(0, length)},
               {"aux.db", length < rest.size() ? rest.substr(length) : ""}};
  return run;
}

// Whether the argument could name a file outside the scratch directory.
bool leavesScratch(const std::string& arg) {
  const std::string value = arg.size() > 2 ? arg.substr(2) : "";
  return value.find('/') != std::string::npos || value == "..";
}

// One argument per line; a final newline ends the last one. A command line
// that could reach outside the scratch directory is not run: false.
bool argumentsRun(const std::string& input, Run& run) {
  std::string::size_type start = 0;
  while (start < input.size()) {
    std::string::size_type end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    run.args.push_back(input.substr(start, end - start));
    if (leavesScratch(run.args.back())) return false;
    start = end + 1;
  }
  return true;
}

bool addSampleFiles(Run& run) {
  for (const char* name : kSampleFiles) {
    std::string contents;
    if (!readFile(std::string(ZARNOOK_FUZZ_FILES) + "/" + name, contents)) {
      std::perror(name);
      return false;
    }
    run.files.emplace_back(name, contents);
  }
  return true;
}

// Creates or empties the scratch directory and enters it.
bool enterScratch() {
  mkdir(kScratch, 0700);
  DIR* dir = opendir(kScratch);
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((kScratch + ("/" + name)).c_str());
  }
  closedir(dir);
  return chdir(kScratch) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input;
  if (argc != 3 || !readFile(argv[2], input)) {
    std::fprintf(stderr, "usage: zarnook-fuzz databases|arguments INPUT\n");
    return 125;
  }
  Run run;
  if (std::strcmp(argv[1], "databases") == 0) {
    run = databasesRun(input);
  } else if (std::strcmp(argv[1], "arguments") != 0) {
    std::fprintf(stderr, "zarnook-fuzz: unknown kind %s\n", argv[1]);
    return 125;
  } else if (!argumentsRun(input, run)) {
    return 0;
  } else if (!addSampleFiles(run)) {
    return 125;
  }
  if (!enterScratch()) {
    std::perror(kScratch);
    return 125;
  }
  for (const auto& file : run.files) {
    if (!writeFile(file.first, file.second)) {
      std::perror(file.first.c_str());
      return 125;
    }
  }
  std::vector<char*> args{argv[0]};
  for (std::string& arg : run.args) args.push_back(&arg[0]);
  args.push_back(nullptr);
  return zarnookMain(int(args.size() - 1), args.data());
}
