// boardsim's NAND options: malformed values are usage errors naming the
// option, good ones arm the chip's faults, and --nand carries the array from
// a dump into the run and back out, also when the run does not finish.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "board.h"
#include "fio.h"
#include "fw_fixture.h"
#include "host_util.h"
#include "nand_chip.h"
#include "nand_ctrl.h"
#include "nand_faults.h"

namespace {

namespace fs = std::filesystem;
using board::NandChip;
using G = board::NandGeometry;

using fwtest::Exec;
using fwtest::runBoardsim;
using fwtest::TempDir;

// ---------------------------------------------------------------------------
// Malformed values: status 64, a message naming the option, before any run.
// "@" stands for a scratch directory.

struct UsageCase {
  // The gtest case name, so it must be unique within the table and consist of letters, digits or
  // underscores.
  const char* name;
  // The text after the program name, option under test first, because the test takes everything up
  // to the first space as the option the message must name.
  const char* args;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name << " '" << c.args << "'"; }

// Puts the case name in the test's full name instead of its index, so inserting a row does not
// rename the rows after it.
std::string usageName(const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; }

class NandUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(NandUsage, RejectedWithStatus64NamingTheOption) {
  TempDir tmp("fwprog-boardsim-nand");
  std::string args = GetParam().args;
  // Each pass searches from the front again, so the loop relies on the scratch path holding no '@'
  // of its own. NandGivenTwice is the row that needs two passes.
  for (size_t at; (at = args.find('@')) != std::string::npos;) args.replace(at, 1, tmp.path(""));
  {
    // Ten bytes, so the size alone rules it out as a dump. The temporary stream closes at the end
    // of the statement, which puts the bytes on disk before boardsim starts.
    std::ofstream(tmp.path("short.nand")) << "not a dump";
  }
  const Exec e = runBoardsim(args + " 2>&1");
  EXPECT_EQ(e.status, 64) << e.out;
  // With no space in the arguments, as in "--nand" alone, find gives npos and substr keeps the
  // whole string. For WriteProtectTakesNoValue the text looked for is "--write-protect=1", value
  // included.
  const std::string option = args.substr(0, args.find(' '));
  EXPECT_NE(e.out.find(option), std::string::npos) << e.out;
  EXPECT_EQ(e.out.find("boardsim: finished"), std::string::npos) << "no run";
}

// A string literal with a leading space, so it joins both to neighbouring literals and to
// std::string sums without running into the option before it.
#define IMAGE " " FWPROG_BIN
// The limits probed are blocks 0 to 4095, pages 0 to 63, sectors 0 to 3 and main bytes 0 to 2047,
// each with the first value past its end. Hex is held to the same limit: 0x1000 is 4096. Rows that
// end in an option followed by IMAGE have the image path taken as the value, which then fails to
// parse.
INSTANTIATE_TEST_SUITE_P(Table, NandUsage, ::testing::Values(
    UsageCase{"NandWithoutFile", "--nand"},
    UsageCase{"NandInAMissingDirectory", "--nand @/no/such/dir/x.nand" IMAGE},
    UsageCase{"NandFileOfTheWrongSize", "--nand @/short.nand" IMAGE},
    UsageCase{"NandGivenTwice", "--nand @/a.nand --nand @/b.nand" IMAGE},
    UsageCase{"FactoryBadWithoutValue", "--factory-bad"},
    UsageCase{"FactoryBadNotANumber", "--factory-bad x" IMAGE},
    UsageCase{"FactoryBadBlockPastTheDevice", "--factory-bad 4096" IMAGE},
    UsageCase{"FactoryBadEmptyListItem", "--factory-bad 1,,2" IMAGE},
    UsageCase{"FactoryBadTrailingComma", "--factory-bad 1," IMAGE},
    UsageCase{"FactoryBadNegative", "--factory-bad -1" IMAGE},
    UsageCase{"FactoryBadWithAPage", "--factory-bad 1:2" IMAGE},
    UsageCase{"FactoryBadHexPrefixOnly", "--factory-bad 0x" IMAGE},
    UsageCase{"FailProgramTakesTheImageAsValue", "--fail-program" IMAGE},
    UsageCase{"FailProgramWithoutPage", "--fail-program 5" IMAGE},
    UsageCase{"FailProgramPagePastTheBlock", "--fail-program 5:64" IMAGE},
    UsageCase{"FailProgramBlockPastTheDevice", "--fail-program 4096:0" IMAGE},
    UsageCase{"FailProgramThreeFields", "--fail-program 1:2:3" IMAGE},
    UsageCase{"FailProgramPageNotANumber", "--fail-program 1:x" IMAGE},
    UsageCase{"FailProgramEmptyBlock", "--fail-program :1" IMAGE},
    UsageCase{"FailEraseBlockPastTheDevice", "--fail-erase 4096" IMAGE},
    UsageCase{"FailEraseHexBlockPastTheDevice", "--fail-erase 0x1000" IMAGE},
    UsageCase{"FailEraseEmpty", "--fail-erase ''" IMAGE},
    UsageCase{"FailEraseOverflow", "--fail-erase 99999999999999999999" IMAGE},
    UsageCase{"FailEraseFraction", "--fail-erase 1.5" IMAGE},
    UsageCase{"AlterProgramByteInTheSpare", "--alter-program 1:2:2048" IMAGE},
    UsageCase{"AlterProgramWithoutByte", "--alter-program 1:2" IMAGE},
    UsageCase{"FlipSectorPastThePage", "--flip 1:2:4:1" IMAGE},
    UsageCase{"FlipNoBits", "--flip 1:2:3:0" IMAGE},
    UsageCase{"FlipWithoutCount", "--flip 1:2:3" IMAGE},
    UsageCase{"FlipPagePastTheBlock", "--flip 1:64:0:1" IMAGE},
    UsageCase{"FlipBlockPastTheDevice", "--flip 4096:0:0:1" IMAGE},
    UsageCase{"FlipFiveFields", "--flip 1:2:3:1:5" IMAGE},
    UsageCase{"FlipNegativeCount", "--flip 1:2:3:-1" IMAGE},
    UsageCase{"DmaErrorTakesTheImageAsValue", "--dma-error" IMAGE},
    UsageCase{"DmaErrorWithoutPage", "--dma-error 5" IMAGE},
    UsageCase{"DmaErrorBlockPastTheDevice", "--dma-error 4096:0" IMAGE},
    UsageCase{"DmaErrorPagePastTheBlock", "--dma-error 1:64" IMAGE},
    UsageCase{"WriteProtectTakesNoValue", "--write-protect=1" IMAGE}),
    usageName);

TEST(NandOptions, BoundaryValuesAreAcceptedAndTheRunStarts) {
  // These are the lowest and highest accepted values of the ranges in the table above, with
  // several options given more than once. The budget of 100 instructions keeps the run short and
  // makes it end in a known way.
  const Exec e = runBoardsim(
      "--factory-bad 0,4095 --factory-bad 0x10 --fail-program 4095:63"
      " --fail-program 0:0 --fail-erase 0 --flip 4095:63:3:7 --flip 0:0:0:1"
      " --dma-error 4095:63 --write-protect --dma-error 0:0 --alter-program 4095:63:2047"
      " --max-instructions 100" IMAGE " 2>&1");
  EXPECT_EQ(e.status, 2) << "the budget stops it; no usage error\n" << e.out;
}

// Each option arms its fault on the chip, and options repeat.
TEST(NandOptions, FaultsReachTheChip) {
  // The list only collects parsed faults; no board is involved until apply. That lets parsing
  // errors show up before a chip exists.
  board::NandFaultList faults;
  std::string err;
  // A null value marks an option that takes none. The repeated options must add to the earlier
  // ones, not replace them.
  for (const auto& [opt, value] : std::vector<std::pair<const char*, const char*>>{
           {"--factory-bad", "4,0x20"}, {"--factory-bad", "7"}, {"--fail-program", "7:3"},
           {"--fail-program", "8:63"}, {"--fail-erase", "9"}, {"--flip", "2:1:3:7"},
           {"--flip", "2:1:0:2"}, {"--dma-error", "3:4"}, {"--alter-program", "11:5:2047"},
           {"--write-protect", nullptr}}) {
    ASSERT_TRUE(faults.add(opt, value, &err)) << opt << " " << (value ? value : "") << ": " << err;
  }
  board::Board b;
  faults.apply(b);
  NandChip& chip = b.nandChip();
  EXPECT_TRUE(b.device<board::NandCtrl>()->writeProtectForced());
  const auto& dma = b.device<board::FlashIo>()->dmaErrors();
  // An ASSERT, since the lines below index element 0 and must not run on an empty list.
  ASSERT_EQ(dma.size(), 1u);
  EXPECT_EQ(dma[0].block, 3u);
  EXPECT_EQ(dma[0].page, 4u);
  EXPECT_FALSE(dma[0].once);

  // The blocks come from two separate options, "4,0x20" and "7", and 0x20 is 32. Inside this loop
  // b is the block number and hides the board of the same name.
  for (uint32_t b : {4u, 32u, 7u}) {
    EXPECT_TRUE(chip.isFactoryBad(b)) << b;
    std::array<uint8_t, G::kPageBytes> p;
    chip.readRaw(b, 1, p.data());
    EXPECT_EQ(p[G::kBadBlockMarker], 0x00) << b;
  }
  EXPECT_FALSE(chip.isFactoryBad(5));

  std::array<uint8_t, G::kPageBytes> data;
  data.fill(0x5A);
  // Only the armed page or block may fail. Page 62 of block 8 and block 10 sit next to armed ones
  // and must still succeed, which catches a fault matched too broadly.
  EXPECT_EQ(chip.program(7, 3, data.data(), false), board::NandStatus::kFail);
  EXPECT_EQ(chip.program(8, 63, data.data(), false), board::NandStatus::kFail);
  EXPECT_EQ(chip.program(8, 62, data.data(), false), board::NandStatus::kOk);
  EXPECT_EQ(chip.erase(9), board::NandStatus::kFail);
  EXPECT_EQ(chip.erase(10), board::NandStatus::kOk);

  // The two flips armed for this page hit different sectors, so one read shows both outcomes:
  // seven flips are too many to correct, two are corrected. Each mask has one bit per sector,
  // giving 8 for sector 3 and 1 for sector 0.
  ASSERT_EQ(chip.program(2, 1, data.data(), true), board::NandStatus::kOk);
  board::EccOutcome ecc;
  std::array<uint8_t, G::kPageBytes> out;
  chip.read(2, 1, out.data(), true, &ecc);
  EXPECT_EQ(ecc.failedSectorMask, 1u << 3) << "7 flips in sector 3";
  EXPECT_EQ(ecc.correctedSectorMask, 1u << 0) << "2 flips in sector 0";

  ASSERT_EQ(chip.program(11, 5, data.data(), true), board::NandStatus::kOk);
  chip.read(11, 5, out.data(), true, &ecc);
  // Unlike a flip, an altered byte goes unnoticed by the ECC: the read reports no error although
  // 0x5A came back as 0x5B. Byte 2047 is the last one the option accepts.
  EXPECT_FALSE(ecc.corrected || ecc.uncorrectable);
  EXPECT_EQ(out[2047], 0x5B) << "main byte 2047 stored with its lowest bit inverted";
  // Driving the chip straight at its faults breaks its rules on purpose:
  // block 7 is factory-bad, and page 1 of block 2 takes a non-0xFF marker byte.
  EXPECT_EQ(chip.violations().size(), 2u);
}

// ---------------------------------------------------------------------------
// --nand: the dump is loaded, the faults applied on top, and the array saved
// back even though the budget stops the run.

TEST(NandDump, LoadedAndSavedBackWhenTheRunDoesNotFinish) {
  TempDir tmp("fwprog-boardsim-nand");
  const std::string dump = tmp.path("flash.nand");
  NandChip expected;
  // Raised for each page, so the three pages get different contents and a page saved in the wrong
  // place would show. They include the first and last page of the device.
  uint32_t seed = 42;
  for (const auto& [b, p] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1234, 17}, {4095, 63}}) {
    expected.writeRaw(b, p, fwtest::randomBytes(G::kPageBytes, seed++).data());
  }
  std::string err;
  ASSERT_TRUE(expected.save(dump, &err)) << err;

  // The redirections apply left to right: stderr goes to the captured output first, then stdout
  // alone is dropped. Swapped, both would be lost.
  const Exec e = runBoardsim("--nand " + dump + " --factory-bad 9 --max-instructions 100" +
                             IMAGE + " 2>&1 >/dev/null");
  EXPECT_EQ(e.status, 2) << e.out;

  // Marked only after the dump was written, so the file handed to boardsim lacks it. Equality
  // below then needs both the loaded pages and the fault applied on top to have been saved.
  expected.markFactoryBad(9);
  NandChip saved;
  ASSERT_TRUE(saved.load(dump, &err)) << err;
  EXPECT_TRUE(saved.contentsEqual(expected));
  // No temporary file may stay beside the dump after a save.
  EXPECT_FALSE(fs::exists(dump + ".tmp"));
}

// A missing file is accepted as long as its directory exists; NandInAMissingDirectory in the usage
// table is the rejected counterpart.
TEST(NandDump, MissingFileStartsBlankAndIsWritten) {
  TempDir tmp("fwprog-boardsim-nand");
  const std::string dump = tmp.path("new.nand");
  const Exec e = runBoardsim("--nand " + dump + " --max-instructions 100" + IMAGE +
                             " 2>&1 >/dev/null");
  EXPECT_EQ(e.status, 2) << e.out;
  ASSERT_TRUE(fs::exists(dump));
  // The file has the full device size even though no block holds data, so a later load accepts it.
  EXPECT_EQ(fs::file_size(dump), G::kDeviceBytes);
  NandChip saved;
  std::string err;
  ASSERT_TRUE(saved.load(dump, &err)) << err;
  EXPECT_EQ(saved.allocatedBlocks(), 0u) << "every byte reads erased";
}

}  // namespace
