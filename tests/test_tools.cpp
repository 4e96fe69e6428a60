// The host programs: mkfwimg's output byte by byte and its checks, and
// boardsim running the whole image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SivoFwProg.h"
#include "SivoImgHeader.h"
#include "host_util.h"
#include "fwimg.h"

namespace {

namespace fs = std::filesystem;

using fwtest::Exec;

Exec run(const std::string& cmd) { return fwtest::runCommand(cmd); }

std::string tool(const char* name) { return std::string(FWPROG_BIN_DIR) + "/" + name; }

using fwtest::readFile;
using fwtest::writeFile;

class ToolTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return tmp_.path(name); }
  fwtest::TempDir tmp_{"fwprog-tools"};
};

TEST_F(ToolTest, MkfwimgWritesHeaderThenPayload) {
  const std::vector<uint8_t> payload = {'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e', 0, 1, 2, 0xff};
  writeFile(path("payload"), payload);
  const Exec e = run(tool("mkfwimg") + " --payload " + path("payload") +
                     " --version 1.2.3 --date 2024/12/31 --mem-addr 0x00a00000 --flag 0x1230 -o " +
                     path("out.fw"));
  ASSERT_EQ(e.status, 0);
  const std::vector<uint8_t> img = readFile(path("out.fw"));
  ASSERT_EQ(img.size(), 256 + payload.size());
  SIVO_IMG_HEADER h;
  std::memcpy(&h, img.data(), sizeof h);
  EXPECT_EQ(h.Crc32, fwimg::crc32(payload.data(), payload.size()));
  EXPECT_EQ(h.VerNum, 0x01020003u);
  EXPECT_EQ(h.VerDate, (2024u << 16) | (12u << 8) | 31u);
  EXPECT_EQ(h.ImgLen, payload.size());
  EXPECT_EQ(h.MemAddr, 0x00a00000u);
  EXPECT_EQ(h.Flag, 0x1230u);
  EXPECT_EQ(h.Magic, 0xa324eb90u);
  for (uint32_t w : h.Reserved) EXPECT_EQ(w, 0u);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), img.begin() + 256));
  EXPECT_EQ(run(tool("mkfwimg") + " --verify " + path("out.fw")).status, 0);
}

TEST_F(ToolTest, MkfwimgRandomPayloadIsDeterministic) {
  for (const char* out : {"a.fw", "b.fw"})
    ASSERT_EQ(run(tool("mkfwimg") + " --random 5000 --seed 7 -o " + path(out)).status, 0);
  ASSERT_EQ(run(tool("mkfwimg") + " --random 5000 --seed 8 -o " + path("c.fw")).status, 0);
  EXPECT_EQ(readFile(path("a.fw")), readFile(path("b.fw")));
  EXPECT_NE(readFile(path("a.fw")), readFile(path("c.fw")));
  EXPECT_EQ(readFile(path("a.fw")).size(), 5256u);
}

TEST(FwImage, EmptyPayloadHasCrcZero) {
  const auto img = fwimg::build({}, {1, 1, 0, 0});
  SIVO_IMG_HEADER h;
  std::memcpy(&h, img.data(), sizeof h);
  EXPECT_EQ(h.Crc32, 0u);
  EXPECT_TRUE(fwimg::verify(img).empty());
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>&);
  const char* reported;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class MkfwimgVerify : public ToolTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(MkfwimgVerify, ReportsDamage) {
  const Damage& d = GetParam();
  std::vector<uint8_t> img = fwimg::build(fwimg::randomPayload(3000, 3), {0x01000000, 0x07ea0c11, 0, 0});
  d.apply(img);
  writeFile(path("bad.fw"), img);
  const Exec e = run(tool("mkfwimg") + " --verify " + path("bad.fw"));
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.out.find(d.reported), std::string::npos) << e.out;
}

