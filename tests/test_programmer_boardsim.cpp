// boardsim around a whole run: its exit status follows the result record,
// --result leaves the record as the host reads it, and --nand carries the
// flash from one run into the next as a used board would.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "SivoFwProg.h"
#include "host_util.h"

namespace {

using fwtest::Exec;
using fwtest::TempDir;

std::string boardsim() { return std::string(FWPROG_BIN_DIR) + "/boardsim"; }

SIVO_FWPROG_RESULT_s recordIn(const std::string& path) {
  SIVO_FWPROG_RESULT_s r{};
  const std::vector<uint8_t> bytes = fwtest::readFile(path);
  EXPECT_EQ(bytes.size(), sizeof r);
  std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
  return r;
}

const std::string kScan = "Scanning device to create bad blocks table.";
const std::string kClosing = "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";

struct Outcome {
  const char* name;
  const char* options;
  int status;
  const char* verdict;
  uint32_t bootstrap_code;  // bits 24-31 of the bootstrap's Flag
};
void PrintTo(const Outcome& p, std::ostream* os) { *os << p.name; }

class BoardsimStatus : public ::testing::TestWithParam<Outcome> {};

TEST_P(BoardsimStatus, FollowsTheResultRecord) {
  TempDir tmp("fwprog-prog-boardsim");
  const Outcome& p = GetParam();
  const Exec e = fwtest::runCommand(boardsim() + " " + p.options + " --result " + tmp.path("result.bin") + " " +
                                    FWPROG_BIN + " 2>" + tmp.path("stderr.txt"));
  const std::vector<uint8_t> err = fwtest::readFile(tmp.path("stderr.txt"));
  EXPECT_EQ(std::string(err.begin(), err.end()).find("violation"), std::string::npos)
      << std::string(err.begin(), err.end());
  EXPECT_EQ(e.status, p.status);
  EXPECT_NE(e.out.find(p.verdict), std::string::npos) << e.out;
  ASSERT_GE(e.out.size(), kClosing.size());
  EXPECT_EQ(e.out.substr(e.out.size() - kClosing.size()), kClosing);
  const SIVO_FWPROG_RESULT_s r = recordIn(tmp.path("result.bin"));
  EXPECT_EQ(r.Magic, 0xb0329ac3u);
  EXPECT_EQ(r.Flag[0] >> 24, p.bootstrap_code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardsimStatus,
    ::testing::Values(Outcome{"CleanRunExits0", "", 0, "- Program Terminated: SUCCESS -", 0},
                      Outcome{"BootstrapBlockFactoryBadExits1", "--factory-bad 0", 1,
                              "- Program Terminated: FAIL -", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The one suite that writes whole NAND dumps: a second run reads the first
// one's flash and finds its bad block table instead of scanning.
TEST(BoardsimNandDump, SecondRunReprogramsTheUsedFlash) {
  TempDir tmp("fwprog-prog-boardsim");
  const std::string cmd = boardsim() + " --nand " + tmp.path("nand.bin") + " " + FWPROG_BIN + " 2>&1";
  const Exec first = fwtest::runCommand(cmd);
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find(kScan), std::string::npos);
  const Exec second = fwtest::runCommand(cmd);
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(second.out.find(kScan), std::string::npos) << "the table was found";
  EXPECT_EQ(second.out.find("sanitizing"), std::string::npos) << "the partition table was valid";
  for (const Exec* e : {&first, &second}) EXPECT_EQ(e->out.find("boardsim: violation"), std::string::npos) << e->out;
}

}  // namespace
