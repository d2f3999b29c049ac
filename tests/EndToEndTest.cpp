// Runs every case file under tests/cases: the built program is started in a
// fresh directory holding the case's input files, and its standard output,
// exit status and written files are compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

class EndToEnd : public testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, MatchesExpectedOutput) {
  std::string text;
  ASSERT_TRUE(testsupport::readFile(
      std::string(ZARNOOK_CASES_DIR) + "/" + GetParam() + ".case", text));
  CaseFile expected;
  std::string error;
  ASSERT_TRUE(expected.parse(text, error)) << error;

  TempDir dir;
  for (const CaseFile::NamedBytes& input : expected.inputs)
    testsupport::writeFile(dir.file(input.name), input.bytes);
  const testsupport::RunResult run =
      testsupport::runProgram(dir.path(), expected.args);

  EXPECT_EQ(visible(expected.expectedStdout), visible(run.out))
      << "standard output differs";
  EXPECT_EQ(expected.expectedStatus, run.status);
  EXPECT_EQ("", run.err) << "standard error should be empty";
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

std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(caseNames()),
                         testName);

}  // namespace
