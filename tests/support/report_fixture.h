// A fixture for tests that write a debug report and read it back with a real XML parser.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <mendrix/mendrix.h>

#include "support/kernel_test.h"

class ReportTest : public support::KernelTest {
 protected:
  ~ReportTest() override { std::filesystem::remove(path); }

  MND_ERROR_t Start(MND_DEBUG_report_start_o_t options = MND_DEBUG_report_start_o_defaults) {
    return MND_DEBUG_report_start(path.c_str(), &options);
  }

  static MND_ERROR_t Stop() {
    const MND_DEBUG_report_stop_o_t options = MND_DEBUG_report_stop_o_defaults;
    return MND_DEBUG_report_stop(&options);
  }

  std::string Text() const { return (std::ostringstream() << std::ifstream(path).rdbuf()).str(); }

  // What a shell command prints. It fails the test if the command fails.
  static std::string Output(const std::string& command) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    for (int next = 0; (next = std::fgetc(pipe)) != EOF;) output += static_cast<char>(next);
    EXPECT_EQ(pclose(pipe), 0) << output;
    return output;
  }

  std::string QueryCommand(const std::string& expression) const {
    return "xmllint --xpath \"" + expression + "\" '" + path + "'";
  }

  // What xmllint makes of an XPath expression that gives a string or a number. It fails the test
  // if the report is not well-formed.
  std::string Query(const std::string& expression) const {
    std::string answer = Output(QueryCommand(expression));
    if (answer.ends_with('\n')) answer.pop_back();
    return answer;
  }

  int Count(const std::string& nodes) const { return std::stoi(Query("count(" + nodes + ")")); }

  // The elements of that name below the context node, whatever their namespace.
  static std::string All(const std::string& element) {
    return "//*[local-name()='" + element + "']";
  }

  std::string path = ::testing::TempDir() + "mendrix_report_" + std::to_string(getpid()) + ".xml";
};
