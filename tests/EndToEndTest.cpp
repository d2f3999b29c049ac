// Runs every case file under tests/cases, and every row of the usage table
// (tests/usage.table): the built program is started in a fresh directory
// holding the case's input files, and its standard output and error, exit
// status and written files are compared byte for byte.
//
// The whole usage text is written out once, in the case of a run without
// arguments; every other case that ends by showing it names only the usage
// code and its data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CaseFile.h"
#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::visible;

namespace {

std::vector<std::string> caseNames() {
  const std::string suffix = ".case";
  std::vector<std::string> names;
  for (const std::string& name : testsupport::listDirectory(ZARNOOK_CASES_DIR))
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      names.push_back(name.substr(0, name.size() - suffix.size()));
  return names;
}

CaseFile readCase(const std::string& name) {
  std::string text;
  EXPECT_TRUE(testsupport::readFile(
      std::string(ZARNOOK_CASES_DIR) + "/" + name + ".case", text))
      << name;
  CaseFile parsed;
  std::string error;
  EXPECT_TRUE(parsed.parse(text, error)) << name << ": " << error;
  return parsed;
}

// The lines that follow the usage text, by usage code, before the data;
// codes not listed add nothing.
const std::pair<int, const char*> kUsageReasons[] = {
    {1, "Invalid minimum number of sectors: "},
    {2, "Invalid maximum number of sectors: "},
    {3, "Bad sector data filename: "},
    {4, "Bad report filename: "},
    {5, "Invalid number of sectors: "},
    {6, "Invalid parameter: "},
    {7, "Invalid maximum number of entrances: "},
    {10, "Invalid entrance multiplier: "},
    {13, "Duplicate option: "},
    {14, "Invalid maximum number of bubbles: "},
};

// Code 12 shows no data, and code 6 alone is followed by an empty line.
std::string usageLine(int code, const std::string& data) {
  if (code == 12) return "\nNo sector data file provided.\n";
  for (const auto& [reasonCode, reason] : kUsageReasons)
    if (reasonCode == code)
      return "\n" + (reason + data) + "\n" + (code == 6 ? "\n" : "");
  return "";
}

std::string usageOutput(int code, const std::string& data) {
  static const std::string usageText =
      readCase("usage_no_arguments").expectedStdout;
  return usageText + usageLine(code, data);
}

void checkRun(CaseFile expected) {
  if (expected.usageCode >= 0)
    expected.expectedStdout =
        usageOutput(expected.usageCode, expected.usageData);
  TempDir dir;
  for (const std::string& name : expected.directories)
    ASSERT_EQ(0, mkdir(dir.file(name).c_str(), 0777)) << name;
  for (const CaseFile::NamedBytes& input : expected.inputs)
    testsupport::writeFile(dir.file(input.name), input.bytes);
  const testsupport::RunResult run =
      testsupport::runProgram(dir.path(), expected.args);

  EXPECT_EQ(visible(expected.expectedStdout), visible(run.out))
      << "standard output differs";
  EXPECT_EQ(expected.expectedStatus, run.status);
  EXPECT_EQ(visible(expected.expectedStderr), visible(run.err))
      << "standard error differs";
  for (const CaseFile::NamedBytes& file : expected.expectedFiles) {
    std::string actual;
    ASSERT_TRUE(testsupport::readFile(dir.file(file.name), actual))
        << file.name << " was not written";
    EXPECT_EQ(visible(file.bytes), visible(actual)) << file.name << " differs";
  }
  for (const std::string& name : expected.absentFiles) {
    std::string ignored;
    EXPECT_FALSE(testsupport::readFile(dir.file(name), ignored))
        << name << " should not exist";
  }
}

class EndToEnd : public testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedOutput) { checkRun(readCase(GetParam())); }

std::vector<UsageRow> usageRows() {
  std::string text;
  std::vector<UsageRow> rows;
  std::string error;
  if (!testsupport::readFile(ZARNOOK_USAGE_TABLE, text) ||
      !parseUsageTable(text, rows, error))
    ADD_FAILURE() << "usage table: " << error;
  return rows;
}

class UsageEnd : public testing::TestWithParam<UsageRow> {};

TEST_P(UsageEnd, ShowsTheUsageText) { checkRun(GetParam().run); }

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(caseNames()),
                         testName);

std::string rowName(const testing::TestParamInfo<UsageRow>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Usage, UsageEnd, testing::ValuesIn(usageRows()),
                         rowName);

}  // namespace
