// Flash faults during a whole run, armed exactly as boardsim's options arm
// them: the writer reports the block, leaves it behind marked, and the image
// goes on in the next usable block, so every image that could be written
// reads back bit-exact from the cells.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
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

}  // namespace