INSTANTIATE_TEST_SUITE_P(Table, MkfwimgVerify, ::testing::Values(
    Damage{"Magic", [](std::vector<uint8_t>& i) { i[24] ^= 1; }, "magic"},
    Damage{"PayloadByte", [](std::vector<uint8_t>& i) { i[1000] ^= 0x80; }, "CRC-32"},
    Damage{"Crc", [](std::vector<uint8_t>& i) { i[0] ^= 0x10; }, "CRC-32"},
    Damage{"Truncated", [](std::vector<uint8_t>& i) { i.resize(i.size() - 1); }, "ImgLen"},
    Damage{"TrailingBytes", [](std::vector<uint8_t>& i) { i.push_back(0); }, "ImgLen"},
    Damage{"ShorterThanHeader", [](std::vector<uint8_t>& i) { i.resize(100); }, "shorter than"},
    Damage{"Version", [](std::vector<uint8_t>& i) { std::memset(&i[4], 0, 4); }, "version"},
    Damage{"Date", [](std::vector<uint8_t>& i) { std::memset(&i[8], 0, 4); }, "date"}),
    [](const auto& info) { return std::string(info.param.name); });

class MkfwimgUsage : public ToolTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MkfwimgUsage, OneLineErrorNonZeroStatus) {
  const Exec e = run(tool("mkfwimg") + " " + GetParam() + " 2>&1");
  EXPECT_NE(e.status, 0);
  EXPECT_LT(e.status, 128) << "crashed";
  EXPECT_EQ(e.out.rfind("mkfwimg: ", 0), 0u) << e.out;
  EXPECT_EQ(std::count(e.out.begin(), e.out.end(), '\n'), 1) << "one line: " << e.out;
}

INSTANTIATE_TEST_SUITE_P(Table, MkfwimgUsage, ::testing::Values(
    "", "--random", "--random 10", "--random ten -o /dev/null", "--random -5 -o /dev/null",
    "--random 10 --version 1.2 -o /dev/null", "--random 10 --version 1.2.3.4 -o /dev/null",
    "--random 10 --version 256.0.0 -o /dev/null", "--random 10 --date 2026/13/01 -o /dev/null",
    "--random 10 --date 2026-12-17 -o /dev/null", "--random 10 --mem-addr 0x100000000 -o /dev/null",
    "--random 10 --payload /etc/hostname -o /dev/null", "--payload /nonexistent -o /dev/null",
    "--bogus 1", "--verify /nonexistent", "--random 10 -o /nonexistent-dir/x.fw"));

// ---- boardsim ----

TEST_F(ToolTest, BoardsimRunsTheImageToTheJumpToZero) {
  const Exec e = run(tool("boardsim") + " --result " + path("result.bin") + " " + FWPROG_BIN +
                     " 2>" + path("stderr.txt"));
  EXPECT_EQ(e.status, 0) << e.out;
  EXPECT_EQ(e.out.rfind("\x1b[4l\r\n\r\n----", 0), 0u) << "console opens with the mode reset and the banner";
  EXPECT_NE(e.out.find(" NAND Flash Programming Utility\r\n"), std::string::npos);
  const std::string closing = "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";
  ASSERT_GE(e.out.size(), closing.size());
  EXPECT_EQ(e.out.substr(e.out.size() - closing.size()), closing);

  const std::vector<uint8_t> result = readFile(path("result.bin"));
  ASSERT_EQ(result.size(), 68u);
  SIVO_FWPROG_RESULT_s r;
  std::memcpy(&r, result.data(), sizeof r);
  EXPECT_EQ(r.Magic, 0xb0329ac3u);
  const std::vector<uint8_t> err = readFile(path("stderr.txt"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("finished"), std::string::npos);
}

TEST_F(ToolTest, BoardsimReportsAHangWithStatusTwo) {
  const Exec e = run(tool("boardsim") + " --max-instructions 200 " + FWPROG_BIN + " 2>&1");
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.out.find("budget"), std::string::npos) << e.out;
}

class BoardsimUsage : public ToolTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BoardsimUsage, NamesTheOptionWithStatus64) {
  const std::string args = GetParam();
  const Exec e = run(tool("boardsim") + " " + args + " 2>&1");
  EXPECT_EQ(e.status, 64) << e.out;
  const std::string option = args.substr(0, args.find(' '));
  if (option.rfind("--", 0) == 0) {
    EXPECT_NE(e.out.find(option), std::string::npos) << e.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BoardsimUsage, ::testing::Values(
    "", "--max-instructions", "--max-instructions abc x.bin", "--max-instructions 0 x.bin",
    "--max-instructions -3 x.bin", "--result", "--bogus x.bin", "/nonexistent.bin"));

}  // namespace
