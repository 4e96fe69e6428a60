// The flash path driven from the host the way the driver drives it: page
// transfers through the split-mode descriptors with and without BCH, the ECC
// report, status words of program and erase with their faults, inconsistent
// requests, the I2S and soft-reset rules, and the NAND commands.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bch.h"
#include "board.h"
#include "board_fixture.h"
#include "fdma.h"
#include "fio.h"
#include "fw_layout.h"
#include "host_util.h"
#include "i2s.h"
#include "nand_chip.h"
#include "nand_ctrl.h"
#include "rct.h"

namespace board {
namespace {

using namespace fwlayout;
using fwtest::randomBytes;
using G = NandGeometry;
using Bytes = std::vector<uint8_t>;

// Words the driver writes for this chip.
constexpr uint32_t kDsmWord = 0x80000094;        // split on, 512 + 16-byte sectors
constexpr uint32_t kReadCtrl = 0x07E00360;       // default | SpareEnable
// Going from the default word's 0x360 to 0x560 clears 0x200, the write protection, and sets 0x400,
// the status update. Both matter: with protection left on, the chip refuses the program, and
// without the update NAND Status keeps the word of an earlier operation.
constexpr uint32_t kProgramCtrl = 0x07E00560;    // | WriteStatusUpdate, WriteProtect off
// The program word without SpareEnable (0x04000000), since an erase moves no page data.
constexpr uint32_t kEraseCtrl = 0x03E00560;
constexpr uint32_t kDefaultCtrl = 0x03E00360;
// The direction sits in the two bits 0x00C00000: a read descriptor has 0x00800000 set, a program
// descriptor 0x00400000. Flipping both therefore turns one direction into the other, which the
// DirectionBitWrong case uses.
constexpr uint32_t kReadDescCtrl = 0x01B60007;
constexpr uint32_t kProgramDescCtrl = 0x017E0007;
constexpr uint32_t kDone = FlashDma::kDone | FlashDma::kDescDmaDone | FlashDma::kDescChainDone;

// Descriptors and report words, each descriptor on a 32-byte line of its own.
constexpr uint32_t kMainDescAddr = 0x1f00000, kSpareDescAddr = 0x1f00020;
// At the end of a transfer these words hold a copy of the channel status registers; the transfer
// tests compare both. They lie on the line after the two descriptors, so a report does not
// overwrite a descriptor.
constexpr uint32_t kMainRptAddr = 0x1f00040, kSpareRptAddr = 0x1f00044;

// The first address past the main areas of the whole device; an address past RAM.
constexpr uint64_t kDeviceMainBytes = uint64_t{G::kBlocks} * G::kPagesPerBlock * G::kMain;
constexpr uint32_t kOutsideRam = Board::kRamSize + 0x1000000;

// Flash addresses count main bytes only; the spare area takes no address space. With 64 pages of
// 2048 bytes, block 10 page 2 is (640 + 2) * 2048 = 0x141000. The result has 64 bits because
// start() hands the low word and the bits above it to different registers.
uint64_t pageAddr(uint32_t block, uint32_t page) {
  return (uint64_t{block} * G::kPagesPerBlock + page) * G::kMain;
}

// One transfer request as the driver would set it up; tests bend a field to
// make it inconsistent.
struct Request {
  bool program = false;
  uint64_t addr = 0;
  uint32_t byteCount = 0;
  DmaDescriptor main, spare;
  // These go into the channel registers only. start() stores the descriptors at the fixed
  // addresses whatever is set here, so an address outside RAM tests the engine's own check and not
  // the host's copy.
  uint32_t mainDescAddr = kMainDescAddr, spareDescAddr = kSpareDescAddr;
  // False leaves the channel control register unwritten, so DmaCtrl starts a transfer that the
  // flash DMA side was not prepared for.
  bool arm = true;
  // The flash I/O and the flash DMA each hold a split word, and the two must be equal. Zero in
  // both asks for a plain transfer, zero in one is a mismatch, and both are refused.
  uint32_t fioDsm = kDsmWord, fdmaDsm = kDsmWord;
  // A nonzero word replaces the whole default, so a test that bends one bit must supply the others
  // too. start() still ORs the high address bits into it.
  uint32_t nandCtrl = 0;  // 0: the driver's read or program control word
  uint32_t extCtrl = 0;   // the NAND controller's ExtCtrl
  bool bch8 = false;      // FioCtrl asks for 8-bit BCH
};

// Completion words, read and cleared in the driver's order.
struct Completion {
  // irqBefore is the outcome of the bounded wait, 1 if the flag rose and 0 if it did not. irqAfter
  // is the register itself, read once both channel statuses have been zeroed.
  uint32_t irqBefore, irqAfter;
  uint32_t mainStatus, spareStatus, eccRpt, dmaStatus, nandInt, nandStatus;
};

// start() and complete() belong together: start() clears the NAND done flag and the channel
// statuses but not DmaStatus or EccRpt, which complete() clears after latching them. A test that
// starts twice without complete() in between has to clear those two itself or the second transfer
// is refused.
class FlashPath : public fwtest::BoardTest {
 protected:
  void SetUp() override {
    // Start-up: flash DMA enabled in the I2S block, then device set-up's
    // BCH-on writes.
    wr(kI2sMode, rd(kI2sMode) & ~0xAu);
    setBch(true);
  }

  void wr(uint32_t addr, uint32_t value) { b().writeRegister(addr, value); }
  uint32_t rd(uint32_t addr) { return b().readRegister(addr); }

  // Switching on writes both split words and sets 0x54 in FioCtrl while clearing 0x20. Switching
  // off touches FioCtrl alone: 0x54 becomes (0x54 | 0x10) & ~0x6C = 0x10, and the split words stay
  // as they are, because a raw transfer is still a split one.
  void setBch(bool on) {
    const uint32_t ctrl = rd(kFioCtrl);
    if (on) {
      wr(kFioDsmCtrl, kDsmWord);
      wr(kFioCtrl, (ctrl | 0x54) & ~0x20u);
      wr(kFdmaDsmCtrl, kDsmWord);
    } else {
      wr(kFioCtrl, (ctrl | 0x10) & ~0x6Cu);
    }
  }

  // The flash FIFO is the source of both descriptors on a read and the destination of both on a
  // program, with the RAM buffer on the other side. Two pages give a byte count of 4224, a main
  // descriptor of 4096 and a spare one of 128; the sizes must add up this way or the request is
  // refused.
  Request request(bool program, uint64_t addr, uint32_t pages, uint32_t main_buf,
                  uint32_t spare_buf) {
    Request r;
    r.program = program;
    r.addr = addr;
    r.byteCount = pages * G::kPageBytes;
    const uint32_t fifo = kFifo;
    r.main = {program ? main_buf : fifo, program ? fifo : main_buf, 0, kMainRptAddr,
              pages * G::kMain, program ? kProgramDescCtrl : kReadDescCtrl};
    // The spare descriptor carries no control bits of its own, which is why the control-word cases
    // bend the main descriptor only. Its next field of 0 ends the chain.
    r.spare = {program ? spare_buf : fifo, program ? fifo : spare_buf, 0, kSpareRptAddr,
               pages * G::kSpare, 0};
    return r;
  }

  void putDescriptor(uint32_t addr, const DmaDescriptor& d) {
    if (!b().inRam(addr, DmaDescriptor::kBytes)) return;
    // This is the descriptor's order in memory: six words, 24 bytes, within the 32-byte line
    // reserved for it. The status field is the address of the report word, not a status.
    const uint32_t w[6] = {d.src, d.dest, d.next, d.status, d.size, d.ctrl};
    b().writeBytes(addr, w, sizeof w);
  }

  // The driver's order: NAND control word, descriptors, arming, DmaAddr,
  // then DmaCtrl, whose write starts the transfer.
  void start(const Request& r) {
    // Only bit 0, the done flag, is dropped. Left standing it would look like the completion of
    // the new transfer, and the model refuses a start that finds it set.
    wr(kNandInt, rd(kNandInt) & ~1u);
    // DmaAddr takes 32 bits, so the next two address bits travel in the NAND control word. Address
    // 1 << 32 gives hi = 1 and a DmaAddr of 0; without this step it would silently become page 0.
    const uint32_t hi = static_cast<uint32_t>(r.addr >> 32) & 3;
    const uint32_t ctrl = r.nandCtrl ? r.nandCtrl : r.program ? kProgramCtrl : kReadCtrl;
    wr(kNandCtrl, ctrl | (hi << NandCtrl::kCtrlAddressHiShift));
    wr(kNandExtCtrl, r.extCtrl);
    if (r.bch8) wr(kFioCtrl, rd(kFioCtrl) | FlashIo::kBch8Bits);
    wr(kFioDsmCtrl, r.fioDsm);
    wr(kFdmaDsmCtrl, r.fdmaDsm);
    putDescriptor(kMainDescAddr, r.main);
    putDescriptor(kSpareDescAddr, r.spare);
    // Both channel words must be zero before the start. An old done bit would keep IrqStatus high,
    // and the wait in complete() would return before the new data has moved.
    wr(kFdmaMainStatus, 0);
    wr(kFdmaSpareStatus, 0);
    wr(kFdmaMainDesc, r.mainDescAddr);
    wr(kFdmaSpareDesc, r.spareDescAddr);
    if (r.arm) wr(kFdmaMainCtrl, 0xC0000000);
    wr(kFioDmaAddr, static_cast<uint32_t>(r.addr));
    // The length shares the DmaCtrl word with the start and direction bits, so it is masked to its
    // field before the OR. A read of one page writes 0x86800000 | 0x840 = 0x86800840.
    const uint32_t n = r.byteCount & FlashIo::kTxByteCountMask;
    wr(kFioDmaCtrl, (r.program ? 0xC6C00000 : 0x86800000) | n);
  }

