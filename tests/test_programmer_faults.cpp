// Flash faults during a whole run, armed exactly as boardsim's options arm
// them: the writer reports the block, leaves it behind marked, and the image
// goes on in the next usable block, so every image that could be written
// reads back bit-exact from the cells; an image whose partition table entry
// could not be written fails.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

struct Fault {
  const char* name;
  const char* option;
  const char* value;
  // Printed in this order (other lines may come between).
  std::vector<std::string> lines;
  std::map<uint32_t, int> bad;  // block: state the bad block table records
  std::vector<int> lost;        // partitions whose image found no usable block
};
void PrintTo(const Fault& p, std::ostream* os) { *os << p.name; }

const Fault kFaults[] = {
    {"FactoryBadFirstSystemBlock", "--factory-bad", "21",
     {"\r\nScanning device to create bad blocks table.\r\nInitial bad block found at 21.",
      programLine(4), "\r\ninitial bad block found. <block 21>", "\rprogress: 100", kProgramOk},
     {{21, 1}},
     {}},
    {"ProgramFailureInSystemSoftware", "--fail-program", "22:5",
     {programLine(4), "\r\nprogram failed. <block 22, page 5>", "\r\nlate developed bad block found. <block 22>",
      "\rprogress: 100", kProgramOk},
     {{22, 2}},
     {}},
    {"UncorrectableReadBackInSdUpdate", "--flip", "5:3:2:7",
     {programLine(3), "\r\nread failed. <block 5, page 3>", "\r\nlate developed bad block found. <block 5>",
      "\rprogress: 100", kProgramOk},
     {{5, 2}},
     {}},
    {"EraseFailureFirstDspBlock", "--fail-erase", "277",
     {programLine(5), "\r\nerase failed. <block 277>", "\r\nTry next block...", "\rprogress: 100", kProgramOk},
     {{277, 2}},
     {}},
    {"BootstrapBlockFactoryBad", "--factory-bad", "0",
     {programLine(0), "\r\ninitial bad block found. <block 0>", kFailed, programLine(2), kCrcOk, "\rprogress: 100",
      kSanitizing, kProgramOk},
     {{0, 1}},
     {0}},
};

class ProgFault : public ProgRun, public ::testing::WithParamInterface<Fault> {};

TEST_P(ProgFault, EveryWritableImageReadsBackExact) {
  const Fault& p = GetParam();
  pb.fault(p.option, p.value);
  std::vector<ExpectedImage> set = carriedSet();
  for (auto& img : set)
    for (int id : p.lost)
      if (img.id == id) img.lost = true, img.code = 1;

  ASSERT_TRUE(runToEnd());
  ASSERT_TRUE(consoleInOrder(p.lines));
  const bool all_ok = p.lost.empty();
  EXPECT_NE(pb.console().find(all_ok ? kSuccess : kFail), std::string::npos);
  expectRecord(set);
  expectFlash(set, p.bad);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The partition table or its meta record that cannot be written: every image
// is written to its partition, but its description is not on flash, so each
// image fails with the table step's code in the result record.
struct TableFault {
  const char* name;
  std::vector<std::pair<const char*, const char*>> faults;  // boardsim options
  const char* line;  // printed for each image
  int code;
  const char* why;
};
void PrintTo(const TableFault& p, std::ostream* os) { *os << p.name; }

const TableFault kTableFaults[] = {
    {"MetaPageNeverPrograms", {{"--fail-program", "1:2"}}, "set meta failed", 4,
     "the meta record's page of the table block never programs"},
    {"NoTableBlockTakesTheTable", {{"--fail-program", "1:0"}, {"--fail-program", "2:0"}}, "\r\nSet ptb failed", 3,
     "both blocks of the table's partition fail the table's first page"},
};

class ProgTableFault : public ProgRun, public ::testing::WithParamInterface<TableFault> {};

TEST_P(ProgTableFault, EveryImageFailsWithTheTableCode) {
  const TableFault& p = GetParam();
  for (const auto& [option, value] : p.faults) pb.fault(option, value);
  std::vector<ExpectedImage> set = carriedSet();
  ASSERT_FALSE(set.empty());
  for (auto& img : set) img.code = p.code;

  ASSERT_TRUE(runToEnd());
  std::vector<std::string> lines;
  for (const auto& img : set) {
    lines.push_back(programLine(img.id));
    lines.push_back(p.line);
    lines.push_back(kFailed);
  }
  lines.push_back(kReportHeading);
  for (const auto& img : set) lines.push_back(reportLine(img.id, false));
  lines.push_back(kFail);
  EXPECT_TRUE(consoleInOrder(lines)) << p.why;
  expectRecord(set);
  for (const auto& img : set) expectImageInRange(pb.chip(), partitionName(img.id), img.file, kBlankLayout[img.id]);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgTableFault, ::testing::ValuesIn(kTableFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
