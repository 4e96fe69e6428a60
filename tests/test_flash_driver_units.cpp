// The flash controller driver against plain register files: decodes of
// latched words, the bounce-buffer copies, device set-up words and geometry,
// descriptor contents and the register writes of each operation. Every case
// runs the real image in the emulator; only the flash blocks are stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "test_flash_driver.h"

namespace {

using board::Board;
using fwtest::FirmwareTest;
using namespace flashtest;

// A board whose flash blocks read back what was written.
class StandIn : public FirmwareTest {
 protected:
  // The base fixture is set up first, because installStandIns works on the board that b() returns.
  void SetUp() override {
    FirmwareTest::SetUp();
    installStandIns(b());
  }
  uint32_t r(uint32_t addr) { return reg(b(), addr); }
  void set(uint32_t addr, uint32_t v) { setReg(b(), addr, v); }
  // Calls with the MMIO log on, from an empty log.
  uint32_t logged(const std::string& fn, const std::vector<uint32_t>& args = {}) {
    // Clearing first and switching logging off afterwards leaves exactly this call's accesses in
    // the log. The log stays readable until the next logged(), and later plain call() runs add
    // nothing to it.
    b().clearMmioLog();
    b().setMmioLogging(true);
    const uint32_t r0 = call(fn, args);
    b().setMmioLogging(false);
    return r0;
  }
};

// ---------------------------------------------------------------- decodes

struct DecodeCase {
  // Also becomes part of the test's name, so it has to be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  const char* fn;        // decode under test
  uint32_t word;         // FIO word, or the FDMA main status
  uint32_t spareStatus;  // FDMA spare status
  // Signed, since the decodes report failure as negative codes. The 32-bit return value is cast to
  // int before the comparison, so 0xfffffffe reads as -2.
  int expected;
  const char* why;
};
// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of a raw byte dump of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Bit 22 is 0x00400000. The latch test further down uses the same layout: 0x08400800 is bit 27,
// this done bit and a count of 2048.
constexpr uint32_t kFdmaDone = 1u << 22;

class Decode : public StandIn, public ::testing::WithParamInterface<DecodeCase> {};

// The decodes take their input from three places: a pointer argument for the register layer, the
// transfer record for the run-time flash I/O decode, and the channel block for the flash DMA. The
// branch is picked by function name, and any name not listed lands in the flash DMA branch, so a
// table row for a new decode needs its own branch here.
TEST_P(Decode, LatchedWord) {
  const DecodeCase& c = GetParam();
  Fw fw(b());
  const std::string fn = c.fn;
  uint32_t result;
  if (fn == "SivoCSL_FioParseEccRpt" || fn == "SivoCSL_FioDmaParseStatus") {
    // The register-layer decodes take the address of the word, not its value, so the word has to
    // live in the emulated memory.
    const uint32_t word = b().alloc(4, 4);
    b().write32(word, c.word);
    result = call(fn, {word});
    EXPECT_EQ(b().read32(word), c.word) << "the decode only reads";
  } else if (fn == "SivoRTSL_FioDmaParseStatus") {
    b().write32(fw.tx + kTxFioDmaStatus, c.word);
    result = call(fn);
    EXPECT_EQ(call(fn), result) << "repeatable until the next latch";
  } else {
    // Both channel words are written for each case, because one call judges main and spare
    // together and an error in either fails it.
    const uint32_t chan = b().sym("SivoRTSL_DmaCtrl");
    b().write32(chan + kDmaChanStatus, c.word);
    b().write32(chan + kDmaChanSpareStatus, c.spareStatus);
    result = call(fn);
    EXPECT_EQ(call(fn), result) << "repeatable until the next latch";
  }
  EXPECT_EQ(static_cast<int>(result), c.expected) << c.why;
}

// In the flash I/O rows bit 24 is done, bit 25 the address error and bit 26 the read error:
// 0x05000000 is done plus read error, and 0x01000840 is done with 0x840 = 2112 bytes, a 2048-byte
// page and its 64 spare bytes. In the flash DMA rows bits 23 to 26 and 29 to 31 are errors, while
// bits 22, 27 and 28 are not.
const DecodeCase kDecodeCases[] = {
    // ECC report, register layer.
    {"EccClean", "SivoCSL_FioParseEccRpt", 0x00000000, 0, 0, "no report bit"},
    {"EccBlockFieldOnly", "SivoCSL_FioParseEccRpt", 0x00007fff, 0, 0,
     "the sector index alone says nothing about the data"},
    {"EccCorrected", "SivoCSL_FioParseEccRpt", 0x80000000, 0, -1, "corrected"},
    {"EccFailed", "SivoCSL_FioParseEccRpt", 0x40000000, 0, -2, "uncorrectable"},
    {"EccFailedAndCorrected", "SivoCSL_FioParseEccRpt", 0xc0000000, 0, -2,
     "uncorrectable outranks corrected"},
    // Flash I/O DMA status: the error bits decide; the done bit is not judged.
    {"FioDone", "SivoCSL_FioDmaParseStatus", 0x01000840, 0, 0, "done with its byte count"},
    {"FioReadError", "SivoCSL_FioDmaParseStatus", 0x05000000, 0, -1, "read error"},
    {"FioAddrError", "SivoCSL_FioDmaParseStatus", 0x03000000, 0, -2, "address error"},
    {"FioBothErrors", "SivoCSL_FioDmaParseStatus", 0x07000000, 0, -1,
     "a read error outranks an address error"},
    {"FioAddrErrorWithoutDone", "SivoCSL_FioDmaParseStatus", 0x02000000, 0, -2,
     "an error bit fails the transfer with or without the done bit"},
    {"FioNotDone", "SivoCSL_FioDmaParseStatus", 0x00000840, 0, 0,
     "no error bit: a controller that does not post done is no DMA error"},
    {"FioNothingLatched", "SivoCSL_FioDmaParseStatus", 0x00000000, 0, 0,
     "a word without error bits decodes as success"},
    {"FioRunTimeDone", "SivoRTSL_FioDmaParseStatus", 0x01000840, 0, 0,
     "the run-time decode reads the latched word"},
    {"FioRunTimeAddrError", "SivoRTSL_FioDmaParseStatus", 0x03000000, 0, -2,
     "the run-time decode keeps the register layer's codes"},
    {"FioRunTimeReadErrorWithoutDone", "SivoRTSL_FioDmaParseStatus", 0x04000000, 0, -1,
     "a read error fails the transfer with or without the done bit"},
    {"FioRunTimeNotDone", "SivoRTSL_FioDmaParseStatus", 0x00000000, 0, 0,
     "no error bit, no failure"},
    // Flash DMA: any error bit of either channel fails; done bits are not judged.
    {"FdmaBothDone", "SivoRTSL_FDmaParseStatus", kFdmaDone | 2048, kFdmaDone | 64, 0,
     "both channels done with their counts"},
    {"FdmaDescDoneBitsAreNoErrors", "SivoRTSL_FDmaParseStatus", kFdmaDone | (3u << 27),
     kFdmaDone | (3u << 27), 0, "descriptor done and chain done are no errors"},
    {"FdmaMainNothingSpareBusError", "SivoRTSL_FDmaParseStatus", 0, 1u << 25, -1,
     "a bus error of the spare channel alone"},
    {"FdmaMainAddrError", "SivoRTSL_FDmaParseStatus", kFdmaDone | (1u << 23), kFdmaDone, -1,
     "address error"},
    {"FdmaMainBusReadWriteError", "SivoRTSL_FDmaParseStatus", kFdmaDone | (1u << 24), kFdmaDone, -1,
     "bus read/write error"},
    {"FdmaMainMemError", "SivoRTSL_FDmaParseStatus", kFdmaDone | (1u << 26), kFdmaDone, -1,
     "memory error"},
    {"FdmaMainDescAddrError", "SivoRTSL_FDmaParseStatus", kFdmaDone | (1u << 29), kFdmaDone, -1,
     "descriptor address error"},
    {"FdmaSpareDescDmaError", "SivoRTSL_FDmaParseStatus", kFdmaDone, kFdmaDone | (1u << 30), -1,
     "descriptor DMA error"},
    {"FdmaSpareDescMemError", "SivoRTSL_FDmaParseStatus", kFdmaDone, kFdmaDone | (1u << 31), -1,
     "descriptor memory error"},
    {"FdmaMainNotDone", "SivoRTSL_FDmaParseStatus", 2048, kFdmaDone | 64, 0,
     "no error bit: the main channel's done bit is not judged"},
    {"FdmaSpareNotDone", "SivoRTSL_FDmaParseStatus", kFdmaDone | 2048, 64, 0,
     "the spare descriptor asks for no done interrupt; an engine that posts none is no error"},
    {"FdmaNothingLatched", "SivoRTSL_FDmaParseStatus", 0, 0, 0, "no error bit in either word"},
    {"FdmaSpareErrorWithoutDone", "SivoRTSL_FDmaParseStatus", kFdmaDone | 2048, 1u << 26, -1,
     "an error bit fails the transfer with or without the done bit"},
};
// The last argument names each instance after its table row, so one row can be run with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Flash, Decode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The run-time ECC decode with its erased-page rule: an uncorrectable report
// is forgiven only when every sector of the transfer looks erased.
struct EccCase {
  const char* name;
  // Stored as the latched ECC word in the transfer record, which is where the run-time decode
  // looks for it.
  uint32_t report;
  uint32_t pages;
  std::vector<uint8_t> byte6;  // byte 6 of each 16-byte spare slot
  // Passes address 0 as the spare buffer instead of a filled one.
  bool nullSpare;
  int expected;
};
void PrintTo(const EccCase& c, std::ostream* os) { *os << c.name; }

class EccDecode : public StandIn, public ::testing::WithParamInterface<EccCase> {};

// With four sectors a page the decode has pages * 4 slots to look at, so byte6 holds that many
// entries: two pages need eight. The call is made twice to show that the decode neither clears the
// latched report nor changes the spare bytes in a way that alters the answer.
TEST_P(EccDecode, ErasedPageRule) {
  const EccCase& c = GetParam();
  Fw fw(b());
  // Must come before the decode, which is given the device and depends on its sector count to know
  // how many slots belong to a page.
  setUpLinkedDevice(b());  // SectorsPerPage 4
  b().write32(fw.tx + kTxEccRpt, c.report);
  // The other 15 bytes of each slot hold 0x5a, so a decode that looked at any byte but number 6
  // would never see 0xff. The minimum of one slot keeps the buffer from being empty when byte6 is;
  // the sixteenth slot's byte is at 16 * 15 + 6 = 246.
  std::vector<uint8_t> spare(16 * std::max<size_t>(c.byte6.size(), 1), 0x5a);
  for (size_t i = 0; i < c.byte6.size(); ++i) spare[16 * i + 6] = c.byte6[i];
  const uint32_t buf = c.nullSpare ? 0 : b().putBytes(spare);
  const int result = static_cast<int>(call("SivoRTSL_FioParseEccRpt", {fw.dev, buf, c.pages}));
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(static_cast<int>(call("SivoRTSL_FioParseEccRpt", {fw.dev, buf, c.pages})), result)
      << "repeatable";
}

// Bits 30 and 31 of the report, the same two bits the register-layer rows above use.
constexpr uint32_t kFailed = 0x40000000, kCorrected = 0x80000000;
// A corrected report gives 0 here, where the register-layer decode gives -1: the run-time layer
// counts corrected data as good. With zero pages there is no slot that could speak against an
// erased page, so even an uncorrectable report gives 0. Without a spare buffer nothing can prove
// the page erased, and the failure stands.
const EccCase kEccCases[] = {
    {"Clean", 0, 1, {0, 0, 0, 0}, false, 0},
    {"CorrectedIsGood", kCorrected | 3, 1, {0, 0, 0, 0}, false, 0},
    {"CleanNeverReadsSpare", 0, 1, {}, true, 0},
    {"UncorrectableData", kFailed, 1, {0x00, 0x00, 0x00, 0x00}, false, -2},
    {"ErasedPage", kFailed, 1, {0xff, 0xff, 0xff, 0xff}, false, 0},
    // One erased-looking slot says nothing about the other sectors.
    {"OneSlotLooksErased", kFailed, 1, {0x00, 0x00, 0xff, 0x00}, false, -2},
    {"FirstParityByteHappensToBeFF", kFailed, 1, {0xff, 0x12, 0x34, 0x56}, false, -2},
    {"ErasedPageThenDataPage", kFailed, 2, {0xff, 0xff, 0xff, 0xff, 0x00, 0x11, 0x22, 0x33},
     false, -2},
    {"TwoErasedPages", kFailed, 2, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, false, 0},
    {"LastSlotOfFourPagesNotErased", kFailed, 4,
     {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00},
     false, -2},
    {"NoPages", kFailed, 0, {}, false, 0},
    {"UncorrectableWithoutSpareBuffer", kFailed, 1, {}, true, -2},
};
INSTANTIATE_TEST_SUITE_P(Flash, EccDecode, ::testing::ValuesIn(kEccCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- latches

TEST_F(StandIn, LatchesCopyThenClearTheirRegister) {
  // The register is cleared after the copy so that a later wait cannot pick up an old status. The
  // decodes tested above therefore work on the copy in memory, not on the register.
  Fw fw(b());
  set(kFioEccRpt, 0xc0000123);
  set(kFioDmaStatus, 0x01000840);
  // Each wait is logged on its own, so the expected list holds just the one clearing write of that
  // wait.
  logged("SivoRTSL_FioWaitCmdInt");
  EXPECT_EQ(fw.txWord(kTxEccRpt), 0xc0000123u);
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioEccRpt, 0}}));
  logged("SivoRTSL_FioWaitDmaInt");
  EXPECT_EQ(fw.txWord(kTxFioDmaStatus), 0x01000840u);
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaStatus, 0}}));

  // Bit 0 of the interrupt status has to be set below, or the flash DMA wait would spin; the next
  // test shows that.
  const uint32_t chan = b().sym("SivoRTSL_DmaCtrl");
  set(kFdmaIrqStatus, 1);
  set(kFdmaMainStatus, 0x08400800);
  set(kFdmaSpareStatus, 0x08400040);
  logged("SivoRTSL_FDmaWaitInt");
  EXPECT_EQ(b().read32(chan + kDmaChanStatus), 0x08400800u);
  EXPECT_EQ(b().read32(chan + kDmaChanSpareStatus), 0x08400040u);
  // Both status registers are cleared, main before spare. The interrupt status itself gets no
  // write.
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFdmaMainStatus, 0}, {kFdmaSpareStatus, 0}}));
}

