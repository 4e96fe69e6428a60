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
#include "fw_fixture.h"
#include "fwimg.h"
#include "host_util.h"

namespace {

namespace fs = std::filesystem;

using fwtest::Exec;
using fwtest::readFile;
using fwtest::runBoardsim;
using fwtest::runTool;
using fwtest::writeFile;

Exec mkfwimg(const std::string& args) { return runTool("mkfwimg", args); }

// One bad command line and why it is bad.
struct UsageCase {
  // Both programs' usage tables share this type. The name becomes the test's suffix, so it must be
  // unique within a table and contain no punctuation.
  const char* name;
  const char* args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name << " '" << c.args << "'"; }

std::string usageName(const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; }

class ToolTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return tmp_.path(name); }
  // Each test gets its own directory, so files with the same name in different tests cannot meet.
  fwtest::TempDir tmp_{"fwprog-tools"};
};

TEST_F(ToolTest, MkfwimgWritesHeaderThenPayload) {
  const std::vector<uint8_t> payload = {'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e', 0, 1, 2, 0xff};
  writeFile(path("payload"), payload);
  const Exec e = mkfwimg("--payload " + path("payload") +
                         " --version 1.2.3 --date 2024/12/31 --mem-addr 0x00a00000 --flag 0x1230 -o " +
                         path("out.fw"));
  ASSERT_EQ(e.status, 0);
  const std::vector<uint8_t> img = readFile(path("out.fw"));
  // The size must be known before the header is copied out, since the copy reads that many bytes
  // from the vector.
  ASSERT_EQ(img.size(), SIVO_IMG_HEADER_SIZE + payload.size());
  SIVO_IMG_HEADER h;
  std::memcpy(&h, img.data(), sizeof h);
  EXPECT_EQ(h.Crc32, fwimg::crc32(payload.data(), payload.size()));
  // The major number takes the top 8 bits, the minor the next 8 and the last part the low 16, so
  // 1.2.3 becomes 0x01020003.
  EXPECT_EQ(h.VerNum, 0x01020003u);
  // The year sits above one byte each for month and day: 2024/12/31 is 0x07e80c1f.
  EXPECT_EQ(h.VerDate, (2024u << 16) | (12u << 8) | 31u);
  EXPECT_EQ(h.ImgLen, payload.size());
  EXPECT_EQ(h.MemAddr, 0x00a00000u);
  EXPECT_EQ(h.Flag, 0x1230u);
  EXPECT_EQ(h.Magic, SIVO_IMG_HEADER_MAGIC);
  for (uint32_t w : h.Reserved) EXPECT_EQ(w, 0u);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), img.begin() + SIVO_IMG_HEADER_SIZE));
  EXPECT_EQ(mkfwimg("--verify " + path("out.fw")).status, 0);
}

TEST_F(ToolTest, MkfwimgRandomPayloadIsDeterministic) {
  for (const char* out : {"a.fw", "b.fw"})
    ASSERT_EQ(mkfwimg("--random 5000 --seed 7 -o " + path(out)).status, 0);
  ASSERT_EQ(mkfwimg("--random 5000 --seed 8 -o " + path("c.fw")).status, 0);
  // Whole files are compared, so a header field that varied between runs would fail here too.
  EXPECT_EQ(readFile(path("a.fw")), readFile(path("b.fw")));
  EXPECT_NE(readFile(path("a.fw")), readFile(path("c.fw")));
  EXPECT_EQ(readFile(path("a.fw")).size(), SIVO_IMG_HEADER_SIZE + 5000u);
}

TEST(FwImage, EmptyPayloadHasCrcZero) {
  // The first two fields are version and date. They are 1 because the verifier reports a zero in
  // either, which would hide the result for the empty payload.
  const auto img = fwimg::build({}, {1, 1, 0, 0});
  SIVO_IMG_HEADER h;
  std::memcpy(&h, img.data(), sizeof h);
  EXPECT_EQ(h.Crc32, 0u);
  EXPECT_TRUE(fwimg::verify(img).empty());
}

