// The flash controller driver on the board's flash path: page transfers into
// the NAND chip model and back, BCH through the driver, status words,
// device set-up, reset and ID, the fatal parameter loops, and the image's
// start-up steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "host_util.h"
#include "nand_board_fixture.h"
#include "test_flash_driver.h"

namespace {

using board::Board;
using board::NandChip;
using board::NandGeometry;
using fwtest::applyParity;
using fwtest::FirmwareTest;
using fwtest::randomBytes;
using namespace flashtest;

constexpr uint32_t kMain = NandGeometry::kMain, kSpare = NandGeometry::kSpare;
constexpr uint32_t kPageBytes = NandGeometry::kPageBytes;

// What the driver's callers see after one transfer.
struct Outcome {
  uint32_t status = 0;     // NAND status word (programs and erases)
  uint32_t eccRpt = 0;     // latched ECC report
  int eccCsl = 0;          // register-layer decode of the report
  int ecc = 0;             // run-time decode with the erased-page rule
  int fioDma = 0, fdma = 0;
};

// A board with the flash path up as main leaves it and the device set up as
// the bring-up does; transfers run in the order the page layer runs them.
class FlashPath : public fwtest::NandBoardTest {
 protected:
  void SetUp() override {
    NandBoardTest::SetUp();
    if (HasFatalFailure()) return;
    startFlashPath();
    setUpLinkedDevice(b());
  }

  Fw fw() { return Fw(b()); }

  static uint32_t addrOf(uint32_t block, uint32_t page) { return (block * 64 + page) * kMain; }

  Outcome program(uint32_t block, uint32_t page, uint32_t pages, uint32_t main, uint32_t spare,
                  uint32_t area, uint32_t addrHi = 0) {
    const uint32_t mainLen = hasMain(area) ? pages * kMain : 0;
    const uint32_t spareLen = hasSpare(area) ? pages * kSpare : 0;
    call("SivoRTSL_NandProgram", {fw().host, addrHi, addrOf(block, page), main, spare, mainLen, spareLen, area});
    call("SivoRTSL_NandWaitInt");
    call("SivoRTSL_FioWaitCmdInt");
    call("SivoRTSL_FioWaitDmaInt");
    call("SivoRTSL_FDmaWaitInt");
    Outcome o;
    o.status = call("SivoRTSL_NandReadStatusResult");
    // The spare the controller was handed: the caller's, or the erased scratch.
    decode(&o, spareLen ? spare : fw().fioBuf + kFioBufSpare, pages);
    return o;
  }

  Outcome read(uint32_t block, uint32_t page, uint32_t pages, uint32_t main, uint32_t spare,
               uint32_t area, uint32_t addrHi = 0) {
    const uint32_t mainLen = hasMain(area) ? pages * kMain : 0;
    const uint32_t spareLen = hasSpare(area) ? pages * kSpare : 0;
    call("SivoRTSL_NandRead", {fw().host, addrHi, addrOf(block, page), main, spare, mainLen, spareLen, area});
    call("SivoRTSL_FDmaWaitInt");
    call("SivoRTSL_FioWaitCmdInt");
    call("SivoRTSL_FioWaitDmaInt");
    call("SivoRTSL_NandWaitInt");
    Outcome o;
    decode(&o, spareLen ? spare : fw().fioBuf + kFioBufSpare, pages);
    return o;
  }

  uint32_t erase(uint32_t block) {
    call("SivoRTSL_NandErase", {fw().dev, 0, addrOf(block, 0)});
    call("SivoRTSL_NandWaitInt");
    call("SivoRTSL_FioWaitCmdInt");
    return call("SivoRTSL_NandReadStatusResult");
  }

  void decode(Outcome* o, uint32_t spare, uint32_t pages) {
    o->eccRpt = fw().txWord(kTxEccRpt);
    const uint32_t word = b().alloc(4, 4);
    b().write32(word, o->eccRpt);
    o->eccCsl = static_cast<int>(call("SivoCSL_FioParseEccRpt", {word}));
    o->ecc = static_cast<int>(call("SivoRTSL_FioParseEccRpt", {fw().dev, spare, pages}));
    o->fioDma = static_cast<int>(call("SivoRTSL_FioDmaParseStatus"));
    o->fdma = static_cast<int>(call("SivoRTSL_FDmaParseStatus"));
  }