// 0xfe sets bits 1 to 7 and leaves bit 0, channel zero, clear. The call is not expected to return,
// so it runs under a budget, and the stop reason together with the function name shows that it was
// still polling inside the wait itself.
TEST_F(StandIn, FlashDmaWaitPollsUntilChannelZeroIsDone) {
  set(kFdmaIrqStatus, 0xfe);  // other channels only
  const Board::Call c = b().call("SivoRTSL_FDmaWaitInt", {}, 100000);
  EXPECT_EQ(c.run.stop, board::StopKind::kBudget) << c.run.describe();
  EXPECT_EQ(c.run.where, "SivoRTSL_FDmaWaitInt");
}

// ---------------------------------------------------------------- start-up steps

TEST_F(StandIn, I2sStepClearsBurstThenBootSelect) {
  set(kI2sMode, 0xF);
  // From 0xF, clearing bit 1 gives 0xD and clearing bit 3 then gives 0x5. The test demands two
  // separate writes, so folding them into one would fail it.
  logged("SivoRTSL_I2sEnableFdma");
  EXPECT_EQ(writesTo(b(), kI2sMode), (std::vector<uint32_t>{0xD, 0x5}));
}

// 0x56 without bit 1 (0x2) is 0x54. The other set bits have to survive the write.
TEST_F(StandIn, RandomModeExitClearsBitOne) {
  set(kFioCtrl, 0x56);
  logged("SivoRTSL_FioExitRandomMode");
  EXPECT_EQ(writesTo(b(), kFioCtrl), (std::vector<uint32_t>{0x54}));
}

// A delay loop leaves no trace in the register log, so its length is measured by counting executed
// instructions. Each counter test costs at least one instruction, which makes 2 * 131072 = 262144
// a lower bound rather than an exact figure.
TEST_F(StandIn, ResetPulseHoldsThenReleasesTheFlashBlocks) {
  uint64_t instructions = 0;
  uc_hook hook;
  // A begin address above the end address, here 1 and 0, makes Unicorn call the hook for every
  // instruction. The unary plus turns the captureless lambda into a plain function pointer, which
  // the cast to void* needs.
  ASSERT_EQ(uc_hook_add(b().uc(), &hook, UC_HOOK_CODE,
                        reinterpret_cast<void*>(+[](uc_engine*, uint64_t, uint32_t, void* n) {
                          ++*static_cast<uint64_t*>(n);
                        }),
                        &instructions, 1, 0),
            UC_ERR_OK);
  logged("SivoRTSL_FioResetAll");
  // The hook holds a pointer to the local counter, so it has to go before the test returns.
  uc_hook_del(b().uc(), hook);
  // One write sets bits 0, 1 and 3 together and one write of zero releases them together.
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kSoftReset1, 0xB}, {kSoftReset1, 0}}));
  // Two settling delays of 131,072 counter tests each.
  EXPECT_GT(instructions, 2u * 131072u);
}

// ---------------------------------------------------------------- copies

enum class Routine { k32to32, k16to32, k8to32, k32to16, k32to8, kMemcpy, kNone };
// The names are the image's symbols. CopyProbe looks up entry points with them and BlockRoutine
// calls through them, so they must match the image exactly.
const char* routineName(Routine r) {
  switch (r) {
    case Routine::k32to32: return "SivoMemcpy_32to32";
    case Routine::k16to32: return "SivoMemcpy_16to32";
    case Routine::k8to32: return "SivoMemcpy_8to32";
    case Routine::k32to16: return "SivoMemcpy_32to16";
    case Routine::k32to8: return "SivoMemcpy_32to8";
    case Routine::kMemcpy: return "memcpy";
    default: return "none";
  }
}