  // The driver's waits: poll a done flag until it rises (bounded here).
  bool waitIrq() {
    // With K completion polls the flag stays low for K reads and rises on the one after, so the
    // loop must make K + 1 reads. For K = 3 the fourth read succeeds; a bound of i < K would
    // report a timeout on a healthy transfer.
    for (unsigned i = 0; i <= b().flashCompletionPolls(); ++i) {
      if (rd(kFdmaIrqStatus) & 1) return true;
    }
    return false;
  }
  // The counterpart of waitIrq() for NAND commands. They do not raise the flash DMA flag, so
  // waiting on IrqStatus after an erase or reset would run out.
  bool waitNand() {
    for (unsigned i = 0; i <= b().flashCompletionPolls(); ++i) {
      if (rd(kNandInt) & NandCtrl::kCmdDoneInt) return true;
    }
    return false;
  }

  // Completion in the order of the driver's read: flash DMA wait, flash I/O
  // latches, NAND wait.
  Completion complete() {
    Completion c{};
    // This one wait serves all the reads below. The poll that raises the flag posts every
    // completion word together, so DmaStatus, NandInt and NAND Status need no polling of their
    // own.
    c.irqBefore = waitIrq() ? 1 : 0;
    c.mainStatus = rd(kFdmaMainStatus);
    // Each word is latched first and zeroed next, as the zero destroys the value. IrqStatus
    // follows the two channel statuses and drops when both are zero, which irqAfter records.
    wr(kFdmaMainStatus, 0);
    c.spareStatus = rd(kFdmaSpareStatus);
    wr(kFdmaSpareStatus, 0);
    c.irqAfter = rd(kFdmaIrqStatus);
    c.eccRpt = rd(kFioEccRpt);
    // Clearing EccRpt and DmaStatus here is what lets the next start() go ahead; leftover bits in
    // either make the model refuse the transfer.
    wr(kFioEccRpt, 0);
    c.dmaStatus = rd(kFioDmaStatus);
    wr(kFioDmaStatus, 0);
    c.nandInt = rd(kNandInt);
    // Writing the latched value back without bit 0 clears the done flag and keeps the other bits
    // of the register.
    wr(kNandInt, c.nandInt & ~1u);
    EXPECT_EQ(rd(kNandCmd) & 0xF, 0u) << "no command pending after a transfer";
    // NAND Status is read last and only after a done flag has been seen. An earlier read counts as
    // a violation, because the word could still belong to the previous operation.
    c.nandStatus = rd(kNandStatus);
    return c;
  }

  Completion transfer(bool program, uint64_t addr, uint32_t pages, uint32_t main_buf,
                      uint32_t spare_buf) {
    start(request(program, addr, pages, main_buf, spare_buf));
    return complete();
  }

  // Issues one NAND command and returns its status word. A ctrl of 0 leaves NandCtrl as it stands.
  // The done flag is cleared before the command is written, since a command that meets the flag
  // still set is a violation.
  uint32_t command(uint32_t ctrl, uint32_t cmd_word) {
    wr(kNandInt, 0);
    if (ctrl) wr(kNandCtrl, ctrl);
    wr(kNandCmd, cmd_word);
    EXPECT_TRUE(waitNand()) << "command done";
    EXPECT_EQ(rd(kNandCmd) & 0xF, 0u) << "command code returns to 0";
    return rd(kNandStatus);
  }

  // The block address goes out twice, in DmaAddr and in the command word, and the controller
  // refuses the erase if they name different blocks. A block start has its low bits clear, so the
  // command code can share the word: block 300 is 0x2580000.
  uint32_t erase(uint32_t block, uint32_t ctrl = kEraseCtrl) {
    const uint32_t addr = static_cast<uint32_t>(pageAddr(block, 0));
    wr(kFioDmaAddr, addr);
    return command(ctrl, addr | NandCtrl::kCmdErase);
  }

  // Reads the array directly, main area first and spare behind it, without using the controller's
  // registers. It adds no entry to the chip log, which the tests that count log entries depend on.
  std::array<uint8_t, G::kPageBytes> cells(uint32_t block, uint32_t page) {
    std::array<uint8_t, G::kPageBytes> p;
    chip().readRaw(block, page, p.data());
    return p;
  }

  NandChip& chip() { return b().nandChip(); }
  FlashIo& fio() { return *b().device<FlashIo>(); }

};

// The parity an ECC program stores in slot bytes 6-15 of each sector.
Bytes withParity(const Bytes& main_page, Bytes spare_page) {
  // A codeword covers 512 main bytes and the first 6 bytes of the sector's 16-byte spare slot; the
  // 10 parity bytes fill the rest of the slot. Sector 2 takes main bytes 1024-1535 and spare bytes
  // 32-37, and its parity lands in 38-47. The spare page is a by-value copy, so the caller's bytes
  // stay as they were.
  for (uint32_t s = 0; s < G::kSectors; ++s) {
    uint8_t data[Bch6::kDataBytes];
    std::memcpy(data, main_page.data() + s * G::kSectorMain, G::kSectorMain);
    std::memcpy(data + G::kSectorMain, spare_page.data() + s * G::kSlot, G::kSlotData);
    bch6().encode(data, spare_page.data() + s * G::kSlot + G::kSlotData);
  }
  return spare_page;
}

// at + n must not exceed the buffer's size; nothing here checks it.
Bytes slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// ---------------------------------------------------------------------------
// Page transfers: what the caller asks for (the rest comes from 0xFF scratch
// on a program, as the driver supplies it), one or four pages, BCH on or off.

enum class Shape { kMainOnly, kSpareOnly, kBoth };

struct TransferCase {
  const char* name;
  uint32_t pages;
  // Which areas carry random bytes. The other area is still transferred, filled with 0xFF, which
  // leaves erased cells as they are.
  Shape shape;
  bool ecc;
};
// GoogleTest finds PrintTo by argument lookup and uses it in failure messages. Without it a
// parameter would be shown as a dump of its raw bytes.
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class SplitTransfer : public FlashPath, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(SplitTransfer, ProgramLandsInTheCellsAndReadsBack) {
  const TransferCase& tc = GetParam();
  // Starting at page 2, four pages end at page 5. The run stays inside one block and within the
  // four-page limit, and leaves page 63 erased for the comparison below.
  const uint32_t block = 10, first = 2, n = tc.pages;
  const Bytes main = tc.shape == Shape::kSpareOnly ? Bytes(n * G::kMain, 0xFF)
                                                   : randomBytes(n * G::kMain, 1);
  const Bytes spare = tc.shape == Shape::kMainOnly ? Bytes(n * G::kSpare, 0xFF)
                                                   : randomBytes(n * G::kSpare, 2);
  const uint32_t main_buf = b().putBytes(main), spare_buf = b().putBytes(spare);
  // BCH is chosen before the program because parity is computed as the page is stored. The read
  // below uses the same setting, so what was written with parity is also decoded.
  setBch(tc.ecc);

  const Completion p = transfer(true, pageAddr(block, first), n, main_buf, spare_buf);
  EXPECT_EQ(p.irqBefore, 1u);
  EXPECT_EQ(p.irqAfter, 0u) << "IrqStatus drops once both channel statuses are zeroed";
  // A status word is the done bits plus the bytes that channel moved. For four pages that is 8192
  // on the main channel and 256 on the spare one, while DmaStatus below counts the sum, 8448.
  EXPECT_EQ(p.mainStatus, kDone | n * G::kMain);
  EXPECT_EQ(p.spareStatus, kDone | n * G::kSpare);
  EXPECT_EQ(p.dmaStatus, FlashIo::kDmaDone | n * G::kPageBytes);
  EXPECT_EQ(p.eccRpt, 0u);
  EXPECT_EQ(p.nandInt & 1, 1u);
  EXPECT_EQ(p.nandStatus, NandStatus::kOk);
  EXPECT_EQ(b().read32(kMainRptAddr), p.mainStatus) << "report word";
  EXPECT_EQ(b().read32(kSpareRptAddr), p.spareStatus);

  std::vector<Bytes> stored_spare;
  for (uint32_t i = 0; i < n; ++i) {
    const auto c = cells(block, first + i);
    const Bytes page_main = slice(main, i * G::kMain, G::kMain);
    Bytes want_spare = slice(spare, i * G::kSpare, G::kSpare);
    // With ECC on, the cells do not hold the caller's slot bytes 6-15: parity replaces them. The
    // expected page is therefore built with the encoder and kept, because the read returns the
    // stored parity too.
    if (tc.ecc) want_spare = withParity(page_main, want_spare);
    EXPECT_EQ(Bytes(c.begin(), c.begin() + G::kMain), page_main) << "main of page " << i;
    EXPECT_EQ(Bytes(c.begin() + G::kMain, c.end()), want_spare) << "spare of page " << i;
    stored_spare.push_back(want_spare);
  }
  // Page 63 is not written in this test and serves as the picture of an erased page. The
  // comparison shows that the program stopped after n pages.
  EXPECT_TRUE(cells(block, first + n) == cells(block, 63)) << "the next page stays erased";

  const uint32_t rmain = b().alloc(n * G::kMain), rspare = b().alloc(n * G::kSpare);
  const Completion r = transfer(false, pageAddr(block, first), n, rmain, rspare);
  EXPECT_EQ(r.mainStatus, kDone | n * G::kMain);
  EXPECT_EQ(r.spareStatus, kDone | n * G::kSpare);
  EXPECT_EQ(r.dmaStatus, FlashIo::kDmaDone | n * G::kPageBytes);
  EXPECT_EQ(r.eccRpt, 0u) << "a clean page decodes without correction";
  EXPECT_EQ(r.nandStatus, NandStatus::kOk);
  EXPECT_EQ(b().bytes(rmain, n * G::kMain), main);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(b().bytes(rspare + i * G::kSpare, G::kSpare), stored_spare[i]) << "page " << i;
  }

