/*
 * Reads and writes whole files in binary, lists a directory's entries in sorted order, and keeps
 * an unnamed temporary file that starts out holding given bytes. Each function opens and closes
 * its own stream, while TemporaryStream owns its FILE* from construction to destruction.
 */
#include "Files.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testsupport {

std::vector<std::string> listDirectory(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // Sorting makes the listing independent of the order readdir returns entries in, and a directory
  // that cannot be opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

bool readFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  contents = buffer.str();
  return true;
}

bool writeFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), std::streamsize(contents.size()));
  // The stream's state after the write is false if either the open or the write failed.
  return bool(out);
}

TemporaryStream::TemporaryStream(const std::string& bytes)
    : file_(std::tmpfile()) {
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  std::rewind(file_);
}

TemporaryStream::~TemporaryStream() { std::fclose(file_); }

}  // namespace testsupport