  static bool hasMain(uint32_t area) { return area == 0 || area == 2 || area == 4; }
  static bool hasSpare(uint32_t area) { return area == 1 || area == 3 || area == 4; }
};

// ---------------------------------------------------------------- transfers

struct TransferCase {
  const char* name;
  uint32_t area, pages;
  int mainOff, spareOff;  // caller's buffer address modulo 8; -1: no buffer
  uint32_t block, page;
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class Transfer : public FlashPath, public ::testing::WithParamInterface<TransferCase> {
 protected:
  // A caller's buffer at the given address modulo 8 (on a 32-byte line otherwise).
  uint32_t callerBuffer(uint32_t len, int off) { return b().alloc(len + 8, 32) + static_cast<uint32_t>(off); }

  // The page layer's bounce: a buffer not on an 8-byte boundary is copied
  // through its area of the bounce buffer.
  uint32_t bounceIn(uint32_t buf, uint32_t len, uint32_t area) {
    if (buf == 0 || buf % 8 == 0) return buf;
    const uint32_t aligned = fw().fioBuf + area;
    call("SivoRTSL_FioMemcpyToAlign", {aligned, buf, len});
    return aligned;
  }
  uint32_t readTarget(uint32_t buf, uint32_t area) {
    return buf == 0 || buf % 8 == 0 ? buf : fw().fioBuf + area;
  }
  void bounceOut(uint32_t buf, uint32_t used, uint32_t len) {
    if (buf != used) call("SivoRTSL_FioMemcpyFromAlign", {buf, used, len});
  }
};

TEST_P(Transfer, ProgramThenReadBack) {
  const TransferCase& c = GetParam();
  const bool main = hasMain(c.area), spare = hasSpare(c.area), ecc = c.area >= 2;
  const uint32_t mainLen = c.pages * kMain, spareLen = c.pages * kSpare;
  const std::vector<uint8_t> mainData = randomBytes(mainLen, 11 * c.area + c.pages);
  std::vector<uint8_t> spareData = randomBytes(spareLen, 13 * c.area + c.pages);
  // Spare byte 0 carries the factory marker, which the system never writes.
  for (uint32_t i = 0; i < c.pages; ++i) spareData[i * kSpare] = 0xff;

  // ---- program
  const uint32_t mainBuf = main ? callerBuffer(mainLen, c.mainOff) : 0;
  const uint32_t spareBuf = spare ? callerBuffer(spareLen, c.spareOff) : 0;
  if (main) b().writeBytes(mainBuf, mainData.data(), mainLen);
  if (spare) b().writeBytes(spareBuf, spareData.data(), spareLen);
  const Outcome p = program(c.block, c.page, c.pages, bounceIn(mainBuf, mainLen, 0),
                            bounceIn(spareBuf, spareLen, kFioBufSpare), c.area);
  EXPECT_EQ(fio_->lastTransfer().error, "");
  EXPECT_EQ(p.status, 0xE0u);
  EXPECT_EQ(p.fioDma, 0);
  EXPECT_EQ(p.fdma, 0);
  EXPECT_EQ(p.ecc, 0);

  // The part not given went out as erased bytes from its scratch area.
  const Fw f = fw();
  if (!main) {
    EXPECT_EQ(b().bytes(f.fioBuf, mainLen), std::vector<uint8_t>(mainLen, 0xff));
  }
  if (!spare) {
    EXPECT_EQ(b().bytes(f.fioBuf + kFioBufSpare, spareLen), std::vector<uint8_t>(spareLen, 0xff));
  }

  // ---- the cells, page by page
  std::vector<std::vector<uint8_t>> expected(c.pages);
  for (uint32_t i = 0; i < c.pages; ++i) {
    std::vector<uint8_t>& e = expected[i];
    e.assign(kPageBytes, 0xff);
    if (main) std::copy_n(mainData.begin() + i * kMain, kMain, e.begin());
    if (spare) std::copy_n(spareData.begin() + i * kSpare, kSpare, e.begin() + kMain);
    if (ecc) applyParity(e);
    EXPECT_EQ(cells(c.block, c.page + i), e) << "page " << c.page + i;
  }

  // ---- read back into fresh caller buffers of the same alignment
  const uint32_t mainOut = main ? callerBuffer(mainLen, c.mainOff) : 0;
  const uint32_t spareOut = spare ? callerBuffer(spareLen, c.spareOff) : 0;
  const uint32_t mainUsed = readTarget(mainOut, 0), spareUsed = readTarget(spareOut, kFioBufSpare);
  const Outcome r = read(c.block, c.page, c.pages, mainUsed, spareUsed, c.area);
  EXPECT_EQ(fio_->lastTransfer().error, "");
  EXPECT_EQ(r.eccRpt, 0u);
  EXPECT_EQ(r.ecc, 0);
  EXPECT_EQ(r.fioDma, 0);
  EXPECT_EQ(r.fdma, 0);
  if (main) {
    bounceOut(mainOut, mainUsed, mainLen);
    EXPECT_EQ(b().bytes(mainOut, mainLen), mainData);
  }
  // The spare comes back as stored, parity included; a spare not asked for
  // lands in the spare scratch area, main bytes not asked for in the main one.
  std::vector<uint8_t> storedMain, storedSpare;
  for (const auto& e : expected) {
    storedMain.insert(storedMain.end(), e.begin(), e.begin() + kMain);
    storedSpare.insert(storedSpare.end(), e.begin() + kMain, e.end());
  }
  if (spare) {
    bounceOut(spareOut, spareUsed, spareLen);
    EXPECT_EQ(b().bytes(spareOut, spareLen), storedSpare);
  } else {
    EXPECT_EQ(b().bytes(f.fioBuf + kFioBufSpare, spareLen), storedSpare);
  }
  if (!main) {
    EXPECT_EQ(b().bytes(f.fioBuf, mainLen), storedMain);
  }
}

const TransferCase kTransferCases[] = {
    {"MainRawOnePage", 0, 1, 0, -1, 100, 0},
    {"MainRawFourPagesOdd", 0, 4, 3, -1, 101, 8},
    {"SpareRawOnePage", 1, 1, -1, 0, 102, 2},
    {"SpareRawTwoPagesHalfword", 1, 2, -1, 6, 103, 2},
    {"MainEccOnePageWord", 2, 1, 4, -1, 104, 63},
    {"MainEccFourPages", 2, 4, 0, -1, 105, 0},
    {"SpareEccOnePageOdd", 3, 1, -1, 1, 106, 5},
    {"SpareEccThreePages", 3, 3, -1, 0, 107, 20},
    {"BothEccOnePage", 4, 1, 0, 0, 108, 0},
    {"BothEccOnePageUnaligned", 4, 1, 2, 5, 109, 1},
    {"BothEccFourPagesWordAndOdd", 4, 4, 4, 7, 4095, 60},
    {"BothEccTwoPagesBlockZero", 4, 2, 0, 4, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Flash, Transfer, ::testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A raw read after an ECC program sees the parity the controller stored,
// and the raw transfer still runs split with the device's jump sizes.
TEST_F(FlashPath, RawReadAfterEccProgramSeesTheParity) {
  const std::vector<uint8_t> data = randomBytes(kMain + kSpare, 5);
  const uint32_t main = b().putBytes({data.begin(), data.begin() + kMain}, 32);
  const uint32_t spare = b().putBytes({data.begin() + kMain, data.end()}, 32);
  program(7, 3, 1, main, spare, 4);
  std::vector<uint8_t> expected = data;
  applyParity(expected);
  const uint32_t out = b().alloc(kSpare, 32);
  const Outcome r = read(7, 3, 1, 0, out, 1);
  EXPECT_TRUE(fio_->lastTransfer().split);
  EXPECT_FALSE(fio_->lastTransfer().ecc);
  EXPECT_EQ(r.fioDma, 0);
  EXPECT_EQ(b().bytes(out, kSpare), std::vector<uint8_t>(expected.begin() + kMain, expected.end()));
}

// ---------------------------------------------------------------- ECC

struct EccCase {
  const char* name;
  int flips;           // injected into sector 2 of the programmed page; -1: leave erased
  uint32_t report;     // latched EccRpt
  int csl, decode;
  bool dataIntact;
};
void PrintTo(const EccCase& c, std::ostream* os) { *os << c.name; }

class Ecc : public FlashPath, public ::testing::WithParamInterface<EccCase> {};

TEST_P(Ecc, ReportAndDecode) {
  const EccCase& c = GetParam();
  const std::vector<uint8_t> data = randomBytes(kMain, 77);
  const std::vector<uint8_t> spare(kSpare, 0xa5);
  if (c.flips >= 0) {
    program(20, 5, 1, b().putBytes(data, 32), b().putBytes(spare, 32), 4);
    if (c.flips) chip().addFlips(20, 5, 2, static_cast<uint32_t>(c.flips));
  } else if (c.flips == -2) {
    chip().addFlips(20, 5, 1, 1);
  }
  const uint32_t out = b().alloc(kMain, 32);
  const Outcome r = read(20, 5, 1, out, 0, 2);  // main only: the spare lands in the scratch
  EXPECT_EQ(r.eccRpt, c.report);
  EXPECT_EQ(r.eccCsl, c.csl);
  EXPECT_EQ(r.ecc, c.decode);
  EXPECT_EQ(r.fioDma, 0);
  EXPECT_EQ(r.fdma, 0);
  if (c.dataIntact) {
    EXPECT_EQ(b().bytes(out, kMain), c.flips >= 0 ? data : std::vector<uint8_t>(kMain, 0xff));
  } else {
    EXPECT_NE(b().bytes(out, kMain), data) << "uncorrectable data is delivered raw";
  }
}

constexpr uint32_t kRptFailed = 0x40000000, kRptCorrected = 0x80000000;
const EccCase kEccCases[] = {
    {"NoFlips", 0, 0, 0, 0, true},
    {"OneFlipCorrected", 1, kRptCorrected | 2, -1, 0, true},
    {"SixFlipsCorrected", 6, kRptCorrected | 2, -1, 0, true},
    {"SevenFlipsUncorrectable", 7, kRptFailed | 2, -2, -2, false},
    // Every sector of an erased page is uncorrectable; the page is forgiven.
    {"ErasedPage", -1, kRptFailed | 0, -2, 0, true},
    // A flip in an erased page's parity leaves every first parity byte 0xFF.
    {"ErasedPageWithAFlippedBit", -2, kRptFailed | 0, -2, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Flash, Ecc, ::testing::ValuesIn(kEccCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The erased-page rule looks at every sector of the transfer.
TEST_F(FlashPath, UncorrectableDataNextToAnErasedLookingSectorIsReported) {
  // Main data whose sector 0 parity happens to begin with 0xFF (slot bytes
  // 0-5 stay erased: the spare goes out from the scratch area).
  std::vector<uint8_t> data;
  for (uint32_t seed = 1;; ++seed) {
    data = randomBytes(kMain, seed);
    uint8_t code[board::Bch6::kDataBytes], parity[board::Bch6::kParityBytes];
    std::memcpy(code, data.data(), 512);
    std::memset(code + 512, 0xff, 6);
    board::bch6().encode(code, parity);
    if (parity[0] == 0xff) break;
  }
  program(30, 0, 1, b().putBytes(data, 32), 0, 2);
  chip().addFlips(30, 0, 3, 7);  // sector 3 beyond repair
  const uint32_t spare = b().alloc(kSpare, 32);
  const Outcome r = read(30, 0, 1, b().alloc(kMain, 32), spare, 4);
  EXPECT_EQ(r.eccCsl, -2);
  EXPECT_EQ(b().bytes(spare + 6, 1)[0], 0xff) << "precondition: sector 0 looks erased";
  EXPECT_EQ(r.ecc, -2);
}

TEST_F(FlashPath, UncorrectablePageAfterAnErasedPageIsReported) {
  // Page 0 erased, page 1 written and beyond repair: a two-page read.
  program(31, 1, 1, b().putBytes(randomBytes(kMain, 4), 32), 0, 2);
  chip().addFlips(31, 1, 0, 7);
  const Outcome r = read(31, 0, 2, b().alloc(2 * kMain, 32), 0, 2);
  EXPECT_EQ(r.eccRpt & kRptFailed, kRptFailed);
  EXPECT_EQ(r.ecc, -2);
  const Outcome erased = read(31, 2, 2, b().alloc(2 * kMain, 32), 0, 2);
  EXPECT_EQ(erased.eccCsl, -2);
  EXPECT_EQ(erased.ecc, 0) << "two erased pages";
}

// ---------------------------------------------------------------- status

TEST_F(FlashPath, StatusWords) {
  const uint32_t main = b().putBytes(randomBytes(kMain, 9), 32);
  // Good program and erase: ready, not protected, no failure.
  EXPECT_EQ(program(40, 0, 1, main, 0, 2).status, 0x000000E0u);
  EXPECT_EQ(erase(40), 0x000000E0u);
  EXPECT_EQ(cells(40, 0), std::vector<uint8_t>(kPageBytes, 0xff));

  // Failed program and erase: the controller's failed flag (negative word) and the chip's FAIL bit.
  chip().failProgram(41, 3);
  const Outcome failed = program(41, 3, 1, main, 0, 2);
  EXPECT_EQ(failed.status, 0x800000E1u);
  EXPECT_LT(static_cast<int32_t>(failed.status), 0);
  EXPECT_EQ(failed.fioDma, 0) << "the data went out; the chip refused it";
  chip().failErase(42);
  EXPECT_EQ(erase(42), 0x800000E1u);

  // Write protection: nothing done, the not-protected bit 7 clear.
  nand_->setWriteProtect(true);
  const Outcome wp = program(43, 0, 1, main, 0, 2);
  EXPECT_EQ(wp.status, 0x80000060u);
  EXPECT_EQ(cells(43, 0), std::vector<uint8_t>(kPageBytes, 0xff));
  EXPECT_EQ(erase(43), 0x80000060u);
}

TEST_F(FlashPath, DmaErrorsDecodeAsFailures) {
  const uint32_t main = b().alloc(kMain, 32);
  // An injected bus error: flash I/O read error, flash DMA bus error.
  fio_->injectDmaError(50, 0, board::FlashIo::DmaDirection::kRead);
  const Outcome bus = read(50, 0, 1, main, 0, 2);
  EXPECT_EQ(bus.fioDma, -1);
  EXPECT_EQ(bus.fdma, -1);
  // A page beyond the device: address error on both sides.
  const Outcome addr = read(4096, 0, 1, main, 0, 2);
  EXPECT_NE(fio_->lastTransfer().error, "");
  EXPECT_EQ(addr.fioDma, -2);
  EXPECT_EQ(addr.fdma, -1);
}

// ---------------------------------------------------------------- set-up, reset and ID

TEST_F(FirmwareTest, DeviceSetUpAtTheProgrammedCoreClock) {
  Fw fw(b());
  // The clocks as main sets them: the core PLL then runs at 432 MHz.
  call("SivoRTSL_PllInit", {24000000, 0});
  call("SivoRTSL_PllSetCoreClk", {216000000});
  ASSERT_EQ(b().read32(b().sym("SivoClkDomainCtrl") + kCorePllOut), kCorePll216);
  call("SivoRTSL_I2sEnableFdma");
  EXPECT_EQ(call("SivoRTSL_NandSetDevInfo", {fw.dev, fw.devInfo}), 0u);
  EXPECT_EQ(call("SivoRTSL_NandInit", {fw.host, fw.dev}), 0u);

  EXPECT_EQ(b().read32(fw.dev + kDevCtrl), 0x03E00360u);
  const uint16_t geometry[kLogicFields] = {0xFFFC, 1, 1, 2048, 64, 2112, 512,
                                           64, 4, 256, 2048, 4096, 2, 2};
  for (int f = 0; f < kLogicFields; ++f) EXPECT_EQ(fw.logic(LogicField(f)), geometry[f]) << "field " << f;
  const uint32_t words[kTimingWords] = {0x03030503, 0x020D0202, 0x03031605, 0x03031610, 0x06030D00, 0x00161503};
  for (uint32_t i = 0; i < kTimingWords; ++i) {
    EXPECT_EQ(reg(b(), kNandTiming0 + 4 * i), words[i]) << "Timing" << i;
    EXPECT_EQ(b().read32(fw.dev + kDevTiming + 4 * i), words[i]) << "Tim" << i;
  }
  EXPECT_EQ(reg(b(), kFioDsmCtrl), 0x80000094u);
  EXPECT_EQ(reg(b(), kFdmaDsmCtrl), 0x80000094u);
  EXPECT_EQ(reg(b(), kFioCtrl) & 0x7cu, 0x54u) << "6-bit BCH on";
}

TEST_F(FlashPath, ResetAndBothReadIdForms) {
  chip().clearLog();
  call("SivoRTSL_NandReset");
  call("SivoRTSL_NandWaitInt");
  call("SivoRTSL_FioWaitCmdInt");
  ASSERT_EQ(chip().log().size(), 1u);
  EXPECT_EQ(chip().log()[0].op, board::NandOp::Reset);

  const Fw f = fw();
  const auto readId = [&](uint32_t dev) {
    b().write32(dev + kDevId, 0);
    call("SivoRTSL_NandReadIDCmd", {dev});
    call("SivoRTSL_NandWaitInt");
    call("SivoRTSL_FioWaitCmdInt");
    call("SivoRTSL_NandReadIDResult", {dev});
    return b().read32(dev + kDevId);
  };
  // A device object without a record (as before set-up) uses the four-byte form.
  const uint32_t bare = b().alloc(kDevBytes, 8);
  b().writeBytes(bare, std::vector<uint8_t>(kDevBytes, 0).data(), kDevBytes);
  EXPECT_EQ(readId(bare), 0x01DC9095u);
  EXPECT_EQ(reg(b(), kNandCtrl) & (1u << 23), 1u << 23) << "ReadIDFour set";
  EXPECT_EQ(reg(b(), kNandId5), 0u) << "no fifth byte collected";

  // The set-up record asks for five ID cycles: the fifth byte lands in ID5.
  EXPECT_EQ(readId(f.dev), 0x01DC9095u);
  EXPECT_EQ(reg(b(), kNandId5), 0x54u);
}

// ---------------------------------------------------------------- fatal parameter errors

struct FatalCase {
  const char* name;
  bool setUp;                      // device set up before the call
  const char* fn;
  std::vector<uint32_t> (*args)(const Fw&);
  std::vector<Write> (*expected)();  // register writes before the loop
};
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

std::vector<Write> none() { return {}; }
// BCH on and the control word of a read: written before the DMA set-up sees both lengths 0.
std::vector<Write> bchAndReadCtrl() {
  return {{kFioDsmCtrl, 0x80000094}, {kFioCtrl, 0x54}, {kFdmaDsmCtrl, 0x80000094},
          {kNandInt, 0}, {kNandCtrl, 0x07E00360}};
}
std::vector<Write> bchOffAndProgramCtrl() {
  return {{kFioCtrl, 0x10}, {kNandInt, 0}, {kNandCtrl, 0x07E00560}};
}

std::vector<uint8_t> recordWith(const Fw& fw, uint32_t offset, uint16_t value, unsigned bytes) {
  std::vector<uint8_t> r = fw.linkedRecord();
  std::memcpy(&r[offset], &value, bytes);
  return r;
}

const FatalCase kFatalCases[] = {
    {"ReadBothLengthsZero", true, "SivoRTSL_NandRead",
     [](const Fw& f) { return std::vector<uint32_t>{f.host, 0, 0, 0, 0, 0, 0, 2}; }, bchAndReadCtrl},
    {"ProgramBothLengthsZeroRaw", true, "SivoRTSL_NandProgram",
     [](const Fw& f) { return std::vector<uint32_t>{f.host, 0, 0, 0, 0, 0, 0, 0}; },
     bchOffAndProgramCtrl},
    {"ReadAreaFive", true, "SivoRTSL_NandRead",
     [](const Fw& f) { return std::vector<uint32_t>{f.host, 0, 0, f.fioBuf, 0, 2048, 0, 5}; }, none},
    {"ProgramAreaAboveFour", true, "SivoRTSL_NandProgram",
     [](const Fw& f) { return std::vector<uint32_t>{f.host, 0, 0, f.fioBuf, 0, 2048, 0, 0xffffffff}; },
     none},
    {"ReadNullHost", true, "SivoRTSL_NandRead",
     [](const Fw& f) { return std::vector<uint32_t>{0, 0, 0, f.fioBuf, 0, 2048, 0, 2}; }, none},
    {"ProgramNullHost", true, "SivoRTSL_NandProgram",
     [](const Fw& f) { return std::vector<uint32_t>{0, 0, 0, f.fioBuf, 0, 2048, 0, 2}; }, none},
    {"EraseNullDevice", true, "SivoRTSL_NandErase",
     [](const Fw&) { return std::vector<uint32_t>{0, 0, 0}; }, none},
    // A spare-only program whose derived main part would overrun its scratch area.
    {"DerivedMainBeyondScratch", true, "SivoRTSL_NandProgram",
     [](const Fw& f) { return std::vector<uint32_t>{f.host, 0, 0, 0, f.fioBuf + kFioBufSpare, 0, 65 * 64, 1}; },
     bchOffAndProgramCtrl},
    {"PageSize4096", false, "SivoRTSL_NandSetDevInfo",
     [](const Fw& f) {
       return std::vector<uint32_t>{f.dev, f.b.putBytes(recordWith(f, kInfoPageSize, 4096 + 64, 2))};
     },
     none},
    {"EccBits8Without128ByteSpare", false, "SivoRTSL_NandSetDevInfo",
     [](const Fw& f) { return std::vector<uint32_t>{f.dev, f.b.putBytes(recordWith(f, kInfoEccBits, 8, 1))}; },
     none},
    {"NullRecord", false, "SivoRTSL_NandSetDevInfo",
     [](const Fw& f) { return std::vector<uint32_t>{f.dev, 0}; }, none},
    {"ConfigOfAbsentDevice", false, "SivoRTSL_NandDBDevConfig",
     [](const Fw& f) { return std::vector<uint32_t>{f.dev, f.devInfo}; }, none},
};

class Fatal : public FirmwareTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(Fatal, EndsInTheEndlessLoop) {
  const FatalCase& c = GetParam();
  Fw fw(b());
  call("SivoRTSL_I2sEnableFdma");
  if (c.setUp) setUpLinkedDevice(b());
  const std::vector<uint32_t> args = c.args(fw);
  const std::vector<uint8_t> devBefore = b().bytes(fw.dev, kDevBytes);
  b().clearMmioLog();
  b().setMmioLogging(true);
  const Board::Call run = b().call(c.fn, args, 2'000'000);
  ASSERT_EQ(run.run.stop, board::StopKind::kBudget) << run.run.describe();
  EXPECT_EQ(b().read32(run.run.pc), kBranchToSelf) << "pc 0x" << std::hex << run.run.pc << " in "
                                                   << run.run.where;
  EXPECT_EQ(writes(b()), c.expected());
  if (!c.setUp) {
    EXPECT_EQ(b().bytes(fw.dev, kDevBytes), devBefore) << "the device object is not touched";
  }
}
INSTANTIATE_TEST_SUITE_P(Flash, Fatal, ::testing::ValuesIn(kFatalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the image

// main's flash step comes after the clocks and pins and before the console,
// in the order I2S, reset pulse, random-mode exit.
class FlashImage : public fwtest::ImageTest {};

TEST_F(FlashImage, MainRunsTheFlashStepInOrder) {
  b().setMmioLogging(true);
  const board::RunResult run = b().runImage();
  ASSERT_TRUE(run.finished()) << run.describe();

  const auto& log = b().mmioLog();
  const auto firstWrite = [&](auto pred) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].write && pred(log[i].addr)) return i;
    return log.size();
  };
  const size_t console = firstWrite([](uint32_t a) { return a >= kUart && a < kUart + 0x1000; });
  const size_t i2s = firstWrite([](uint32_t a) { return a == kI2sMode; });
  const size_t reset = firstWrite([](uint32_t a) { return a == kSoftReset1; });
  const size_t random = firstWrite([](uint32_t a) { return a == kFioCtrl; });
  ASSERT_LT(console, log.size());
  EXPECT_LT(i2s, reset);
  EXPECT_LT(reset, random);
  EXPECT_LT(random, console);
  EXPECT_EQ(writesTo(b(), kI2sMode), (std::vector<uint32_t>{0x8, 0x0}));
  EXPECT_EQ(writesTo(b(), kSoftReset1), (std::vector<uint32_t>{0xB, 0x0}));
  // The clocks are set before the flash step: no PLL register of the clock
  // block (anything but the soft-reset and UART divider words) changes between
  // the flash step and the console; the pin groups are set up before it too.
  const auto clock = [](uint32_t a) {
    return a >= kRct && a < kRct + ClockResetBlock::kSize && a != kSoftReset1 && a != kRct + kRctUartDivider;
  };
  for (size_t i = i2s; i < console; ++i)
    EXPECT_FALSE(log[i].write && clock(log[i].addr)) << "clock write to 0x" << std::hex << log[i].addr;
  EXPECT_LT(firstWrite(clock), i2s);
  const size_t pins = firstWrite([](uint32_t a) { return a >= kIomux && a < kIomux + 0x1000; });
  if (pins < log.size()) {
    EXPECT_LT(pins, i2s) << "pin-group set-up first";
  }
}

TEST_F(FlashImage, BoardsimRunsToTheJumpToZero) {
  const fwtest::Exec e = fwtest::runBoardsim(std::string(FWPROG_BIN) + " 2>&1");
  EXPECT_EQ(e.status, 0) << e.out;
  EXPECT_NE(e.out.find("\r\n\t- Re-enter USB Download Mode to Verify (addr 0x0) -\r\n"), std::string::npos);
}

}  // namespace