struct Damage {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*apply)(std::vector<uint8_t>&);
  const char* reported;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class MkfwimgVerify : public ToolTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(MkfwimgVerify, ReportsDamage) {
  const Damage& d = GetParam();
  // The starting image has version 1.0.0 and date 2026/12/17 (0x07ea, 0x0c, 0x11), so the message
  // looked for comes from the damage applied next.
  std::vector<uint8_t> img = fwimg::build(fwimg::randomPayload(3000, 3), {0x01000000, 0x07ea0c11, 0, 0});
  d.apply(img);
  writeFile(path("bad.fw"), img);
  const Exec e = mkfwimg("--verify " + path("bad.fw"));
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.out.find(d.reported), std::string::npos) << e.out;
}

// Truncated and TrailingBytes are off by one byte in either direction, so ImgLen has to match the
// file's size exactly. The version and date cases zero all four bytes of their field.
INSTANTIATE_TEST_SUITE_P(Table, MkfwimgVerify, ::testing::Values(
    Damage{"Magic", [](std::vector<uint8_t>& i) { i[offsetof(SIVO_IMG_HEADER, Magic)] ^= 1; }, "magic"},
    Damage{"PayloadByte", [](std::vector<uint8_t>& i) { i[1000] ^= 0x80; }, "CRC-32"},
    Damage{"Crc", [](std::vector<uint8_t>& i) { i[offsetof(SIVO_IMG_HEADER, Crc32)] ^= 0x10; }, "CRC-32"},
    Damage{"Truncated", [](std::vector<uint8_t>& i) { i.resize(i.size() - 1); }, "ImgLen"},
    Damage{"TrailingBytes", [](std::vector<uint8_t>& i) { i.push_back(0); }, "ImgLen"},
    Damage{"ShorterThanHeader", [](std::vector<uint8_t>& i) { i.resize(100); }, "shorter than"},
    Damage{"Version", [](std::vector<uint8_t>& i) { std::memset(&i[offsetof(SIVO_IMG_HEADER, VerNum)], 0, 4); },
           "version"},
    Damage{"Date", [](std::vector<uint8_t>& i) { std::memset(&i[offsetof(SIVO_IMG_HEADER, VerDate)], 0, 4); },
           "date"}),
    [](const auto& info) { return std::string(info.param.name); });

class MkfwimgUsage : public ToolTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(MkfwimgUsage, OneLineErrorNonZeroStatus) {
  // Error text goes to stderr; joining it to stdout puts it where the checks can read it.
  const Exec e = mkfwimg(std::string(GetParam().args) + " 2>&1");
  EXPECT_NE(e.status, 0);
  // The shell reports a program killed by a signal as 128 plus the signal number, so a crash
  // cannot pass as a refused argument.
  EXPECT_LT(e.status, 128) << "crashed";
  EXPECT_EQ(e.out.rfind("mkfwimg: ", 0), 0u) << e.out;
  EXPECT_EQ(std::count(e.out.begin(), e.out.end(), '\n'), 1) << "one line: " << e.out;
}

// The cases sit just past a limit where there is one: major 256 does not fit in 8 bits, and
// 0x100000000 is the first value beyond 32 bits. Where an output is given, /dev/null keeps the bad
// argument as the only reason to fail.
INSTANTIATE_TEST_SUITE_P(Table, MkfwimgUsage, ::testing::Values(
    UsageCase{"NoArguments", ""},
    UsageCase{"RandomWithoutSize", "--random"},
    UsageCase{"NoOutput", "--random 10"},
    UsageCase{"SizeNotANumber", "--random ten -o /dev/null"},
    UsageCase{"NegativeSize", "--random -5 -o /dev/null"},
    UsageCase{"VersionOfTwoParts", "--random 10 --version 1.2 -o /dev/null"},
    UsageCase{"VersionOfFourParts", "--random 10 --version 1.2.3.4 -o /dev/null"},
    UsageCase{"VersionMajorAbove255", "--random 10 --version 256.0.0 -o /dev/null"},
    UsageCase{"DateMonth13", "--random 10 --date 2026/13/01 -o /dev/null"},
    UsageCase{"DateWithDashes", "--random 10 --date 2026-12-17 -o /dev/null"},
    UsageCase{"MemAddrBeyond32Bits", "--random 10 --mem-addr 0x100000000 -o /dev/null"},
    UsageCase{"RandomAndPayloadTogether", "--random 10 --payload /etc/hostname -o /dev/null"},
    UsageCase{"PayloadMissing", "--payload /nonexistent -o /dev/null"},
    UsageCase{"UnknownOption", "--bogus 1"},
    UsageCase{"VerifyMissingFile", "--verify /nonexistent"},
    UsageCase{"OutputDirectoryMissing", "--random 10 -o /nonexistent-dir/x.fw"}),
    usageName);