// One call of a bounce-buffer copy, with the block routine it should pick and the access width
// that routine should use.
struct CopyCase {
  bool toAlign;      // SivoRTSL_FioMemcpyToAlign, else FromAlign
  uint32_t offset;   // caller's address modulo 8
  uint32_t len;
  // The first routine entered; anything entered after it is not judged.
  Routine routine;
  unsigned width;    // access width on the caller's side (0: not checked)
};
// Direction, offset and length make up the test name, for example ToAlignAt4Len2048. Two cases
// that agree in all three would clash even if their routine or width differed.
std::string copyName(const CopyCase& c) {
  return std::string(c.toAlign ? "ToAlign" : "FromAlign") + "At" + std::to_string(c.offset) + "Len" +
         std::to_string(c.len);
}
void PrintTo(const CopyCase& c, std::ostream* os) { *os << copyName(c); }

// Records the block routine entered (with its first two arguments) and every
// access inside two address ranges.
class CopyProbe {
 public:
  // Clearing bit 0 of a symbol address matters for Thumb functions: their symbols carry a 1 there,
  // while the code hook reports the plain, even instruction address. Without the mask such an
  // entry would never match.
  CopyProbe(Board& b, uint32_t caller, uint32_t alignedBuf, uint32_t len) : b_(b) {
    for (Routine r : {Routine::k32to32, Routine::k16to32, Routine::k8to32, Routine::k32to16,
                      Routine::k32to8, Routine::kMemcpy})
      entries_[b.sym(routineName(r)) & ~1u] = r;
    hookCode_ = add(UC_HOOK_CODE, reinterpret_cast<void*>(&CopyProbe::onCode), 1, 0);
    // Half-open ranges: the first byte after a buffer is already outside.
    ranges_[0] = {caller, caller + len};
    ranges_[1] = {alignedBuf, alignedBuf + len};
    // One memory hook spans everything from the lower buffer's start to the higher one's end,
    // including whatever lies between them. onMem therefore sorts each access into its range
    // itself.
    hookMem_ = add(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&CopyProbe::onMem),
                   std::min(caller, alignedBuf), std::max(caller, alignedBuf) + len);
  }
  // Both hooks carry a pointer to this object, so they must be removed before it goes away.
  ~CopyProbe() {
    uc_hook_del(b_.uc(), hookCode_);
    uc_hook_del(b_.uc(), hookMem_);
  }

  // In order of entry, each with R0 and R1 as they stood on the routine's first instruction.
  std::vector<std::pair<Routine, std::pair<uint32_t, uint32_t>>> entered;
  std::map<unsigned, unsigned> callerWidths, alignedWidths;  // width -> count
  // Counts each unaligned access the hook sees, also one between the two buffers.
  unsigned misaligned = 0;

 private:
  uc_hook add(int type, void* cb, uint64_t begin, uint64_t end) {
    uc_hook h;
    EXPECT_EQ(uc_hook_add(b_.uc(), &h, type, cb, this, begin, end), UC_ERR_OK);
    return h;
  }
  // Static, because Unicorn takes a plain function pointer; the probe comes back through the
  // user-data argument. On the first instruction of a function R0 and R1 still hold its first two
  // arguments under the ARM calling convention, so they are read right here.
  static void onCode(uc_engine*, uint64_t addr, uint32_t, void* self) {
    auto* p = static_cast<CopyProbe*>(self);
    auto it = p->entries_.find(static_cast<uint32_t>(addr));
    if (it != p->entries_.end())
      p->entered.push_back({it->second, {p->b_.reg(UC_ARM_REG_R0), p->b_.reg(UC_ARM_REG_R1)}});
  }
  static void onMem(uc_engine*, uc_mem_type, uint64_t addr, int size, int64_t, void* self) {
    auto* p = static_cast<CopyProbe*>(self);
    const uint32_t a = static_cast<uint32_t>(addr);
    // An access is aligned when its address is a multiple of its own size: a halfword at ...2 is
    // fine, a word there is not.
    if (a % size) ++p->misaligned;
    if (a >= p->ranges_[0].first && a < p->ranges_[0].second) ++p->callerWidths[size];
    if (a >= p->ranges_[1].first && a < p->ranges_[1].second) ++p->alignedWidths[size];
  }

  Board& b_;
  std::map<uint32_t, Routine> entries_;
  std::pair<uint32_t, uint32_t> ranges_[2];
  uc_hook hookCode_, hookMem_;
};

class Copy : public FirmwareTest, public ::testing::WithParamInterface<CopyCase> {};

// Checks one copy in two ways: the probe shows which routine ran and how it touched memory, and
// the byte comparison shows that the data arrived and that 64 bytes on either side of the
// destination stayed untouched.
TEST_P(Copy, DispatchWidthsAndBytes) {
  const CopyCase& c = GetParam();
  Fw fw(b());
  constexpr uint32_t kGuard = 64;
  // The extra 8 bytes make room for an offset of up to 7 without eating into the upper guard.
  const uint32_t area = b().alloc(c.len + 2 * kGuard + 8, 32);
  // The area is 32-byte aligned and the guard is 64 bytes, so this address modulo 8 is exactly the
  // case's offset.
  const uint32_t caller = area + kGuard + c.offset;
  // Copies in go to the start of the bounce buffer and copies out come from its spare part.
  const uint32_t aligned = fw.fioBuf + (c.toAlign ? 0 : kFioBufSpare);

  // The seed depends on offset and length, so each case gets its own bytes and gets the same ones
  // on every run.
  const std::vector<uint8_t> data = fwtest::randomBytes(c.len, c.offset * 7919 + c.len);
  const std::vector<uint8_t> fill(c.len + 2 * kGuard + 8, 0xcc);
  const uint32_t src = c.toAlign ? caller : aligned, dst = c.toAlign ? aligned : caller;
  // Start of the guard below the destination. For a copy into the bounce buffer that is the 64
  // bytes just in front of it.
  const uint32_t dstBase = c.toAlign ? aligned - kGuard : area;
  b().writeBytes(dstBase, fill.data(), fill.size());
  b().writeBytes(src, data.data(), data.size());

  const char* fn = c.toAlign ? "SivoRTSL_FioMemcpyToAlign" : "SivoRTSL_FioMemcpyFromAlign";
  {
    // The probe lives only around the call; its hooks are gone before the bytes are compared.
    CopyProbe probe(b(), caller, aligned, c.len);
    call(fn, {dst, src, c.len});

    ASSERT_FALSE(probe.entered.empty());
    EXPECT_EQ(probe.entered.front().first, c.routine) << routineName(probe.entered.front().first);
    if (c.routine == Routine::k32to32) {
      // Both sides word aligned: destination first.
      EXPECT_EQ(probe.entered.front().second, std::make_pair(dst, src));
    } else if (c.routine != Routine::kMemcpy) {
      // The aligned side comes first, whichever way the bytes go.
      EXPECT_EQ(probe.entered.front().second, std::make_pair(aligned, caller));
    }
    // Exact maps, so a single access of another width fails. For 2048 bytes at an odd address the
    // caller's side must show 2048 byte accesses and the aligned side 2048 / 4 = 512 word
    // accesses.
    if (c.width) {
      EXPECT_EQ(probe.callerWidths, (std::map<unsigned, unsigned>{{c.width, c.len / c.width}}));
      EXPECT_EQ(probe.alignedWidths, (std::map<unsigned, unsigned>{{4u, c.len / 4}}));
      EXPECT_EQ(probe.misaligned, 0u);
    }
  }
  EXPECT_EQ(b().bytes(dst, c.len), data);
  EXPECT_EQ(b().bytes(dst - kGuard, kGuard), std::vector<uint8_t>(kGuard, 0xcc)) << "below";
  EXPECT_EQ(b().bytes(dst + c.len, kGuard), std::vector<uint8_t>(kGuard, 0xcc)) << "above";
}

// Two sweeps over all eight offsets, a main page inwards and a page's spare bytes outwards, plus
// three single cases. Only offset 4 is expected to take the word routine; offsets 2 and 6 take the
// halfword one, and 0 goes with the odd offsets to the byte routine.
std::vector<CopyCase> copyCases() {
  std::vector<CopyCase> cases;
  for (uint32_t off = 0; off < 8; ++off) {
    const bool word = off == 4, half = (off & 3) == 2;
    cases.push_back({true, off, 2048, word ? Routine::k32to32 : half ? Routine::k16to32 : Routine::k8to32,
                     word ? 4u : half ? 2u : 1u});
    cases.push_back({false, off, 64, word ? Routine::k32to32 : half ? Routine::k32to16 : Routine::k32to8,
                     word ? 4u : half ? 2u : 1u});
  }
  // 100 is 3 * 32 + 4, no whole number of 32-byte blocks, and both copies of that length go to
  // memcpy whatever the alignment. The other lengths, 64, 2048 and 2112 = 66 * 32, are whole
  // blocks.
  cases.push_back({true, 1, 100, Routine::kMemcpy, 0});
  cases.push_back({false, 4, 100, Routine::kMemcpy, 0});
  cases.push_back({true, 4, 2112, Routine::k32to32, 4});  // main and spare of a page together
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Flash, Copy, ::testing::ValuesIn(copyCases()),
                         [](const auto& info) { return copyName(info.param); });