  const auto& log = chip().log();
  // The log holds n programs followed by n reads, one entry a page. With four pages, entry 1 is
  // the program of page 3 and entry 5 the read of that same page.
  ASSERT_EQ(log.size(), 2 * n);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(log[i].op, NandOp::Program);
    EXPECT_EQ(log[n + i].op, NandOp::Read);
    EXPECT_EQ(log[i].block, block);
    EXPECT_EQ(log[n + i].page, first + i);
    EXPECT_EQ(log[i].area, NandArea::kBoth) << "a split transfer moves both areas";
    EXPECT_EQ(log[i].ecc, tc.ecc);
    EXPECT_EQ(log[n + i].ecc, tc.ecc);
    // The parity that an ECC program adds to the spare area does not count as carried data. A
    // main-only program therefore reports the main area alone, with BCH on as well as off.
    const int carried = tc.shape == Shape::kMainOnly ? NandArea::kMain
                        : tc.shape == Shape::kSpareOnly ? NandArea::kSpare : NandArea::kBoth;
    EXPECT_EQ(log[i].dataAreas, carried) << "the areas whose bytes programmed cells";
  }
}

// The last argument turns each case's name into the test's suffix. GoogleTest requires these names
// to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SplitTransfer, ::testing::Values(
    TransferCase{"OnePageMainRaw", 1, Shape::kMainOnly, false},
    TransferCase{"OnePageSpareRaw", 1, Shape::kSpareOnly, false},
    TransferCase{"OnePageBothRaw", 1, Shape::kBoth, false},
    TransferCase{"OnePageMainEcc", 1, Shape::kMainOnly, true},
    TransferCase{"OnePageSpareEcc", 1, Shape::kSpareOnly, true},
    TransferCase{"OnePageBothEcc", 1, Shape::kBoth, true},
    TransferCase{"FourPagesMainRaw", 4, Shape::kMainOnly, false},
    TransferCase{"FourPagesSpareRaw", 4, Shape::kSpareOnly, false},
    TransferCase{"FourPagesBothRaw", 4, Shape::kBoth, false},
    TransferCase{"FourPagesMainEcc", 4, Shape::kMainOnly, true},
    TransferCase{"FourPagesSpareEcc", 4, Shape::kSpareOnly, true},
    TransferCase{"FourPagesBothEcc", 4, Shape::kBoth, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The chip's page cache holds at most four pages of one block. A transfer
// beyond that is a violation; the model still carries it out page by page.
struct ReachCase {
  const char* name;
  uint32_t block, page, pages;
  // Part of the expected violation text, searched for as a substring.
  const char* violation;
};
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class TransferReach : public FlashPath, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(TransferReach, MoreThanFourPagesOrTwoBlocksIsAViolation) {
  const ReachCase& tc = GetParam();
  expect_no_violations_ = false;
  const Bytes main = randomBytes(tc.pages * G::kMain, 3), spare(tc.pages * G::kSpare, 0xFF);
  // BCH is off so that the stored main and spare bytes are the plain ones that were sent.
  setBch(false);
  transfer(true, pageAddr(tc.block, tc.page), tc.pages, b().putBytes(main), b().putBytes(spare));
  ASSERT_EQ(b().violations().size(), 1u);
  EXPECT_NE(b().violations()[0].find(tc.violation), std::string::npos) << b().violations()[0];
  // The running page index counts across block borders. Block 20, page 63 with two pages gives
  // 1280 + 63 + 1 = 1344, which is block 21, page 0; five pages from page 8 end at 1292, which is
  // block 20, page 12.
  const uint32_t last = tc.block * G::kPagesPerBlock + tc.page + tc.pages - 1;
  const auto c = cells(last / G::kPagesPerBlock, last % G::kPagesPerBlock);
  EXPECT_EQ(Bytes(c.begin(), c.begin() + G::kMain), slice(main, (tc.pages - 1) * G::kMain, G::kMain))
      << "the last page still lands where the running page index puts it";
}

INSTANTIATE_TEST_SUITE_P(Table, TransferReach, ::testing::Values(
    ReachCase{"TwoPagesAcrossABlockBoundary", 20, 63, 2, "crosses from block 20 into block 21"},
    ReachCase{"FivePages", 20, 8, 5, "moves 5 pages"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// ECC report: clean, corrected, uncorrectable, erased; the report block is
// the sector index within the transfer.

struct EccCase {
  const char* name;
  uint32_t pages;      // of the read
  uint32_t flipPage;   // page of the read carrying the flips
  uint32_t sector;
  uint32_t flips;
  bool erased;         // the page was never programmed
  bool ecc;            // BCH on for the read
  // The sector number in the low bits counts over the whole transfer, four sectors a page. Page 1,
  // sector 3 is 1 * 4 + 3 = 7.
  uint32_t want;       // EccRpt
  bool dataIntact;     // main data read back as programmed
};
void PrintTo(const EccCase& c, std::ostream* os) { *os << c.name; }

class EccReport : public FlashPath, public ::testing::WithParamInterface<EccCase> {};

TEST_P(EccReport, ReportWordAndData) {
  const EccCase& tc = GetParam();
  const uint32_t block = 33, n = tc.pages;
  const Bytes main = randomBytes(n * G::kMain, 5);
  Bytes spare(n * G::kSpare, 0xFF);
  // The program runs with BCH on, as SetUp() left it, even for the raw-read case. Parity has to be
  // in the cells before the flips are added, or the decoder would have nothing to correct against.
  if (!tc.erased) {
    transfer(true, pageAddr(block, 0), n, b().putBytes(main), b().putBytes(spare));
  }
  if (tc.flips) chip().addFlips(block, tc.flipPage, tc.sector, tc.flips);
  // From here on the setting applies to the read alone. The raw case thus reads a damaged page
  // that does have parity, and must report nothing.
  setBch(tc.ecc);

  const uint32_t rmain = b().alloc(n * G::kMain), rspare = b().alloc(n * G::kSpare);
  const Completion r = transfer(false, pageAddr(block, 0), n, rmain, rspare);
  EXPECT_EQ(r.eccRpt, tc.want);
  EXPECT_EQ(r.dmaStatus, FlashIo::kDmaDone | n * G::kPageBytes) << "ECC trouble is no DMA error";
  const Bytes got = b().bytes(rmain, n * G::kMain);
  if (tc.erased) {
    EXPECT_EQ(got, Bytes(n * G::kMain, 0xFF));
    EXPECT_EQ(b().bytes(rspare, n * G::kSpare), Bytes(n * G::kSpare, 0xFF))
        << "an erased page keeps 0xFF at slot byte 6, which the driver's erased-page rule reads";
  } else if (tc.dataIntact) {
    EXPECT_EQ(got, main);
  } else {
    // The byte offset of the failed sector within the transfer's main data: page 0, sector 1
    // starts at 512, and page 1, sector 0 at 2048. The failed sector must differ from what was
    // written, and all bytes before it must match.
    const size_t at = tc.flipPage * G::kMain + tc.sector * G::kSectorMain;
    EXPECT_NE(slice(got, at, G::kSectorMain), slice(main, at, G::kSectorMain))
        << "the raw bytes of the failed sector are delivered";
    EXPECT_EQ(slice(got, 0, at), slice(main, 0, at)) << "the sectors before it are intact";
  }
}

// Six and seven flips bracket the strength of the code: six are still corrected, seven are not. In
// the erased page all sectors hold the same 0xFF bytes and fail alike, yet the report names sector
// 0, so the first failing sector is the one that counts.
INSTANTIATE_TEST_SUITE_P(Table, EccReport, ::testing::Values(
    EccCase{"Clean", 1, 0, 0, 0, false, true, 0, true},
    EccCase{"OneFlipCorrected", 1, 0, 2, 1, false, true, FlashIo::kEccCorrected | 2, true},
    EccCase{"SixFlipsCorrected", 2, 1, 3, 6, false, true, FlashIo::kEccCorrected | 7, true},
    EccCase{"SevenFlipsUncorrectable", 1, 0, 1, 7, false, true, FlashIo::kEccFailed | 1, false},
    EccCase{"SevenFlipsSecondPage", 2, 1, 0, 7, false, true, FlashIo::kEccFailed | 4, false},
    EccCase{"ErasedPage", 1, 0, 0, 0, true, true, FlashIo::kEccFailed, true},
    EccCase{"RawReadReportsNothing", 1, 0, 1, 7, false, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One sector corrected and a later one failed: both bits, the failed sector
// named.
TEST_F(FlashPath, EccReportCarriesBothBitsWhenOneSectorFailsAndOneIsCorrected) {
  const Bytes main = randomBytes(G::kMain, 6), spare(G::kSpare, 0xFF);
  transfer(true, pageAddr(40, 5), 1, b().putBytes(main), b().putBytes(spare));
  chip().addFlips(40, 5, 0, 2);
  // Nine flips are beyond the six the code can correct, whereas the two in sector 0 are within it.
  // One read thus meets both outcomes.
  chip().addFlips(40, 5, 3, 9);
  const Completion r = transfer(false, pageAddr(40, 5), 1, b().alloc(G::kMain), b().alloc(G::kSpare));
  // The corrected sector comes first in the page, but its number 0 gives way to the failed
  // sector's 3. Software that sees both bits must take the number as the failed sector's.
  EXPECT_EQ(r.eccRpt, FlashIo::kEccFailed | FlashIo::kEccCorrected | 3u);
}

// ---------------------------------------------------------------------------
// Status words of program and erase.

enum class Fault { kNone, kFail, kWriteProtectLine, kCtrlWriteProtect };

struct StatusCase {
  const char* name;
  bool erase;
  Fault fault;
  uint32_t want;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class OperationStatus : public FlashPath, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(OperationStatus, StatusWordAndCells) {
  const StatusCase& tc = GetParam();
  const uint32_t block = 77, page = 9;
  const Bytes main = randomBytes(G::kMain, 7), spare = randomBytes(G::kSpare, 8);
  // With BCH off no parity is mixed in, so the cells can be compared with main and spare simply
  // joined together.
  setBch(false);
  // An erase needs a programmed page to work on. On a blank one, an erase that did nothing would
  // look the same as one that succeeded.
  if (tc.erase) {
    transfer(true, pageAddr(block, page), 1, b().putBytes(main), b().putBytes(spare));
  }
  const auto before = cells(block, page);
  // The fault is armed after the page has been set up, so it strikes the operation under test and
  // not the preparing program.
  if (tc.fault == Fault::kFail) {
    if (tc.erase) chip().failErase(block); else chip().failProgram(block, page);
  }
  if (tc.fault == Fault::kWriteProtectLine) b().device<NandCtrl>()->setWriteProtect(true);

  uint32_t status;
  // The default control word still has WriteProtect set.
  constexpr uint32_t kProtectedCtrl = kDefaultCtrl | NandCtrl::kCtrlWriteStatusUpdate;
  // The protected word keeps the status update on: 0x03E00360 | 0x400 = 0x03E00760. Without it the
  // refusal would not reach NAND Status and the test would read an older word.
  if (tc.erase) {
    status = erase(block, tc.fault == Fault::kCtrlWriteProtect ? kProtectedCtrl : kEraseCtrl);
  } else {
    Request r = request(true, pageAddr(block, page), 1, b().putBytes(main), b().putBytes(spare));
    // SpareEnable is added because a split transfer without it is refused by the controller. The
    // request would then never reach the chip, whose protection is being tested.
    if (tc.fault == Fault::kCtrlWriteProtect) r.nandCtrl = kProtectedCtrl | NandCtrl::kCtrlSpareEnable;
    start(r);
    const Completion c = complete();
    status = c.nandStatus;
    // The DMA side and the chip report separately. A program that the chip fails or refuses still
    // shows a full byte count and no DMA error, so a caller that checks DmaStatus alone would miss
    // the failure.
    EXPECT_EQ(c.dmaStatus, FlashIo::kDmaDone | G::kPageBytes) << "the data did travel";
  }
  EXPECT_EQ(status, tc.want);

  const auto after = cells(block, page);
  const Bytes programmed = [&] {
    Bytes p = main;
    p.insert(p.end(), spare.begin(), spare.end());
    return p;
  }();
  const Bytes got(after.begin(), after.end());
  switch (tc.fault) {
    case Fault::kNone:
      EXPECT_EQ(got, tc.erase ? Bytes(G::kPageBytes, 0xFF) : programmed);
      break;
    case Fault::kFail:
      if (tc.erase) {
        EXPECT_TRUE(after == before) << "a failed erase leaves the block";
      } else {
        EXPECT_NE(got, programmed) << "a failed program leaves the page incomplete";
      }
      break;
    // Covers both kinds of protection, the chip's input line and the control word's bit. They
    // differ in how they are set but have the same effect on the cells.
    default:
      EXPECT_TRUE(after == before) << "nothing done under write protection";
  }
  ASSERT_FALSE(chip().log().empty());
  // A protected operation is logged as well: it reached the chip, and the chip answered with the
  // protected status. That sets it apart from a controller refusal, which leaves no log entry.
  EXPECT_EQ(chip().log().back().op, tc.erase ? NandOp::Erase : NandOp::Program);
  EXPECT_EQ(chip().log().back().status, tc.want);
}

INSTANTIATE_TEST_SUITE_P(Table, OperationStatus, ::testing::Values(
    StatusCase{"ProgramGood", false, Fault::kNone, NandStatus::kOk},
    StatusCase{"ProgramFails", false, Fault::kFail, NandStatus::kFail},
    StatusCase{"ProgramWriteProtectLine", false, Fault::kWriteProtectLine, NandStatus::kProtected},
    StatusCase{"ProgramWithWriteProtectBit", false, Fault::kCtrlWriteProtect, NandStatus::kProtected},
    StatusCase{"EraseGood", true, Fault::kNone, NandStatus::kOk},
    StatusCase{"EraseFails", true, Fault::kFail, NandStatus::kFail},
    StatusCase{"EraseWriteProtectLine", true, Fault::kWriteProtectLine, NandStatus::kProtected},
    StatusCase{"EraseWithWriteProtectBit", true, Fault::kCtrlWriteProtect, NandStatus::kProtected}),
    [](const auto& info) { return std::string(info.param.name); });

// A multi-page program stops at the page the chip refuses.
TEST_F(FlashPath, ProgramStopsAtTheFailingPage) {
  setBch(false);
  chip().failProgram(50, 1);
  const Bytes main = randomBytes(3 * G::kMain, 9), spare(3 * G::kSpare, 0xFF);
  const Completion c = transfer(true, pageAddr(50, 0), 3, b().putBytes(main), b().putBytes(spare));
  EXPECT_EQ(c.nandStatus, NandStatus::kFail);
  // Page 0 succeeds and page 1 fails, which makes two entries. The status word belongs to the page
  // that failed, and the page after it must still match the erased page 63.
  EXPECT_EQ(chip().log().size(), 2u) << "page 2 is never programmed";
  EXPECT_EQ(cells(50, 2), cells(50, 63));
}

TEST_F(FlashPath, ProgramAndEraseOfAFactoryBadBlockAreViolations) {
  expect_no_violations_ = false;
  chip().markFactoryBad(5);
  setBch(false);
  transfer(false, pageAddr(5, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare));
  EXPECT_TRUE(b().violations().empty()) << "reading the markers is what software must do";
  // The page is all 0xFF, which would change no cell. The program is a violation all the same,
  // because the rule concerns the block and not the data.
  const Bytes page(G::kMain, 0xFF), spare(G::kSpare, 0xFF);
  transfer(true, pageAddr(5, 2), 1, b().putBytes(page), b().putBytes(spare));
  ASSERT_EQ(b().violations().size(), 1u);
  EXPECT_NE(b().violations()[0].find("factory-bad block 5"), std::string::npos) << b().violations()[0];
  erase(5);
  // Violations pile up in the list: the program is entry 0 and the erase entry 1.
  ASSERT_EQ(b().violations().size(), 2u);
  EXPECT_NE(b().violations()[1].find("erase"), std::string::npos) << b().violations()[1];
}

// ---------------------------------------------------------------------------
// Requests the hardware could not carry out still complete, with error bits,
// and move nothing.

struct BadCase {
  const char* name;
  // Applied to a finished and valid two-page request just before the start, so what it changes is
  // what is wrong with the request. It may look at the direction, as each case runs for a program
  // and for a read.
  void (*bend)(Request&);
  // Compared in full with the transfer's error text. Where a request breaks several rules this
  // fixes their order: zero bytes also disagrees with the descriptor sizes, but the byte count is
  // what gets reported.
  const char* reason;  // the rule the bent request breaks first
  bool violation = false;  // a rule the driver must keep: the refusal is also a violation
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class InconsistentRequest
    : public FlashPath,
      public ::testing::WithParamInterface<std::tuple<BadCase, bool>> {};

TEST_P(InconsistentRequest, CompletesWithErrorBitsAndMovesNothing) {
  const auto& [bc, program] = GetParam();
  setBch(true);
  // The buffers are filled for a read as well. If a refused read did move data, it would overwrite
  // these bytes and the comparison with main_before would show it.
  const uint32_t main_buf = b().putBytes(randomBytes(2 * G::kMain, 10));
  const uint32_t spare_buf = b().putBytes(randomBytes(2 * G::kSpare, 11));
  const Bytes main_before = b().bytes(main_buf, 2 * G::kMain);
  Request r = request(program, pageAddr(100, 4), 2, main_buf, spare_buf);
  bc.bend(r);
  start(r);
  const Completion c = complete();

  EXPECT_EQ(c.irqBefore, 1u) << "the completion wait wakes";
  EXPECT_EQ(c.irqAfter, 0u);
  // An exact match: the done bit and the error bit with no byte count, since nothing moved. The
  // done bit must be there, or a caller polling for completion would not wake up.
  EXPECT_EQ(c.dmaStatus, FlashIo::kDmaDone | FlashIo::kAddrError);
  EXPECT_NE(c.mainStatus & FlashDma::kAddrError, 0u);
  EXPECT_NE(c.spareStatus & FlashDma::kAddrError, 0u);
  EXPECT_EQ(c.nandInt & 1, 1u);
  // The top bit marks a status word that comes from the controller. The chip has logged nothing,
  // so the word cannot be an answer from it.
  EXPECT_NE(c.nandStatus & 0x80000000u, 0u);
  EXPECT_EQ(c.eccRpt, 0u);
  EXPECT_TRUE(chip().log().empty()) << "the chip never saw the request";
  EXPECT_EQ(b().bytes(main_buf, 2 * G::kMain), main_before);
  EXPECT_EQ(fio().lastTransfer().error, bc.reason);
  if (bc.violation) {
    // Set only for the cases that expect a violation and only after the transfer. For the others
    // the fixture's setting stays as it was, since their refusal is not meant to be one.
    expect_no_violations_ = false;
    ASSERT_EQ(b().violations().size(), 1u) << fwtest::violationText(b());
    // rfind with position 0 can match only at the start of the text, so this is a test for the
    // prefix. What follows the reason is left open.
    EXPECT_EQ(b().violations()[0].rfind(std::string("flash transfer refused: ") + bc.reason, 0), 0u)
        << b().violations()[0];
  }
}

// The memory side of a descriptor: the source of a program, the destination of a read.
uint32_t& ramSide(Request& r, DmaDescriptor& d) { return r.program ? d.src : d.dest; }

constexpr const char* kByteCount = "byte count is not a whole number of pages";
constexpr const char* kSizes = "descriptor sizes do not match the byte count";
constexpr const char* kAddress = "flash address is not a page start inside the device";

// Each case starts from two pages: 4224 bytes, cut into 4096 and 128. PartialPage makes it 4736,
// no multiple of 2112; MainDescriptorShort leaves the total alone but cuts the main part to 3584.
// RunsPastTheLastPage starts on a valid page, the device's last, so it is the second page that
// falls outside.
INSTANTIATE_TEST_SUITE_P(Table, InconsistentRequest, ::testing::Combine(::testing::Values(
    BadCase{"PartialPage", [](Request& r) { r.byteCount += G::kSectorMain; }, kByteCount},
    BadCase{"ZeroBytes", [](Request& r) { r.byteCount = 0; }, kByteCount},
    BadCase{"MainDescriptorShort", [](Request& r) { r.main.size -= G::kSectorMain; }, kSizes},
    BadCase{"SpareDescriptorEmpty", [](Request& r) { r.spare.size = 0; }, kSizes},
    BadCase{"DescriptorsForOtherPageCount", [](Request& r) { r.main.size = 3 * G::kMain; r.spare.size = G::kSpare; },
            kSizes},
    BadCase{"NotAPageStart", [](Request& r) { r.addr += G::kSectorMain; }, kAddress},
    BadCase{"BeyondTheDevice", [](Request& r) { r.addr = kDeviceMainBytes; }, kAddress},
    BadCase{"AddressHighSet", [](Request& r) { r.addr |= uint64_t{1} << 32; }, kAddress},
    BadCase{"RunsPastTheLastPage", [](Request& r) { r.addr = kDeviceMainBytes - G::kMain; }, kAddress},
    BadCase{"NotArmed", [](Request& r) { r.arm = false; },
            "flash DMA channel not armed in descriptor mode"},
    BadCase{"MainDescriptorOutsideRam", [](Request& r) { r.mainDescAddr = kOutsideRam; },
            "main descriptor outside RAM"},
    BadCase{"SpareDescriptorOutsideRam", [](Request& r) { r.spareDescAddr = kOutsideRam; },
            "spare descriptor outside RAM"},
    BadCase{"FifoOnTheWrongSide", [](Request& r) { std::swap(r.main.src, r.main.dest); },
            "the flash FIFO is not the device side of both descriptors"},
    BadCase{"DirectionBitWrong", [](Request& r) { r.main.ctrl ^= 0x00C00000; },
            "main descriptor direction disagrees with DmaCtrl"},
    BadCase{"BufferOutsideRam", [](Request& r) {
      (r.main.src == kFifo ? r.main.dest : r.main.src) = Board::kRamSize - 0x100; },
            "descriptor buffer outside RAM"},
    // The flash DMA moves page data only to and from 8-byte aligned memory;
    // 4-byte alignment, enough for its bus words, is not.
    BadCase{"MainBufferOnAWordBoundary", [](Request& r) { ramSide(r, r.main) += 4; },
            "main buffer is not 8-byte aligned", true},
    BadCase{"SpareBufferOnAnOddAddress", [](Request& r) { ramSide(r, r.spare) += 1; },
            "spare buffer is not 8-byte aligned", true},
    BadCase{"ReportWordOutsideRam", [](Request& r) { r.main.status = kOutsideRam; },
            "report word outside RAM"},
    BadCase{"ChainedDescriptor", [](Request& r) { r.spare.next = kMainDescAddr; },
            "chained descriptors are not supported by the flash FIFO"},
    BadCase{"PlainMode", [](Request& r) { r.fioDsm = r.fdmaDsm = 0; },
            "plain transfer: no memory-side flash DMA request exists for it"},
    BadCase{"SplitOnOneSideOnly", [](Request& r) { r.fdmaDsm = 0; },
            "split words of the flash I/O and the flash DMA differ"},
    BadCase{"JumpSizesOfALargerSpare", [](Request& r) { r.fioDsm = r.fdmaDsm = 0x80000095; },
            "split jump sizes do not cut 512 + 16-byte sectors"},
    BadCase{"EightBitBch", [](Request& r) { r.bch8 = true; },
            "8-bit BCH needs a 128-byte spare area"},
    BadCase{"SpareDoubled", [](Request& r) { r.extCtrl = NandCtrl::kExtSpareDouble; },
            "SpareDouble set, but this chip has 64 spare bytes a page"},
    BadCase{"FifoAddressSteps", [](Request& r) { r.main.ctrl &= ~DmaDescriptor::kNoBusAddrInc; },
            "main descriptor steps the flash FIFO address (NoBusAddrInc clear)"},
    BadCase{"NoCompletionRaised", [](Request& r) { r.main.ctrl &= ~DmaDescriptor::kIrqOnDone; },
            "main descriptor raises no completion (IrqOnDone clear)"},
    BadCase{"BusWidthsDiffer", [](Request& r) { r.main.ctrl ^= 1u << DmaDescriptor::kBusDataShift; },
            "flash I/O bus width (BusXfrSize) differs from the main descriptor's BusDataSize"},
    BadCase{"BurstsDiffer", [](Request& r) { r.main.ctrl |= DmaDescriptor::kBusBlockMask; },
            "flash I/O burst (BurstBlockSize) differs from the main descriptor's BusBlockSize"},
    BadCase{"NoSpareEnable", [](Request& r) {
      // A nonzero nandCtrl replaces the default, so the word is rebuilt from the one for this
      // direction with a single bit removed. Starting from the other direction's word could break
      // a second rule.
      r.nandCtrl = (r.program ? kProgramCtrl : kReadCtrl) & ~NandCtrl::kCtrlSpareEnable; },
            "split transfer without SpareEnable in the NAND control word"},
    BadCase{"TwoRowAddressCycles", [](Request& r) {
      r.nandCtrl = (r.program ? kProgramCtrl : kReadCtrl) & ~NandCtrl::kCtrlPageAddrThree; },
            "control word gives two row address cycles; this chip takes three"},
    BadCase{"OneColumnAddressCycle", [](Request& r) {
      r.nandCtrl = (r.program ? kProgramCtrl : kReadCtrl) & ~NandCtrl::kCtrlColumnAddrTwo; },
            "control word gives one column address cycle; this chip takes two"},
    BadCase{"AnotherCapacity", [](Request& r) {
      // The driver's words hold 6 in the field at bit 4 (the 0x60 in 0x360 and 0x560). Here it
      // becomes 5, so 0x07E00560 turns into 0x07E00550.
      r.nandCtrl = ((r.program ? kProgramCtrl : kReadCtrl) & ~NandCtrl::kCtrlChipSizeMask) | (5u << 4); },
            "control word names another capacity than this 4 Gbit chip (FlashChipSize)"}),
    ::testing::Bool()),
    [](const auto& info) {
      // Each case runs twice, so its name alone would not be unique. The direction is appended, as
      // in ZeroBytesProgram and ZeroBytesRead.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Program" : "Read");
    });

// ---------------------------------------------------------------------------
// Injected DMA errors.

struct DmaErrorCase {
  const char* name;
  FlashIo::DmaDirection dir;
  // True: the fault is used up by the first transfer it hits. False: it keeps hitting each
  // matching transfer.
  bool once;
  bool programFails, firstReadFails, secondReadFails;
};
void PrintTo(const DmaErrorCase& c, std::ostream* os) { *os << c.name; }

class DmaError : public FlashPath, public ::testing::WithParamInterface<DmaErrorCase> {};

TEST_P(DmaError, HitsTheChosenTransfers) {
  const DmaErrorCase& tc = GetParam();
  setBch(true);
  fio().injectDmaError(60, 7, tc.dir, tc.once);
  const Bytes main = randomBytes(4 * G::kMain, 12), spare(4 * G::kSpare, 0xFF);
  const uint32_t mb = b().putBytes(main), sb = b().putBytes(spare);
  const auto failed = [](const Completion& c) {
    // A hit shows on both sides, as a read error in DmaStatus and as a bus error in the main
    // channel. EccRpt is left out on purpose: after a failed program the reads below meet erased
    // pages, which report ECC trouble without being DMA errors.
    return c.dmaStatus == (FlashIo::kDmaDone | FlashIo::kReadError) &&
           (c.mainStatus & FlashDma::kBusError) != 0;
  };
  const Completion p = transfer(true, pageAddr(60, 4), 4, mb, sb);  // pages 4-7
  EXPECT_EQ(failed(p), tc.programFails);
  // The fault sits on page 7, the last of the four, and yet page 4 stays erased. The whole
  // transfer is given up before its first page, not cut off at the bad one.
  EXPECT_EQ(cells(60, 4) == cells(60, 63), tc.programFails) << "a failed program moves nothing";
  EXPECT_EQ(p.irqBefore, 1u);
  // A transfer that misses the page is never hit.
  const Completion other = transfer(false, pageAddr(60, 8), 1, b().alloc(G::kMain), b().alloc(G::kSpare));
  EXPECT_FALSE(failed(other));
  const Completion r1 = transfer(false, pageAddr(60, 7), 1, b().alloc(G::kMain), b().alloc(G::kSpare));
  // This read covers pages 6 and 7, so it hits the fault with its second page. For ReadOnce the
  // read before it has already used the fault up, and this one succeeds.
  const Completion r2 = transfer(false, pageAddr(60, 6), 2, b().alloc(G::kMain * 2), b().alloc(G::kSpare * 2));
  EXPECT_EQ(failed(r1), tc.firstReadFails);
  EXPECT_EQ(failed(r2), tc.secondReadFails);
}

INSTANTIATE_TEST_SUITE_P(Table, DmaError, ::testing::Values(
    DmaErrorCase{"AnyAlways", FlashIo::DmaDirection::kAny, false, true, true, true},
    DmaErrorCase{"AnyOnce", FlashIo::DmaDirection::kAny, true, true, false, false},
    DmaErrorCase{"ReadOnce", FlashIo::DmaDirection::kRead, true, false, true, false},
    DmaErrorCase{"ReadAlways", FlashIo::DmaDirection::kRead, false, false, true, true},
    DmaErrorCase{"ProgramAlways", FlashIo::DmaDirection::kProgram, false, true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Driver slips that the real engines would turn into early, stale or mixed
// results: the model names them.

enum class Slip {
  kCommandWithDoneFlagSet,    // reset issued before the last done flag was cleared
  kTransferWithDoneFlagSet,   // page transfer likewise
  kTransferWithChannelStatus, // flash DMA channel statuses not cleared when arming
  kTransferWithDmaStatus,     // the flash I/O DmaStatus latch skipped
  kTransferWithEccRpt,        // the EccRpt latch skipped after a read that reported
  kTransferBeforeDone,        // next transfer without any wait
  kCommandBeforeDone,         // erase, then reset without a wait
  kStatusReadBeforeDone,      // program, then NAND Status without a wait
  kEccRptReadBeforeDone,      // read, then EccRpt without a wait
  kIdReadBeforeDone,          // read ID, then ID without a wait
  kStatusClearedBeforeDone,   // DmaStatus latched and cleared before its done flag
  kDmaStatusReadDuringErase,  // a page transfer's word read while an erase runs
  kProgramWithoutStatusUpdate,
  kEraseWithoutStatusUpdate,
  kEraseWithTwoRowCycles,     // refused by the controller, no violation
  kEraseWithOtherDmaAddr,     // likewise: DmaAddr names another block
};

struct SlipCase {
  const char* name;
  Slip slip;
  const char* violation;  // part of the expected text; null: none
  bool refused;           // the second transfer completes as refused
};
void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.name; }

class DriverSlip : public FlashPath, public ::testing::WithParamInterface<SlipCase> {
 protected:
  // Every completion word of the last transfer except the one named is
  // cleared; then the engine is armed again and the transfer restarted.
  void restartLeaving(uint32_t reg_addr) {
    // The words must have been posted before they can be cleared. Clearing them while the transfer
    // is pending would be a different slip, StatusClearedBeforeDone, and would add a second
    // violation.
    ASSERT_TRUE(waitIrq());
    for (uint32_t a : {kFdmaMainStatus, kFdmaSpareStatus,
                       kFioDmaStatus, kFioEccRpt,
                       kNandInt}) {
      if (a == reg_addr) continue;
      // The two channel words count as one kind of leftover, so when the spare status is to
      // remain, the main one remains too.
      if (a == kFdmaMainStatus && reg_addr == kFdmaSpareStatus) continue;
      wr(a, 0);
    }
    rearm();
  }
  void rearm() {
    wr(kFdmaMainCtrl, 0xC0000000);
    // DmaCtrl still holds the direction and length written by start(). Writing it back with the
    // enable bit repeats the same transfer, and the descriptor registers keep their addresses.
    wr(kFioDmaCtrl, rd(kFioDmaCtrl) | FlashIo::kDmaEnable);
  }
};

TEST_P(DriverSlip, IsNamed) {
  const SlipCase& tc = GetParam();
  expect_no_violations_ = false;
  setBch(false);
  const Bytes main = randomBytes(G::kMain, 20), spare(G::kSpare, 0xFF);
  const uint32_t mb = b().putBytes(main), sb = b().putBytes(spare);
  // A good program first leaves Status at the chip's good word.
  transfer(true, pageAddr(90, 0), 1, mb, sb);
  ASSERT_TRUE(b().violations().empty());
  Request r = request(true, pageAddr(90, 1), 1, mb, sb);
  // Taken after the first good program, so that the slip's own transfers can be counted. Refused
  // ones are included, hence the difference of two further down.
  const uint32_t transfers = fio().transferCount();

  switch (tc.slip) {
    case Slip::kCommandWithDoneFlagSet:
      // The program above ended in complete(), which cleared the done flag. Writing 1 raises it
      // again, the state a caller leaves behind by not clearing it.
      wr(kNandInt, 1);
      wr(kNandCmd, NandCtrl::kCmdReset);
      break;
    case Slip::kTransferWithDoneFlagSet:
      start(r);
      restartLeaving(kNandInt);
      break;
    case Slip::kTransferWithChannelStatus:
      start(r);
      restartLeaving(kFdmaSpareStatus);
      break;
    case Slip::kTransferWithDmaStatus:
      start(r);
      restartLeaving(kFioDmaStatus);
      break;
    case Slip::kTransferWithEccRpt:
      // Block 91 has not been programmed, so with BCH on its read leaves a nonzero EccRpt. A raw
      // read would leave it at 0, and there would be nothing to forget.
      setBch(true);  // a read of an erased page reports it uncorrectable
      start(request(false, pageAddr(91, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare)));
      restartLeaving(kFioEccRpt);
      break;
    case Slip::kTransferBeforeDone:
      start(r);
      rearm();
      break;
    case Slip::kCommandBeforeDone:
      wr(kFioDmaAddr, static_cast<uint32_t>(pageAddr(92, 0)));
      wr(kNandCtrl, kEraseCtrl);
      wr(kNandCmd, static_cast<uint32_t>(pageAddr(92, 0)) | NandCtrl::kCmdErase);
      wr(kNandCmd, NandCtrl::kCmdReset);
      break;
    case Slip::kStatusReadBeforeDone:
      start(r);
      // The value is dropped because the read itself is the slip. No done flag has been polled
      // since the start, so the word may still be the earlier program's.
      rd(kNandStatus);
      break;
    case Slip::kEccRptReadBeforeDone:
      start(request(false, pageAddr(90, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare)));
      rd(kFioEccRpt);
      break;
    case Slip::kIdReadBeforeDone:
      wr(kNandCmd, NandCtrl::kCmdReadId);
      rd(kNandId);
      break;
    case Slip::kStatusClearedBeforeDone:
      start(r);
      wr(kFioDmaStatus, 0);
      break;
    case Slip::kDmaStatusReadDuringErase:
      wr(kFioDmaAddr, static_cast<uint32_t>(pageAddr(92, 0)));
      wr(kNandCtrl, kEraseCtrl);
      wr(kNandCmd, static_cast<uint32_t>(pageAddr(92, 0)) | NandCtrl::kCmdErase);
      rd(kFioDmaStatus);
      break;
    case Slip::kProgramWithoutStatusUpdate: {
      chip().failProgram(90, 1);
      r.nandCtrl = kProgramCtrl & ~NandCtrl::kCtrlWriteStatusUpdate;
      start(r);
      // Status still holds the good word of the first program, since this one was told not to
      // update it. The chip's own log shows the failure that the register does not.
      EXPECT_EQ(complete().nandStatus, NandStatus::kOk) << "the stale word hides the failure";
      EXPECT_EQ(chip().log().back().status, NandStatus::kFail);
      break;
    }
    case Slip::kEraseWithoutStatusUpdate:
      chip().failErase(90);
      EXPECT_EQ(erase(90, kEraseCtrl & ~NandCtrl::kCtrlWriteStatusUpdate), NandStatus::kOk);
      EXPECT_EQ(chip().log().back().status, NandStatus::kFail);
      break;
    case Slip::kEraseWithTwoRowCycles:
      // The controller refuses the erase before the chip sees it. Its status word says so, which
      // is why no violation is expected here.
      EXPECT_EQ(erase(90, kEraseCtrl & ~NandCtrl::kCtrlPageAddrThree), NandCtrl::kControllerFailed);
      EXPECT_NE(cells(90, 0), cells(90, 63)) << "nothing erased";
      break;
    case Slip::kEraseWithOtherDmaAddr:
      // erase() would write a DmaAddr that agrees with the command, so this case sets block 91
      // itself and calls command() with block 90.
      wr(kFioDmaAddr, static_cast<uint32_t>(pageAddr(91, 0)));
      EXPECT_EQ(command(kEraseCtrl, static_cast<uint32_t>(pageAddr(90, 0)) | NandCtrl::kCmdErase),
                NandCtrl::kControllerFailed);
      EXPECT_NE(cells(90, 0), cells(90, 63)) << "nothing erased";
      break;
  }

  if (tc.refused) {
    // Both the original and the restarted transfer are counted, though the second moves nothing.
    EXPECT_EQ(fio().transferCount(), transfers + 2);
    EXPECT_NE(fio().lastTransfer().error, "") << "the restarted transfer is refused";
    const Completion c = complete();
    EXPECT_EQ(c.dmaStatus, FlashIo::kDmaDone | FlashIo::kAddrError) << "and still completes";
  }
  if (!tc.violation) {
    EXPECT_TRUE(b().violations().empty());
    return;
  }
  // Exactly one entry is demanded: a slip must be named once and must not set off further reports
  // as a consequence.
  ASSERT_EQ(b().violations().size(), 1u) << fwtest::violationText(b());
  EXPECT_NE(b().violations()[0].find(tc.violation), std::string::npos) << b().violations()[0];
}

// The DmaStatus text can be checked by hand: 0x01000840 is the done bit 0x01000000 plus 0x840 =
// 2112 bytes, one page with its spare area.
INSTANTIATE_TEST_SUITE_P(Table, DriverSlip, ::testing::Values(
    SlipCase{"CommandWithDoneFlagSet", Slip::kCommandWithDoneFlagSet, "command-done flag", false},
    SlipCase{"TransferWithDoneFlagSet", Slip::kTransferWithDoneFlagSet, "uncleared status bits of the last operation: NAND command-done flag", true},
    SlipCase{"TransferWithChannelStatus", Slip::kTransferWithChannelStatus, "uncleared status bits of the last operation: flash DMA channel status", true},
    SlipCase{"TransferWithDmaStatus", Slip::kTransferWithDmaStatus, "uncleared status bits of the last operation: DmaStatus 0x01000840", true},
    SlipCase{"TransferWithEccRpt", Slip::kTransferWithEccRpt, "uncleared status bits of the last operation: EccRpt 0x40000000", true},
    SlipCase{"TransferBeforeDone", Slip::kTransferBeforeDone, "flash transfer started before the last operation was seen done", true},
    SlipCase{"CommandBeforeDone", Slip::kCommandBeforeDone, "NAND command 0x2 issued before the last operation was seen done", false},
    SlipCase{"StatusReadBeforeDone", Slip::kStatusReadBeforeDone, "NAND Status read before the done flag of the page transfer was seen", false},
    SlipCase{"EccRptReadBeforeDone", Slip::kEccRptReadBeforeDone, "EccRpt read before the done flag of the page transfer was seen", false},
    SlipCase{"IdReadBeforeDone", Slip::kIdReadBeforeDone, "NAND ID read before the done flag of the NAND command was seen", false},
    SlipCase{"StatusClearedBeforeDone", Slip::kStatusClearedBeforeDone, "DmaStatus written while the page transfer was still pending", false},
    SlipCase{"DmaStatusReadDuringErase", Slip::kDmaStatusReadDuringErase, "DmaStatus read before the done flag of the NAND command was seen", false},
    SlipCase{"ProgramWithoutStatusUpdate", Slip::kProgramWithoutStatusUpdate, "WriteStatusUpdate", false},
    SlipCase{"EraseWithoutStatusUpdate", Slip::kEraseWithoutStatusUpdate, "WriteStatusUpdate", false},
    SlipCase{"EraseWithTwoRowCycles", Slip::kEraseWithTwoRowCycles, nullptr, false},
    SlipCase{"EraseWithOtherDmaAddr", Slip::kEraseWithOtherDmaAddr, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Completion takes K polls of a done flag; any done flag of the operation
// counts, and the next poll posts every completion word at once.

enum class Flag { kNandInterrupt, kDmaStatus, kIrqStatus, kMainStatus };

struct PollCase {
  const char* name;
  unsigned polls;     // K
  bool erase;         // else a page read
  Flag flag;          // polled K times
  bool counts;        // the flag belongs to the operation
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class CompletionPolls : public FlashPath, public ::testing::WithParamInterface<PollCase> {
 protected:
  // One call makes one register read and so counts as one poll. Tests that count polls must not
  // call it an extra time.
  bool done(Flag f) {
    switch (f) {
      case Flag::kNandInterrupt: return (rd(kNandInt) & NandCtrl::kCmdDoneInt) != 0;
      case Flag::kDmaStatus: return (rd(kFioDmaStatus) & FlashIo::kDmaDone) != 0;
      case Flag::kIrqStatus: return (rd(kFdmaIrqStatus) & 1) != 0;
      case Flag::kMainStatus: return (rd(kFdmaMainStatus) & FlashDma::kDone) != 0;
    }
    return false;
  }
};

TEST_P(CompletionPolls, DoneFlagRisesOnThePollAfterK) {
  const PollCase& tc = GetParam();
  b().setFlashCompletionPolls(tc.polls);
  setBch(false);
  if (tc.erase) {
    wr(kFioDmaAddr, static_cast<uint32_t>(pageAddr(7, 0)));
    wr(kNandCtrl, kEraseCtrl);
    wr(kNandCmd, static_cast<uint32_t>(pageAddr(7, 0)) | NandCtrl::kCmdErase);
  } else {
    start(request(false, pageAddr(7, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare)));
  }
  // These K reads must all be low. The read that follows is number K + 1 and is the first that may
  // see the flag.
  for (unsigned i = 0; i < tc.polls; ++i) EXPECT_FALSE(done(tc.flag)) << "poll " << i;
  if (tc.counts) {
    EXPECT_TRUE(done(tc.flag)) << "the poll after K";
  } else {
    EXPECT_FALSE(done(tc.flag)) << "a transfer's flag never rises for a command";
    // With K = 2, three reads of IrqStatus have gone by already. If they counted, NandInt would be
    // up at once; instead it stays low for two reads of its own, and waitNand() sees it on the
    // third.
    for (unsigned i = 0; i < tc.polls; ++i) {
      EXPECT_FALSE(done(Flag::kNandInterrupt)) << "the other flag's polls did not count";
    }
  }
  if (tc.erase) {
    EXPECT_TRUE(waitNand());
    EXPECT_EQ(rd(kNandStatus), NandStatus::kOk);
    wr(kNandInt, 0);
  } else {
    // The flag polled above is not consumed by reading it, so complete() finds the operation
    // finished and all words in place, whichever flag was used.
    const Completion c = complete();
    EXPECT_EQ(c.dmaStatus, FlashIo::kDmaDone | G::kPageBytes);
    EXPECT_EQ(c.mainStatus, kDone | G::kMain);
    EXPECT_EQ(c.nandInt & 1, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CompletionPolls, ::testing::Values(
    PollCase{"ReadNandInterruptOnePoll", 1, false, Flag::kNandInterrupt, true},
    PollCase{"ReadDmaStatusTwoPolls", 2, false, Flag::kDmaStatus, true},
    PollCase{"ReadIrqStatusThreePolls", 3, false, Flag::kIrqStatus, true},
    PollCase{"ReadMainChannelStatusFivePolls", 5, false, Flag::kMainStatus, true},
    PollCase{"EraseNandInterruptFourPolls", 4, true, Flag::kNandInterrupt, true},
    PollCase{"EraseIgnoresTheFlashDmaFlag", 2, true, Flag::kIrqStatus, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With K = 0 an operation completes on its start: for tests that read the
// registers without polling.
TEST_F(FlashPath, ZeroPollsCompleteOnTheStart) {
  b().setFlashCompletionPolls(0);
  start(request(false, pageAddr(7, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare)));
  // Read with no poll in between. With K above 0 this would be the StatusReadBeforeDone slip; with
  // K = 0 the operation is already over.
  EXPECT_EQ(rd(kNandStatus), NandStatus::kOk);
  EXPECT_EQ(rd(kFdmaIrqStatus), 1u);
  complete();
}

// ---------------------------------------------------------------------------
// The I2S mode register must have FDMA-burst and DMA-boot-select cleared.

struct I2sCase {
  const char* name;
  uint32_t mode;
  bool violation;
};
void PrintTo(const I2sCase& c, std::ostream* os) { *os << c.name; }

class I2sMode : public FlashPath, public ::testing::WithParamInterface<I2sCase> {};

TEST_P(I2sMode, TransferIsAViolationWhileEitherBitIsSet) {
  expect_no_violations_ = false;
  // Overwrites the value set up by SetUp(), which had both bits cleared. Of the modes tried, 0x2
  // and 0x8 each hold one of the bits in question, 0xA holds both, and 0x5 holds neither.
  wr(kI2sMode, GetParam().mode);
  const Completion c = transfer(false, pageAddr(1, 0), 1, b().alloc(G::kMain), b().alloc(G::kSpare));
  EXPECT_EQ(c.irqBefore, 1u) << "the transfer still completes";
  // Unlike an inconsistent request, this one is carried out and merely reported, so a caller gets
  // no error bit as a warning.
  ASSERT_EQ(b().violations().size(), GetParam().violation ? 1u : 0u);
  if (GetParam().violation) {
    EXPECT_NE(b().violations()[0].find("I2S"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, I2sMode, ::testing::Values(
    I2sCase{"BothBitsAsOutOfReset", 0xA, true}, I2sCase{"FdmaBurstOnly", 0x2, true},
    I2sCase{"DmaBootSelectOnly", 0x8, true}, I2sCase{"BothCleared", 0x0, false},
    I2sCase{"OnlyOtherBits", 0x5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(I2sBlock, ModeRegisterComesOutOfResetWith0xA) {
  // Uses a board of its own without the fixture, whose SetUp() would clear the very bits whose
  // reset value is checked.
  Board b;
  Device* i2s = b.deviceAt(kI2sMode);
  ASSERT_NE(i2s, nullptr);
  EXPECT_EQ(i2s->read(I2s::kBitmuxMode24), 0xAu);
  i2s->write(I2s::kBitmuxMode24, 0x5);
  EXPECT_EQ(i2s->read(I2s::kBitmuxMode24), 0x5u);
  b.resetDevices();
  EXPECT_EQ(i2s->read(I2s::kBitmuxMode24), 0xAu);
}

// ---------------------------------------------------------------------------
// Flash soft reset: the clock block's SoftReset1 bits wired to the flash blocks.

struct ResetCase {
  const char* name;
  uint32_t softReset1;  // the word written to the clock block's SoftReset1
};
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class SoftReset : public FlashPath, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(SoftReset, HoldsTheFlashBlocksAndReleaseKeepsTheArray) {
  expect_no_violations_ = false;
  setBch(false);
  const Bytes main = randomBytes(G::kMain, 13), spare = randomBytes(G::kSpare, 14);
  transfer(true, pageAddr(3, 3), 1, b().putBytes(main), b().putBytes(spare));
  // Written after the transfer because start() sets ExtCtrl to 0. The values matter only in that
  // they are nonzero, so that a later 0 can be put down to the reset.
  wr(kNandTiming0, 0x03030503);
  wr(kNandExtCtrl, NandCtrl::kExtReadIdFive);

  const std::vector<uint32_t> regs = {
      kFioCtrl, kFioDsmCtrl,
      kFioDmaAddr, kNandCtrl,
      kNandTiming0, kNandExtCtrl,
      kNandStatus, kFdmaDsmCtrl,
      kFdmaMainDesc, kFdmaSpareDesc};
  // If a register were already 0 here, the checks below would pass without a reset having taken
  // place.
  for (uint32_t a : regs) ASSERT_NE(rd(a), 0u) << std::hex << a << " set before the reset";

  wr(kSoftReset1, GetParam().softReset1);
  for (uint32_t a : regs) EXPECT_EQ(rd(a), 0u) << std::hex << a << " while held";
  wr(kFioCtrl, 0x54);
  EXPECT_EQ(rd(kFioCtrl), 0u) << "a block in reset ignores writes";

  const uint32_t transfers = fio().transferCount();
  wr(kFioDmaCtrl, 0x86800000 | G::kPageBytes);
  wr(kNandCmd, NandCtrl::kCmdReset);
  EXPECT_EQ(fio().transferCount(), transfers) << "nothing runs in reset";
  // One violation for the transfer and one for the command, in the order they were tried.
  ASSERT_EQ(b().violations().size(), 2u);
  EXPECT_NE(b().violations()[0].find("soft reset"), std::string::npos) << b().violations()[0];
  EXPECT_NE(b().violations()[1].find("soft reset"), std::string::npos) << b().violations()[1];
  // Empties the list so that the last check speaks only for what happens after the release.
  b().clearViolations();

  wr(kSoftReset1, 0);
  for (uint32_t a : regs) EXPECT_EQ(rd(a), 0u) << std::hex << a << " after the release";
  // SetUp() left this register at 0, and its own reset value is 0xA. Reading 0 therefore proves
  // that the flash reset did not reach the I2S block.
  EXPECT_EQ(rd(kI2sMode), 0u) << "the I2S block is not a flash block";

  // The array survives: set up again and read the page back.
  setBch(true);
  // FioCtrl comes out of reset as 0, so the two calls write 0x54 and then 0x10. The first also
  // restores the split words, which switching off leaves alone.
  setBch(false);
  const uint32_t rmain = b().alloc(G::kMain), rspare = b().alloc(G::kSpare);
  transfer(false, pageAddr(3, 3), 1, rmain, rspare);
  EXPECT_EQ(b().bytes(rmain, G::kMain), main);
  EXPECT_EQ(b().bytes(rspare, G::kSpare), spare);
  EXPECT_TRUE(b().violations().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SoftReset, ::testing::Values(
    ResetCase{"FlashReset", ClockResetBlock::kFlashReset},
    ResetCase{"FioReset1", ClockResetBlock::kFioReset1},
    ResetCase{"BothWithCfReset", ClockResetBlock::kFlashReset | ClockResetBlock::kCfReset |
                                     ClockResetBlock::kFioReset1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashPath, SoftResetWritesThatLeaveTheFlashBitsClearChangeNothing) {
  wr(kNandTiming0, 0x03030503);
  wr(kSoftReset1, ClockResetBlock::kCfReset);
  wr(kSoftReset1, 0);
  // A nonzero write to a neighbouring register must not be taken for a reset request. The checks
  // below would find cleared registers if it were.
  wr(kRct + 0x70, 0xB);  // another register of the clock block
  EXPECT_EQ(rd(kNandTiming0), 0x03030503u);
  EXPECT_EQ(rd(kFioDsmCtrl), kDsmWord);
}

// ---------------------------------------------------------------------------
// NAND commands: reset, the two read-ID forms, erase.

TEST_F(FlashPath, ResetCompletesOnItsCommandWrite) {
  // The low four bits are the command code and are 0 here, so this write stores address bits and
  // starts nothing. The single log entry below confirms it.
  wr(kNandCmd, 0x1230);
  EXPECT_EQ(command(0, 0x1230 | NandCtrl::kCmdReset), NandStatus::kOk);
  EXPECT_EQ(rd(kNandCmd), 0x1230u) << "the address bits stay";
  ASSERT_EQ(chip().log().size(), 1u);
  EXPECT_EQ(chip().log()[0].op, NandOp::Reset);
}

struct IdCase {
  const char* name;
  bool readIdFour, readIdFive;
  uint32_t id, id5;
};
void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class ReadId : public FlashPath, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ReadId, AnswersTheChipBytes) {
  const IdCase& tc = GetParam();
  wr(kNandExtCtrl, tc.readIdFive ? NandCtrl::kExtReadIdFive : 0);
  // The four-byte form is a bit of the control word and the five-byte form a bit of ExtCtrl. The
  // default word has the first one set, so the other cases must clear it.
  const uint32_t ctrl = tc.readIdFour ? kDefaultCtrl : kDefaultCtrl & ~NandCtrl::kCtrlReadIdFour;
  EXPECT_EQ(command(ctrl, NandCtrl::kCmdReadId), NandStatus::kOk);
  EXPECT_EQ(rd(kNandId), tc.id);
  EXPECT_EQ(rd(kNandId5), tc.id5);
  EXPECT_EQ(chip().log().back().op, NandOp::ReadId);
}

// With neither form bit only two ID bytes arrive and the rest read as 0: 0x01DC0000. The five-byte
// form delivers the same first four bytes as the four-byte one and adds the fifth, 0x54, in a
// register of its own.
INSTANTIATE_TEST_SUITE_P(Table, ReadId, ::testing::Values(
    IdCase{"FourByteForm", true, false, 0x01DC9095, 0},
    IdCase{"FiveByteForm", false, true, 0x01DC9095, 0x54},
    IdCase{"NeitherFormBit", false, false, 0x01DC0000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashPath, EraseTakesTheBlockFromTheCommandAddress) {
  setBch(false);
  const Bytes main = randomBytes(G::kMain, 15);
  Bytes spare = randomBytes(G::kSpare, 16);
  spare[0] = 0xFF;  // the factory marker stays unwritten
  // Both neighbours are programmed with the same bytes as the target, so an erase that picked the
  // wrong block on either side would be noticed.
  for (uint32_t blk : {299u, 300u, 301u}) {
    transfer(true, pageAddr(blk, 1), 1, b().putBytes(main), b().putBytes(spare));
  }
  const auto neighbour = cells(299, 1);
  EXPECT_EQ(erase(300), NandStatus::kOk);
  // On completion the command code falls back to 0 and the address remains: block 300 reads back
  // as 0x2580000.
  EXPECT_EQ(rd(kNandCmd), static_cast<uint32_t>(pageAddr(300, 0)));
  EXPECT_EQ(rd(kFioDmaAddr), static_cast<uint32_t>(pageAddr(300, 0)))
      << "DmaAddr reads back as written (the driver's read-back loop)";
  EXPECT_EQ(cells(300, 1), cells(300, 63));
  EXPECT_TRUE(cells(299, 1) == neighbour && cells(301, 1) == neighbour);
  EXPECT_EQ(chip().log().back().op, NandOp::Erase);
  EXPECT_EQ(chip().log().back().block, 300u);

  // Beyond the device: refused by the controller, still completed.
  wr(kNandInt, 0);
  // An AddressHi of 1 with a command address of 0 names byte 1 << 32, past the end of the device.
  // The done flag still rises, so a caller waiting for it is not left hanging.
  wr(kNandCtrl, kEraseCtrl | (1u << NandCtrl::kCtrlAddressHiShift));
  wr(kNandCmd, NandCtrl::kCmdErase);
  EXPECT_TRUE(waitNand());
  EXPECT_EQ(rd(kNandStatus), NandCtrl::kControllerFailed);
  EXPECT_EQ(chip().log().back().block, 300u) << "the chip never saw it";
}

TEST_F(FlashPath, UnmodelledCommandCompletesAsRefusedAndIsAViolation) {
  expect_no_violations_ = false;
  // command() itself checks that the done flag rises and the code returns to 0, so even an unknown
  // code must complete in the usual way. The refusal shows only in the returned status.
  EXPECT_EQ(command(0, 0x5), NandCtrl::kControllerFailed);
  EXPECT_EQ(b().violations().size(), 1u);
}

}  // namespace
}  // namespace board