// ---- boardsim ----

TEST_F(ToolTest, BoardsimRunsTheImageToTheJumpToZero) {
  // stderr goes to a file of its own, so that the captured output is the board's console alone and
  // can be compared at both ends.
  const Exec e = runBoardsim("--result " + path("result.bin") + " " + FWPROG_BIN + " 2>" + path("stderr.txt"));
  EXPECT_EQ(e.status, 0) << e.out;
  EXPECT_EQ(e.out.rfind("\x1b[4l\r\n\r\n----", 0), 0u) << "console opens with the mode reset and the banner";
  EXPECT_NE(e.out.find(" NAND Flash Programming Utility\r\n"), std::string::npos);
  const std::string closing = "\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n";
  ASSERT_GE(e.out.size(), closing.size());
  EXPECT_EQ(e.out.substr(e.out.size() - closing.size()), closing);

  const std::vector<uint8_t> result = readFile(path("result.bin"));
  // The dump must be exactly one record long, which also makes the copy below stay within both
  // buffers.
  ASSERT_EQ(result.size(), sizeof(SIVO_FWPROG_RESULT_s));
  SIVO_FWPROG_RESULT_s r;
  std::memcpy(&r, result.data(), sizeof r);
  EXPECT_EQ(r.Magic, SIVO_FWPROG_RESULT_MAGIC);
  const std::vector<uint8_t> err = readFile(path("stderr.txt"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("finished"), std::string::npos);
}

TEST_F(ToolTest, BoardsimReportsAHangWithStatusTwo) {
  // 200 instructions are far too few to finish the image, so a healthy image stands in for a
  // hanging one.
  const Exec e = runBoardsim(std::string("--max-instructions 200 ") + FWPROG_BIN + " 2>&1");
  EXPECT_EQ(e.status, 2);
  EXPECT_NE(e.out.find("budget"), std::string::npos) << e.out;
}

class BoardsimUsage : public ToolTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(BoardsimUsage, NamesTheOptionWithStatus64) {
  const std::string args = GetParam().args;
  const Exec e = runBoardsim(args + " 2>&1");
  EXPECT_EQ(e.status, 64) << e.out;
  // The option is the first word. With no space in the string, find returns npos and the whole
  // string is taken, as for "--result".
  const std::string option = args.substr(0, args.find(' '));
  // A missing image also ends with status 64, so looking for the option's name ties the error to
  // the option. The empty and image-only rows have no option and skip this.
  if (option.rfind("--", 0) == 0) {
    EXPECT_NE(e.out.find(option), std::string::npos) << e.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BoardsimUsage, ::testing::Values(
    UsageCase{"NoArguments", ""},
    UsageCase{"MaxInstructionsWithoutValue", "--max-instructions"},
    UsageCase{"MaxInstructionsNotANumber", "--max-instructions abc x.bin"},
    UsageCase{"MaxInstructionsZero", "--max-instructions 0 x.bin"},
    UsageCase{"MaxInstructionsNegative", "--max-instructions -3 x.bin"},
    UsageCase{"ResultWithoutPath", "--result"},
    UsageCase{"UnknownOption", "--bogus x.bin"},
    UsageCase{"ImageMissing", "/nonexistent.bin"}),
    usageName);

}  // namespace