// A block routine copies whole 32-byte blocks only and never starts one it cannot finish.
struct BlockCase {
  Routine routine;
  // How many bytes must arrive: len rounded down to a multiple of 32.
  uint32_t len, copied;
};
// Routine and length together have to be unique in the table.
std::string blockName(const BlockCase& c) {
  return std::string(routineName(c.routine)) + "_len" + std::to_string(c.len);
}
void PrintTo(const BlockCase& c, std::ostream* os) { *os << blockName(c); }

class BlockRoutine : public FirmwareTest, public ::testing::WithParamInterface<BlockCase> {};

// Calls the block routines directly, past the dispatch tested above, so that lengths the dispatch
// would hand to memcpy can reach them too.
TEST_P(BlockRoutine, CopiesWholeBlocksOnly) {
  const BlockCase& c = GetParam();
  // The argument order is the same both ways, so the direction comes from the routine alone and
  // decides which side is source and which destination.
  const bool intoAligned = c.routine == Routine::k32to32 || c.routine == Routine::k16to32 ||
                           c.routine == Routine::k8to32;
  const uint32_t aligned = b().alloc(128, 32);
  // The caller's side gets the worst alignment the routine has to cope with: 1 for the byte
  // routines, 2 for the halfword ones, 0 for word to word.
  const uint32_t caller = b().alloc(128, 32) + (c.routine == Routine::k8to32 || c.routine == Routine::k32to8 ? 1
                                                : c.routine == Routine::k32to32 ? 0 : 2);
  std::vector<uint8_t> data(64);
  // 37 is odd, so all 64 values differ modulo 256 and a shifted or swapped block shows up in the
  // comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
  const std::vector<uint8_t> fill(64, 0xee);
  const uint32_t src = intoAligned ? caller : aligned, dst = intoAligned ? aligned : caller;
  b().writeBytes(src, data.data(), data.size());
  b().writeBytes(dst, fill.data(), fill.size());
  // Aligned side first, whatever the direction.
  call(routineName(c.routine), {aligned, caller, c.len});
  // With len 40 one block fits: bytes 0 to 31 come from the source and bytes 32 to 63 must still
  // be 0xee, the 8 left over included.
  std::vector<uint8_t> expected = fill;
  std::copy(data.begin(), data.begin() + c.copied, expected.begin());
  EXPECT_EQ(b().bytes(dst, 64), expected);
}

const BlockCase kBlockCases[] = {
    {Routine::k32to32, 0, 0},  {Routine::k8to32, 0, 0},   {Routine::k32to8, 31, 0},
    {Routine::k32to32, 40, 32}, {Routine::k16to32, 40, 32}, {Routine::k8to32, 40, 32},
    {Routine::k32to16, 40, 32}, {Routine::k32to8, 40, 32},  {Routine::k32to16, 64, 64},
};
INSTANTIATE_TEST_SUITE_P(Flash, BlockRoutine, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return blockName(info.param); });

// Layout checks on the linked image. Cache operations work on whole lines, so data sharing a line
// with a DMA descriptor could be written back or dropped along with it.
TEST_F(FirmwareTest, BounceBufferIsLineAlignedAndDescriptorsOwnTheirLines) {
  EXPECT_EQ(call("SivoRTSL_FioGetBuf"), b().sym("g_FioBuf"));
  EXPECT_EQ(b().sym("g_FioBuf") % 512, 0u);
  // Start-up leaves it as RAM held it (the board's poison pattern), first, middle and last word.
  for (uint32_t off : {0u, kFioBufSpare, kFioBufBytes - 4})
    EXPECT_EQ(b().read32(b().sym("g_FioBuf") + off), Board::kPoison) << "offset 0x" << std::hex << off;
  // Nothing else may share a cache line with a descriptor or a dummy-write buffer.
  for (const char* name : {"g_MainDmaReq", "g_SpareDmaReq", "DummyWriteMainBuffer",
                           "DummyWriteSpareBuffer"}) {
    EXPECT_EQ(b().sym(name) % 32, 0u) << name;
  }
  EXPECT_NE(b().sym("g_MainDmaReq") / 32, b().sym("g_SpareDmaReq") / 32);
  // All four pairs are checked, as either report word next to either descriptor would be a shared
  // line.
  for (const char* word : {"g_MainDmaRpt", "g_SpareDmaRpt"}) {
    for (const char* desc : {"g_MainDmaReq", "g_SpareDmaReq"}) {
      EXPECT_NE(b().sym(word) / 32, b().sym(desc) / 32) << word << " shares a line with " << desc;
    }
  }
}

// ---------------------------------------------------------------- device set-up

const uint32_t kTimingAt216[kTimingWords] = {0x03030503, 0x020D0202, 0x03031605,
                                  0x03031610, 0x06030D00, 0x00161503};

// The reference run: the linked record at one clock, with each register write, device field and
// timing word spelled out. DeviceSetUp below varies this record and checks only what each change
// affects.
TEST_F(StandIn, LinkedRecordAt216MHz) {
  Fw fw(b());
  // Copied before the calls and compared at the very end, after both set-up functions have run.
  const std::vector<uint8_t> record = fw.linkedRecord();
  // Set before the device set-up, which derives its clock cycle counts from this rate.
  fw.setCorePll(kCorePll216);
  EXPECT_EQ(logged("SivoRTSL_NandSetDevInfo", {fw.dev, fw.devInfo}), 0u);

  EXPECT_EQ(b().read32(fw.dev + kDevInfo), fw.devInfo);
  EXPECT_EQ(b().read32(fw.dev + kDevCtrl), 0x03E00360u);
  EXPECT_EQ(b().bytes(fw.dev + kDevPresent, 1)[0], 1u);
  EXPECT_EQ(b().bytes(fw.dev + kDevEccBits, 1)[0], 6u);
  // Starts as zeros over the whole field, so the comparison also covers everything behind the
  // name.
  std::vector<uint8_t> name(kDevNameBytes, 0);
  const std::string linked = "Spansion S34ML04G1_512MB_PG2K";
  std::copy(linked.begin(), linked.end(), name.begin());
  EXPECT_EQ(b().bytes(fw.dev + kDevName, kDevNameBytes), name) << "zero-filled to the end of the field";

  // The fields depend on each other: 2112 is 2048 + 64, and the 4 is 2048 / 512 sectors in a page.
  const uint16_t geometry[kLogicFields] = {0xFFFC, 1, 1, 2048, 64, 2112, 512,
                                           64, 4, 256, 2048, 4096, 2, 2};
  for (int f = 0; f < kLogicFields; ++f) EXPECT_EQ(fw.logic(LogicField(f)), geometry[f]) << "field " << f;

  // The expected order is the flash I/O split word, the flash I/O control word, the flash DMA
  // split word and then the six timing words upwards from Timing0. The list is compared as a
  // whole, so an extra write fails too.
  std::vector<Write> expected = {{kFioDsmCtrl, 0x80000094}, {kFioCtrl, 0x54},
                                 {kFdmaDsmCtrl, 0x80000094}};
  for (uint32_t i = 0; i < kTimingWords; ++i) {
    EXPECT_EQ(b().read32(fw.dev + kDevTiming + 4 * i), kTimingAt216[i]) << "Tim" << i;
    expected.push_back({kNandTiming0 + 4 * i, kTimingAt216[i]});
  }
  EXPECT_EQ(writes(b()), expected);

  // This second step works on memory only, hence the empty write list. It fills in the format
  // words, the dummy-write address and the buffers in the host record.
  EXPECT_EQ(logged("SivoRTSL_NandInit", {fw.host, fw.dev}), 0u);
  EXPECT_TRUE(writes(b()).empty());
  EXPECT_EQ(b().read32(fw.dev + kDevFormat), 0xffffffffu);
  EXPECT_EQ(b().read32(fw.dev + kDevFormat + 4), 0xffffffffu);
  // 0x1FFC8000 is block 4094 (4094 * 131072 = 0x1FFC0000) plus 0x8000, which is 16 pages of 2048
  // bytes.
  EXPECT_EQ(b().read32(fw.dev + kDevDsmDWAddr), 0x1FFC8000u);
  EXPECT_EQ(b().read32(fw.dev + kDevDsmDWAddr + 4), 0u);
  EXPECT_EQ(b().read32(fw.host + kHostDWriteMain), b().sym("DummyWriteMainBuffer"));
  EXPECT_EQ(b().read32(fw.host + kHostDWriteSpare), b().sym("DummyWriteSpareBuffer"));
  EXPECT_EQ(b().bytes(b().sym("DummyWriteMainBuffer"), 2048), std::vector<uint8_t>(2048, 0xff));
  EXPECT_EQ(b().bytes(b().sym("DummyWriteSpareBuffer"), 128), std::vector<uint8_t>(128, 0xff));
  EXPECT_EQ(fw.linkedRecord(), record) << "the linked record is constant";
}

// A change to a copy of the linked record: the low bytes of value, lowest first, placed at offset.
struct RecordEdit {
  uint32_t offset;
  uint32_t value;
  unsigned bytes;
};
// A check of part of one timing register. The value stands at its place in the word, so a count of
// 14 in the second byte is written as 14 << 8.
struct FieldCheck {
  int word;  // Tim0..Tim5
  uint32_t mask, value;
};
struct SetupCase {
  const char* name;
  uint32_t corePll;
  std::vector<RecordEdit> edits;
  uint8_t eccBits;                 // what the driver runs with
  // Wider than the register so that -1 cannot be mistaken for a real word such as 0x80000094.
  int64_t dsmWord;                 // -1: no split word written
  uint32_t fioCtrl;                // FioCtrl afterwards, from 0
  // Expected state of bit 0 of the NAND extended control register.
  bool spareDouble;
  std::vector<uint32_t> timing;    // all six words, or empty
  std::vector<FieldCheck> fields;  // single fields
  // Zero when the record asks for no ECC bits, since no dummy-write address is set up then.
  uint32_t dummyWriteAddr;
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class DeviceSetUp : public StandIn, public ::testing::WithParamInterface<SetupCase> {};

// Runs both set-up steps on an edited record. Only the first is logged, so the write checks see
// SivoRTSL_NandSetDevInfo alone, while the register and memory checks see the state after both.
TEST_P(DeviceSetUp, Record) {
  const SetupCase& c = GetParam();
  Fw fw(b());
  std::vector<uint8_t> record = fw.linkedRecord();
  // A two-byte edit of 2176 = 0x0880 stores 0x80 at the offset and 0x08 after it.
  for (const RecordEdit& e : c.edits)
    for (unsigned i = 0; i < e.bytes; ++i) record[e.offset + i] = static_cast<uint8_t>(e.value >> (8 * i));
  // The edited copy goes to fresh emulated memory; the linked record stays as it was.
  const uint32_t rec = b().putBytes(record);
  fw.setCorePll(c.corePll);

  EXPECT_EQ(logged("SivoRTSL_NandSetDevInfo", {fw.dev, rec}), 0u);
  EXPECT_EQ(call("SivoRTSL_NandInit", {fw.host, fw.dev}), 0u);

  EXPECT_EQ(b().bytes(rec, kInfoBytes), record) << "the record is not written";
  EXPECT_EQ(b().bytes(fw.dev + kDevEccBits, 1)[0], c.eccBits);
  // With no ECC bits asked for, none of the three BCH-related registers may be written at all;
  // checking only their values would miss a write of zero.
  if (c.dsmWord < 0) {
    EXPECT_TRUE(writesTo(b(), kFioDsmCtrl).empty());
    EXPECT_TRUE(writesTo(b(), kFdmaDsmCtrl).empty());
    EXPECT_TRUE(writesTo(b(), kFioCtrl).empty());
  } else {
    EXPECT_EQ(writesTo(b(), kFioDsmCtrl), (std::vector<uint32_t>{uint32_t(c.dsmWord)}));
    EXPECT_EQ(writesTo(b(), kFdmaDsmCtrl), (std::vector<uint32_t>{uint32_t(c.dsmWord)}));
    EXPECT_EQ(writesTo(b(), kFioCtrl), (std::vector<uint32_t>{c.fioCtrl}));
  }
  EXPECT_EQ(r(kNandExtCtrl) & 1u, c.spareDouble ? 1u : 0u);
  // The list is either all six words or empty, and an empty one skips this check.
  for (size_t i = 0; i < c.timing.size(); ++i)
    EXPECT_EQ(r(kNandTiming0 + 4 * i), c.timing[i]) << "Timing" << i;
  for (const FieldCheck& f : c.fields)
    EXPECT_EQ(r(kNandTiming0 + 4 * f.word) & f.mask, f.value) << "Timing" << f.word;
  EXPECT_EQ(b().read32(fw.dev + kDevDsmDWAddr), c.dummyWriteAddr);
}

std::vector<uint32_t> at216() { return {std::begin(kTimingAt216), std::end(kTimingAt216)}; }

// Asking for 1 or 5 ECC bits runs as 6, while 0 leaves BCH alone. With 7 or 8 bits the control
// word gains 0x20: 0x54 becomes 0x74. The cycle counts come from nanoseconds * MHz / 1000, rounded
// up: 60 ns is 12.96, so 13, at 216 MHz and 13.02, so 14, at 217. Rounded down, 101 ns is 21
// cycles instead of 22. A count of 510 = 0x1FE keeps 0xFE.
const SetupCase kSetupCases[] = {
    {"EccBits1RunsAsSix", kCorePll216, {{kInfoEccBits, 1, 1}}, 6, 0x80000094, 0x54, false, at216(), {},
     0x1FFC8000},
    {"EccBits5RunsAsSix", kCorePll216, {{kInfoEccBits, 5, 1}}, 6, 0x80000094, 0x54, false, {}, {},
     0x1FFC8000},
    {"EccBits0LeavesBchAlone", kCorePll216, {{kInfoEccBits, 0, 1}}, 0, -1, 0, false, at216(), {}, 0},
    {"EccBits7", kCorePll216, {{kInfoEccBits, 7, 1}}, 7, 0x80000095, 0x74, false, {}, {}, 0x1FFC8000},
    {"EccBits8With128ByteSpare", kCorePll216,
     {{kInfoEccBits, 8, 1}, {kInfoPageSize, 2176, 2}, {kInfoSpareSize, 128, 2}},
     8, 0x80000095, 0x74, true, {}, {}, 0x1FFC8000},
    {"Ecc6With128ByteSpare", kCorePll216, {{kInfoPageSize, 2176, 2}, {kInfoSpareSize, 128, 2}},
     6, 0x80000095, 0x54, true, {}, {}, 0x1FFC8000},
    // The NAND clock truncates twice: 433.999999 MHz core PLL still gives 216.
    {"ClockTruncates", 433999999, {}, 6, 0x80000094, 0x54, false, at216(), {}, 0x1FFC8000},
    {"NextWholeMegahertz", 434000000, {}, 6, 0x80000094, 0x54, false, {},
     {{4, 0x0000ff00, 14 << 8}}, 0x1FFC8000},  // tWHR 60 ns: 13 cycles at 216, 14 at 217
    // 125 ns at 216 MHz is exactly 27 cycles: not rounded up. 0 ns gives 0.
    {"WholeCyclesNotRoundedUp", kCorePll216, {{kInfoTimings + tCLS, 125, 1}, {kInfoTimings + tCS, 0, 1}},
     6, 0x80000094, 0x54, false, {}, {{0, 0xffffffff, 0x1B030003}}, 0x1FFC8000},
    // tRHZ alone rounds down; TRDelay adds the rounded tRP and tREH (12 + 10 ns: 3 + 3).
    {"RhzRoundsDownDelaySumsCounts", kCorePll216,
     {{kInfoTimings + tRHZ, 101, 1}, {kInfoTimings + tWB, 101, 1}},
     6, 0x80000094, 0x54, false, {},
     {{5, 0x0000ff00, 21 << 8}, {2, 0x0000ff00, 22 << 8}, {4, 0xff000000, 6u << 24}}, 0x1FFC8000},
    // Each count keeps its low byte: 255 ns at a 2000 MHz controller clock is 510 cycles.
    {"CountKeepsLowByte", 4000000000u, {{kInfoTimings + tCEH, 255, 1}}, 6, 0x80000094, 0x54, false,
     {}, {{3, 0x000000ff, 510 & 0xff}}, 0x1FFC8000},
};
INSTANTIATE_TEST_SUITE_P(Flash, DeviceSetUp, ::testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The string is two characters longer than the field, so the copy has to stop at the field's end.
// Code that reads this name must be bounded by the field size, as no zero byte ends it.
TEST_F(StandIn, NameOf128CharactersHasNoTerminator) {
  Fw fw(b());
  std::vector<uint8_t> record = fw.linkedRecord();
  const std::string name(130, 'N');
  const uint32_t str = b().putString(name);
  // The first word of the record is the address of the name, so this points the copy at the long
  // string.
  std::memcpy(record.data(), &str, 4);
  const uint32_t rec = b().putBytes(record);
  fw.setCorePll(kCorePll216);
  call("SivoRTSL_NandSetDevInfo", {fw.dev, rec});
  EXPECT_EQ(b().bytes(fw.dev + kDevName, kDevNameBytes), std::vector<uint8_t>(kDevNameBytes, 'N'));
  EXPECT_EQ(b().bytes(fw.dev + kDevPresent, 1)[0], 1u);
}

// ---------------------------------------------------------------- NAND register layer

struct BchCase {
  // The two arguments of the register-layer call.
  uint32_t eccBits, spareSize;
  // The expected words. extCtrl is compared only for a 128-byte spare area, since otherwise that
  // register gets no write.
  uint32_t dsm, fioCtrl, extCtrl;
};
std::string bchName(const BchCase& c) {
  return "EccBits" + std::to_string(c.eccBits) + "Spare" + std::to_string(c.spareSize);
}
void PrintTo(const BchCase& c, std::ostream* os) { *os << bchName(c); }

class EnableBch : public StandIn, public ::testing::WithParamInterface<BchCase> {};

// From 0x3002a, six ECC bits give 0x3005e: bits 2, 4 and 6 are set and bit 5 is cleared, while
// bits 1, 3, 16 and 17 stay. Seven bits keep bit 5 set and give 0x3007e.
TEST_P(EnableBch, SplitWordAndFioCtrl) {
  const BchCase& c = GetParam();
  // StopOnError, random-read mode and the DMA handshake bits are not BCH's to change.
  set(kFioCtrl, 0x3002a);
  set(kNandExtCtrl, 0x00800000);
  logged("SivoCSL_NandEnableBch", {c.eccBits, c.spareSize});
  // A 128-byte spare area adds one write in front; the other three come in the same order for
  // every case, even when the control word does not change.
  std::vector<Write> expected;
  if (c.spareSize == 128) expected.push_back({kNandExtCtrl, c.extCtrl});
  expected.insert(expected.end(), {{kFioDsmCtrl, c.dsm}, {kFioCtrl, c.fioCtrl}, {kFdmaDsmCtrl, c.dsm}});
  EXPECT_EQ(writes(b()), expected);
}

// One ECC bit leaves BCH off at this level. Raising a request for 1 to 6 is the work of the device
// set-up above, which does it before these registers are written.
const BchCase kBchCases[] = {
    {0, 64, 0, 0x3002a, 0},
    {1, 64, 0, 0x3002a, 0},
    {6, 64, 0x80000094, 0x3005e, 0},
    {7, 64, 0x80000095, 0x3007e, 0},
    {8, 128, 0x80000095, 0x3007e, 0x00800001},
    {6, 128, 0x80000095, 0x3005e, 0x00800001},
    {0, 128, 0x00000005, 0x3002a, 0x00800001},
};
INSTANTIATE_TEST_SUITE_P(Flash, EnableBch, ::testing::ValuesIn(kBchCases),
                         [](const auto& info) { return bchName(info.param); });

TEST_F(StandIn, DisableBchKeepsTheSplitWords) {
  set(kFioCtrl, 0x3006e);
  set(kFioDsmCtrl, 0x80000094);
  // 0x3006e becomes 0x30012: bits 2, 3, 5 and 6 go, bit 4 is set, and bits 1, 16 and 17 stay. A
  // single write also proves that neither split word is touched.
  logged("SivoCSL_NandDisableBch");
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioCtrl, 0x30012}}));
}

TEST_F(StandIn, WaitClearsOnlyTheDoneBit) {
  set(kNandInt, 0x3);
  // Bit 0 is the done flag. From 0x3 the wait writes back 0x2, so bit 1 is still there for its own
  // reader.
  logged("SivoRTSL_NandWaitInt");
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandInt, 0x2}}));
  set(kNandInt, 0x2);
  const Board::Call c = b().call("SivoRTSL_NandWaitInt", {}, 100000);
  EXPECT_EQ(c.run.stop, board::StopKind::kBudget) << "no time-out: it waits for the flag";
}

// The low bits of the command register read zero once a command has been taken. With 9 still there
// the function keeps polling until the budget ends; with zero it returns the status register
// unchanged.
TEST_F(StandIn, StatusWaitsForTheCommandField) {
  set(kNandCmd, 0x00020000);
  set(kNandStatus, 0x800000E1);
  EXPECT_EQ(call("SivoRTSL_NandReadStatusResult"), 0x800000E1u);
  set(kNandCmd, 0x00020009);
  const Board::Call c = b().call("SivoRTSL_NandReadStatusResult", {}, 100000);
  EXPECT_EQ(c.run.stop, board::StopKind::kBudget);
}

// A done flag left from an earlier command would end the next wait too early, so it is cleared
// before the command goes out. The command replaces just the low field, 0x12345670 to 0x12345672,
// and the control register gets no write.
TEST_F(StandIn, ResetClearsDoneThenIssuesCommandTwo) {
  set(kNandInt, 1);
  set(kNandCmd, 0x12345670);
  set(kNandCtrl, 0x03E00360);
  logged("SivoRTSL_NandReset");
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandInt, 0}, {kNandCmd, 0x12345672}}));
}

// The two forms differ in where bit 23 is set: the four-byte form sets it in the control register
// (0x03600360 to 0x03E00360), the other form sets it in the extended control register and clears
// it in the control register. The command word is 0xA for both.
TEST_F(StandIn, ReadIdFormFollowsTheRecord) {
  Fw fw(b());
  set(kNandCtrl, 0x03600360);
  set(kNandCmd, 0x00000000);
  // Before set-up there is no record: the four-byte form.
  logged("SivoRTSL_NandReadIDCmd", {fw.dev});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandCtrl, 0x03E00360}, {kNandCmd, 0xA}}));

  setUpLinkedDevice(b());
  set(kNandCmd, 0);
  logged("SivoRTSL_NandReadIDCmd", {fw.dev});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandExtCtrl, 0x00800000},
                                             {kNandCtrl, 0x03600360},
                                             {kNandCmd, 0xA}}));

  set(kNandId, 0x01DC9095);
  // Reading the result is a separate call, which stores the ID register in the device record.
  call("SivoRTSL_NandReadIDResult", {fw.dev});
  EXPECT_EQ(b().read32(fw.dev + kDevId), 0x01DC9095u);

  // A record with four ID cycles keeps the four-byte form after set-up.
  std::vector<uint8_t> record = fw.linkedRecord();
  record[kInfoIdCycles] = 4;
  // Swaps the record pointer directly, without a second set-up, to show that the form is chosen
  // from the record at the time of the call.
  b().write32(fw.dev + kDevInfo, b().putBytes(record));
  set(kNandCtrl, 0x03600360);
  logged("SivoRTSL_NandReadIDCmd", {fw.dev});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandCtrl, 0x03E00360}, {kNandCmd, 0xA}}));
}

struct EraseCase {
  uint32_t addrHi, block;
  uint32_t ctrl;  // only the low two bits of AddrHi reach AddressHi
};
std::string eraseName(const EraseCase& c) {
  return "AddrHi" + std::to_string(c.addrHi) + "Block" + std::to_string(c.block);
}
void PrintTo(const EraseCase& c, std::ostream* os) { *os << eraseName(c); }
class Erase : public StandIn, public ::testing::WithParamInterface<EraseCase> {};

// The address goes out first, then the old done flag is cleared, then the control word is written
// and the command last, since the command word starts the erase.
TEST_P(Erase, ControlAndCommandWords) {
  const EraseCase& c = GetParam();
  Fw fw(b());
  setUpLinkedDevice(b());
  set(kNandInt, 1);
  // A block is 64 pages of 2048 bytes, 131072 in all. The low 17 bits of a block address are
  // therefore zero and the command code can be ORed in: block 7 gives 0xE0000 | 9 = 0xE0009.
  const uint32_t addr = c.block * 131072;
  logged("SivoRTSL_NandErase", {fw.dev, c.addrHi, addr});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, addr},
                                             {kNandInt, 0},
                                             {kNandCtrl, c.ctrl},
                                             {kNandCmd, addr | 9}}));
  EXPECT_EQ(b().read32(fw.dev + kDevCtrl), 0x03E00360u) << "the default word stays";
}
// The last two rows show the cut of AddrHi: 1 puts a 1 in the top digit of the control word, and 6
// & 3 = 2 puts a 2 there.
INSTANTIATE_TEST_SUITE_P(Flash, Erase,
                         ::testing::Values(EraseCase{0, 0, 0x03E00560}, EraseCase{0, 4095, 0x03E00560},
                                           EraseCase{1, 7, 0x13E00560}, EraseCase{6, 7, 0x23E00560}),
                         [](const auto& info) { return eraseName(info.param); });

// A register file that drops the first writes to some registers, as a
// register that has not yet taken a value would.
class Reluctant : public board::RegisterFile {
 public:
  // The map gives, for a register offset, how many writes to drop before the register starts to
  // accept them.
  Reluctant(std::string name, uint32_t base, uint32_t size, std::map<uint32_t, int> refusals)
      : RegisterFile(std::move(name), base, size), refusals_(std::move(refusals)) {}
  // A dropped write leaves the old value, so code that reads the register back sees that it has to
  // try again. Offsets outside the map take each write at once.
  void write(uint32_t offset, uint32_t value) override {
    auto it = refusals_.find(offset);
    if (it != refusals_.end() && it->second > 0) {
      --it->second;
      return;
    }
    RegisterFile::write(offset, value);
  }

 private:
  std::map<uint32_t, int> refusals_;
};

// The number of writes per register is its refusals plus the one that holds: 2 + 1 for the flash
// address, 1 + 1 for the done flag, 3 + 1 for the control word.
TEST_F(StandIn, EraseRepeatsEachSetUpWriteUntilItHolds) {
  Fw fw(b());
  setUpLinkedDevice(b());
  // Added only after the device set-up, so that the set-up's own writes do not use up the
  // refusals.
  b().addDevice(std::make_unique<Reluctant>("fio", kFio, 0x100, std::map<uint32_t, int>{{0x84, 2}}));
  auto nand = std::make_unique<Reluctant>("nand", kNand, 0xf00,
                                          std::map<uint32_t, int>{{0x20, 3}, {0x50, 1}});
  nand->poke(0x50, 1);  // command done still set from an earlier command
  b().addDevice(std::move(nand));
  logged("SivoRTSL_NandErase", {fw.dev, 0, 131072 * 3});
  EXPECT_EQ(writesTo(b(), kFioDmaAddr).size(), 3u);
  EXPECT_EQ(writesTo(b(), kNandInt).size(), 2u);
  EXPECT_EQ(writesTo(b(), kNandCtrl).size(), 4u);
  const std::vector<Write> w = writes(b());
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), (Write{kNandCmd, 131072 * 3 + 9})) << "the command comes last, once";
  EXPECT_EQ(writesTo(b(), kNandCmd).size(), 1u);
}

// ---------------------------------------------------------------- page transfer set-up

struct TxCase {
  const char* name;
  bool program;
  // From the case names: area 0 is main raw, 1 spare raw, 2 main with ECC, 3 spare with ECC and 4
  // both with ECC.
  uint32_t area, pages;
  uint32_t addrHi, block, page;
};
void PrintTo(const TxCase& c, std::ostream* os) { *os << c.name; }

// Records every data-cache range operation the image calls, with its range,
// how many register accesses had been logged by then, and whether the range
// already held erased bytes (the program's scratch fill must come first).
class CacheProbe {
 public:
  struct Op {
    std::string fn;
    uint32_t addr, size;
    size_t mmioBefore;
    bool erased;
    // Compares function and range only. The access count and the erased flag are checked
    // separately, so expected entries can leave them at 0 and false.
    bool operator==(const Op& o) const {
      return fn == o.fn && addr == o.addr && size == o.size;
    }
  };

  explicit CacheProbe(Board& b) : b_(b) {
    for (const char* fn : {"SivoRTSL_CacheCleanDataCacheRange", "SivoRTSL_CacheFlushDataCacheRange",
                           "SivoRTSL_CacheInvalidateDataCacheRange"})
      entries_[b.sym(fn) & ~1u] = fn;
    EXPECT_EQ(uc_hook_add(b.uc(), &hook_, UC_HOOK_CODE, reinterpret_cast<void*>(&CacheProbe::onCode),
                          this, 1, 0),
              UC_ERR_OK);
  }
  ~CacheProbe() { uc_hook_del(b_.uc(), hook_); }

  std::vector<Op> ops;

 private:
  // Runs on the first instruction of a cache routine, before it does anything, so the bytes and
  // the log length show the state the caller had prepared.
  static void onCode(uc_engine*, uint64_t addr, uint32_t, void* self) {
    auto* p = static_cast<CacheProbe*>(self);
    auto it = p->entries_.find(static_cast<uint32_t>(addr));
    if (it == p->entries_.end()) return;
    const uint32_t a = p->b_.reg(UC_ARM_REG_R0), n = p->b_.reg(UC_ARM_REG_R1);
    const std::vector<uint8_t> bytes = p->b_.bytes(a, n);
    p->ops.push_back({it->second, a, n, p->b_.mmioLog().size(),
                      std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0xff; })});
  }

  Board& b_;
  std::map<uint32_t, std::string> entries_;
  uc_hook hook_;
};
inline std::ostream& operator<<(std::ostream& os, const CacheProbe::Op& o) {
  return os << o.fn << "(0x" << std::hex << o.addr << ", " << std::dec << o.size << ")";
}

class TransferSetUp : public StandIn, public ::testing::WithParamInterface<TxCase> {};

// Starts a read or a program and checks everything it leaves behind: the transfer record, the last
// register writes, both descriptors, the cache operations with their order, and the scratch area.
// No data moves here, so it shows what the engines are told, not what they do.
TEST_P(TransferSetUp, RecordCacheMaintenanceAndArming) {
  const TxCase& c = GetParam();
  Fw fw(b());
  setUpLinkedDevice(b());
  // Area 4 counts as both main and spare. A part that is not asked for gets address 0 and length
  // 0.
  const bool hasMain = c.area == 0 || c.area == 2 || c.area == 4;
  const bool hasSpare = c.area == 1 || c.area == 3 || c.area == 4;
  const uint32_t mainLen = hasMain ? c.pages * 2048 : 0, spareLen = hasSpare ? c.pages * 64 : 0;
  const uint32_t mainBuf = hasMain ? b().alloc(mainLen, 32) : 0;
  const uint32_t spareBuf = hasSpare ? b().alloc(spareLen, 32) : 0;
  const uint32_t addr = (c.block * 64 + c.page) * 2048;
  // Fields the set-up must leave alone.
  b().write32(fw.tx + kTxBank, 0x11111111);
  // Marker values in fields the set-up does not own; they are compared after the call.
  b().write32(fw.tx + kTxDest, 0x22222222);
  b().write32(fw.tx + kTxDescXferId, 0x33333333);
  // Covers the main scratch, four pages of 64 spare bytes and 64 bytes more, so that a fill
  // running past its end is seen as well.
  const std::vector<uint8_t> scratchBefore = b().bytes(fw.fioBuf, kFioBufSpare + 4 * 64 + 64);

  // Created after the device set-up, so only the cache operations of the transfer itself are
  // recorded.
  CacheProbe cache(b());
  logged(c.program ? "SivoRTSL_NandProgram" : "SivoRTSL_NandRead",
         {fw.host, c.addrHi, addr, mainBuf, spareBuf, mainLen, spareLen, c.area});

  // The transfer record.
  EXPECT_EQ(fw.txWord(kTxFlashType), 0u);
  EXPECT_EQ(fw.txWord(kTxCmd), c.program ? 15u : 14u);
  EXPECT_EQ(fw.txWord(kTxHost), fw.host);
  EXPECT_EQ(fw.txWord(kTxDev), fw.dev);
  EXPECT_EQ(fw.txWord(kTxAddrHi), c.addrHi);
  EXPECT_EQ(fw.txWord(kTxAddr), addr);
  // The record keeps the caller's values, zeros included; the scratch address shows up only in the
  // DMA set-up.
  EXPECT_EQ(fw.txWord(kTxMain), mainBuf);
  EXPECT_EQ(fw.txWord(kTxSpare), spareBuf);
  EXPECT_EQ(fw.txWord(kTxMainLen), mainLen);
  EXPECT_EQ(fw.txWord(kTxSpareLen), spareLen);
  EXPECT_EQ(fw.txWord(kTxArea), c.area);
  EXPECT_EQ(fw.txWord(kTxBank), 0x11111111u);
  EXPECT_EQ(fw.txWord(kTxDest), 0x22222222u);
  EXPECT_EQ(fw.txWord(kTxDescXferId), 0x33333333u);

  // What travels: a part not asked for comes from (or goes to) its scratch area.
  const uint32_t xMainLen = hasMain ? mainLen : c.pages * 2048;
  const uint32_t xSpareLen = hasSpare ? spareLen : c.pages * 64;
  const uint32_t xMain = hasMain ? mainBuf : fw.fioBuf;
  const uint32_t xSpare = hasSpare ? spareBuf : fw.fioBuf + kFioBufSpare;

  // The NAND control word, the descriptors' buffers, sizes, direction, width
  // and burst against the flash I/O DMA word: the flash path's models refuse
  // a transfer that gets one of them wrong, and BCH on or off shows in the
  // cells (Transfer, in the board suite). What neither can see follows.

  // Only the low two bits of AddrHi reach the controller.
  EXPECT_EQ((r(kNandCtrl) & NandCtrl::kCtrlAddressHiMask) >> NandCtrl::kCtrlAddressHiShift, c.addrHi & 3);

  // The flash DMA is armed, then the flash I/O DMA started, in this order,
  // with nothing after the start.
  const uint32_t mainDesc = b().sym("g_MainDmaReq"), spareDesc = b().sym("g_SpareDmaReq");
  // The flash I/O DMA gets one byte count for both parts: in that two-page spare read 4096 + 128 =
  // 4224 = 0x1080, which makes its control word 0x86801080.
  const uint32_t total = xMainLen + xSpareLen;
  const std::vector<Write> start = {{kFdmaMainStatus, 0},
                                    {kFdmaSpareStatus, 0},
                                    {kFdmaMainDesc, mainDesc},
                                    {kFdmaSpareDesc, spareDesc},
                                    {kFdmaMainCtrl, FlashDma::kCtrlEnable | FlashDma::kCtrlDescMode},
                                    {kFioDmaAddr, addr},
                                    {kFioDmaCtrl, (c.program ? 0xC6C00000u : 0x86800000u) | total}};
  const std::vector<Write> w = writes(b());
  // Without at least this many writes the subtraction from end() below would leave the vector.
  ASSERT_GE(w.size(), start.size());
  // Only the tail is compared, so the NAND set-up writes in front of it may change without
  // touching this check.
  EXPECT_EQ(std::vector<Write>(w.end() - static_cast<std::ptrdiff_t>(start.size()), w.end()), start);

  // Each descriptor names its own report word; the main one stops and
  // interrupts on an error, ends the chain and moves one way only; the spare
  // one carries no control bits.
  using board::DmaDescriptor;
  EXPECT_EQ(b().read32(mainDesc + kDescReport), b().sym("g_MainDmaRpt"));
  EXPECT_EQ(b().read32(spareDesc + kDescReport), b().sym("g_SpareDmaRpt"));
  const uint32_t mainCtrl = b().read32(mainDesc + kDescCtrl);
  const uint32_t unseen = DmaDescriptor::kStopOnError | DmaDescriptor::kIrqOnError | DmaDescriptor::kEndOfChain;
  EXPECT_EQ(mainCtrl & unseen, unseen);
  // A program must not carry the write-memory bit and a read must not carry the read-memory bit.
  EXPECT_EQ(mainCtrl & (c.program ? DmaDescriptor::kWriteMem : DmaDescriptor::kReadMem), 0u);
  EXPECT_EQ(b().read32(spareDesc + kDescCtrl), 0u);

  // Cache maintenance before the engine is armed: the buffers (cleaned for a
  // program, cleaned and invalidated for a read), main then spare, then each
  // descriptor's 24 bytes. A program's scratch already holds its erased bytes.
  const char* bufferOp = c.program ? "SivoRTSL_CacheCleanDataCacheRange" : "SivoRTSL_CacheFlushDataCacheRange";
  const std::vector<CacheProbe::Op> wantCache = {
      {bufferOp, xMain, xMainLen, 0, false},
      {bufferOp, xSpare, xSpareLen, 0, false},
      {"SivoRTSL_CacheCleanDataCacheRange", mainDesc, kDescBytes, 0, false},
      {"SivoRTSL_CacheCleanDataCacheRange", spareDesc, kDescBytes, 0, false}};
  EXPECT_EQ(cache.ops, wantCache);
  const std::vector<board::MmioAccess>& mmio = b().mmioLog();
  // Index of the first arming write in the log. An operation that saw n accesses before it came
  // ahead of entry k exactly when n <= k.
  const size_t arming = static_cast<size_t>(
      std::find_if(mmio.begin(), mmio.end(), [](const auto& a) { return a.write && a.addr == kFdmaMainStatus; }) -
      mmio.begin());
  for (const CacheProbe::Op& op : cache.ops) EXPECT_LE(op.mmioBefore, arming) << op << " after arming";
  // The size check keeps the two index accesses in range when the comparison above has already
  // failed.
  if (c.program && cache.ops.size() == wantCache.size()) {
    if (!hasMain) {
      EXPECT_TRUE(cache.ops[0].erased) << "main scratch filled before its clean";
    }
    if (!hasSpare) {
      EXPECT_TRUE(cache.ops[1].erased) << "spare scratch filled before its clean";
    }
  }

  // Scratch: a program fills the missing part with erased bytes, exactly
  // over its length; a read leaves the scratch to the DMA.
  std::vector<uint8_t> scratch = scratchBefore;
  // Builds the expected scratch from the earlier copy. In ProgramSpareRawTwoPages the first 4096
  // bytes become 0xff and all the rest has to be as before; for a read nothing changes.
  if (c.program && !hasMain) std::fill(scratch.begin(), scratch.begin() + xMainLen, 0xff);
  if (c.program && !hasSpare)
    std::fill(scratch.begin() + kFioBufSpare, scratch.begin() + kFioBufSpare + xSpareLen, 0xff);
  EXPECT_EQ(b().bytes(fw.fioBuf, scratch.size()), scratch);
}

// ReadSpareEccFourPages ends exactly at the end of the device: block 4095, pages 60 to 63.
// ReadHighAddressWord passes 5 as the high address word, of which 5 & 3 = 1 arrives.
const TxCase kTxCases[] = {
    {"ReadMainRawOnePage", false, 0, 1, 0, 10, 3},
    {"ReadSpareRawTwoPages", false, 1, 2, 0, 10, 0},
    {"ReadMainEccOnePage", false, 2, 1, 0, 0, 0},
    {"ReadSpareEccFourPages", false, 3, 4, 0, 4095, 60},
    {"ReadBothEccFourPages", false, 4, 4, 0, 100, 4},
    {"ReadHighAddressWord", false, 4, 1, 5, 1, 1},
    {"ProgramMainRawOnePage", true, 0, 1, 0, 10, 3},
    {"ProgramSpareRawOnePage", true, 1, 1, 0, 11, 2},
    {"ProgramSpareRawTwoPages", true, 1, 2, 0, 11, 2},
    {"ProgramMainEccFourPages", true, 2, 4, 0, 12, 0},
    {"ProgramSpareEccOnePage", true, 3, 1, 0, 13, 63},
    {"ProgramBothEccTwoPages", true, 4, 2, 2, 14, 8},
};
INSTANTIATE_TEST_SUITE_P(Flash, TransferSetUp, ::testing::ValuesIn(kTxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the short lengths the FIO uses its small burst.
TEST_F(StandIn, ShortTransfersUseTheSmallBurst) {
  // The split set-up adds its two lengths: 8 + 8 = 16 bytes still gets the small burst, while 16 +
  // 1 = 17 gets the normal one.
  logged("SivoCSL_FioDmaDsmSetup", {0, 0x800, 8, 8});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x800}, {kFioDmaCtrl, 0x81800010}}));
  logged("SivoCSL_FioDmaDsmSetup", {7, 0x800, 16, 1});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x800}, {kFioDmaCtrl, 0xC6C00011}}));
  // In the one-buffer set-up the same limit holds: 16 bytes take the small burst and 2048 the
  // normal one. Its program word lacks the 0x00400000 bit that the split form has, 0xC6800000
  // against 0xC6C00000.
  logged("SivoCSL_FioDmaSetup", {1, 0x1000, 2048});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x1000}, {kFioDmaCtrl, 0xC6800800}}));
  logged("SivoCSL_FioDmaSetup", {0, 0x1000, 16});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x1000}, {kFioDmaCtrl, 0x81800010}}));
}

// ---------------------------------------------------------------- one-buffer (non-split) set-up

struct PlainCase {
  bool program;
  uint32_t area;
  // Expected control word, and the flash I/O control word starting from 0x8.
  uint32_t ctrl, fioCtrl;
};
std::string plainName(const PlainCase& c) {
  return std::string(c.program ? "Program" : "Read") + "Area" + std::to_string(c.area);
}
void PrintTo(const PlainCase& c, std::ostream* os) { *os << plainName(c); }

class PlainSetUp : public StandIn, public ::testing::WithParamInterface<PlainCase> {};

// The default control word is passed in, and 5 & 3 = 1 turns its leading 0x0 into 0x1. The done
// flag is cleared first and the NAND control word comes last; no command is issued here.
TEST_P(PlainSetUp, ControlWords) {
  const PlainCase& c = GetParam();
  set(kFioCtrl, 0x8);
  set(kNandInt, 1);
  // Default word with AddressHi 1 from AddrHi 5.
  logged(c.program ? "SivoCSL_NandProgramNormal" : "SivoCSL_NandReadNormal",
         {0x03E00360, 5, 0x40000, c.area});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kNandInt, 0}, {kFioCtrl, c.fioCtrl}, {kNandCtrl, c.ctrl}}));
}

// Area 4 gets the same words as area 0 in both directions, so this set-up has no combined form. A
// program of area 0 changes the low part from 0x360 to 0x160, the other program areas from 0x360
// to 0x560.
const PlainCase kPlainCases[] = {
    {false, 0, 0x13E00360, 0x08}, {false, 1, 0x1FE00360, 0x18}, {false, 2, 0x17E80360, 0x1C},
    {false, 3, 0x1FE40360, 0x1C}, {false, 4, 0x13E00360, 0x08},
    {true, 0, 0x13E00160, 0x08},  {true, 1, 0x1FE00560, 0x18},  {true, 2, 0x17E20560, 0x18},
    {true, 3, 0x1FE10560, 0x18},  {true, 4, 0x13E00160, 0x08},
};
INSTANTIATE_TEST_SUITE_P(Flash, PlainSetUp, ::testing::ValuesIn(kPlainCases),
                         [](const auto& info) { return plainName(info.param); });

// The one-buffer DMA set-up moves the main buffer, or the spare one when no
// main bytes travel, and arms no descriptor.
TEST_F(StandIn, PlainDmaSetUpMovesOneBuffer) {
  // The record is filled in by hand, because the DMA set-up reads its address, buffers and lengths
  // from there.
  Fw fw(b());
  b().write32(fw.tx + kTxAddr, 0x40000);
  b().write32(fw.tx + kTxMain, 0);
  b().write32(fw.tx + kTxSpare, b().alloc(128, 32));
  b().write32(fw.tx + kTxMainLen, 0);
  b().write32(fw.tx + kTxSpareLen, 128);
  logged("SivoRTSL_FioDmaSetupDev2Mem", {fw.tx});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x40000}, {kFioDmaCtrl, 0x86800080}}));
  b().write32(fw.tx + kTxMain, b().alloc(2048, 32));
  // The spare length is still 128, yet the count below is 0x800 and not 0x880: once main bytes
  // travel, the spare buffer is left out.
  b().write32(fw.tx + kTxMainLen, 2048);
  logged("SivoRTSL_FioDmaSetupMem2Dev", {fw.tx});
  EXPECT_EQ(writes(b()), (std::vector<Write>{{kFioDmaAddr, 0x40000}, {kFioDmaCtrl, 0xC6800800}}));
}

}  // namespace
