// Page access and bad-block marking on the real image: transfers over every
// area from buffers at any offset, the results, messages and marking of good,
// failed and write-protected status words, ECC and DMA failures, the markers
// in the cells, a marker program that keeps failing, the order of a transfer's
// completion waits and the invalidate of what a read delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cp15_trace.h"
#include "fdma.h"
#include "nand_fixture.h"

namespace {

using board::NandOp;
using namespace nandtest;

bool hasMain(uint32_t area) { return area == kMainRaw || area == kMainEcc || area == kBothEcc; }
bool hasSpare(uint32_t area) { return area == kSpareRaw || area == kSpareEcc || area == kBothEcc; }

std::string programFailed(uint32_t block) {
  return "\r\nSivoNonOS_NandProgram failed (block " + std::to_string(block) + ")!";
}

class PageTest : public NandTest {
 protected:
  // A caller's buffer at `offset` bytes past a 32-byte boundary, with 64
  // guard bytes of a known pattern on each side.
  uint32_t guardedBuffer(uint32_t len, uint32_t offset) {
    const uint32_t base = b().alloc(len + offset + 128, 32);
    b().writeBytes(base, std::vector<uint8_t>(len + offset + 128, kGuard).data(), len + offset + 128);
    return base + 64 + offset;
  }
  void expectGuardsIntact(uint32_t buf, uint32_t len) {
    EXPECT_EQ(b().bytes(buf - 64, 64), std::vector<uint8_t>(64, kGuard)) << "bytes before the buffer";
    EXPECT_EQ(b().bytes(buf + len, 64), std::vector<uint8_t>(64, kGuard)) << "bytes after the buffer";
  }
  // Marked by this layer: the markers in the cells, or at least the table in RAM.
  bool markersWritten(uint32_t block) {
    return spareCells(block, 2)[0] == 0x00 && spareCells(block, 3)[0] == 0x00;
  }

  static constexpr uint8_t kGuard = 0x5A;
};

// ---------------------------------------------------------------- transfers

struct TransferCase {
  const char* name;
  uint32_t area, pages;
  uint32_t mainOff, spareOff;  // offset of the caller's buffers past a 32-byte boundary
  uint32_t block, page;
  const char* why = "";
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class Transfer : public PageTest, public ::testing::WithParamInterface<TransferCase> {};

// Data programmed from a buffer at any offset reaches the cells (with the
// controller's parity where ECC is on) and reads back into a buffer at the
// same offset, and the bytes next to the read buffer keep their values.
TEST_P(Transfer, ProgramAndReadBack) {
  const TransferCase& c = GetParam();
  const bool main = hasMain(c.area), spare = hasSpare(c.area), ecc = c.area >= kMainEcc;
  const uint32_t mainLen = c.pages * G::kMain, spareLen = c.pages * G::kSpare;
  const auto mainData = randomBytes(mainLen, 100 + c.area * 8 + c.mainOff);
  // Random spares, with every marker byte left unmarked: the system writes no factory markers.
  auto spareData = randomBytes(spareLen, 200 + c.area * 8 + c.spareOff);
  for (uint32_t i = 0; i < c.pages; ++i) spareData[i * G::kSpare] = 0xFF;

  uint32_t mainIn = 0, spareIn = 0;
  if (main) b().writeBytes(mainIn = guardedBuffer(mainLen, c.mainOff), mainData.data(), mainLen);
  if (spare) b().writeBytes(spareIn = guardedBuffer(spareLen, c.spareOff), spareData.data(), spareLen);
  EXPECT_EQ(program(c.block, c.page, c.pages, mainIn, spareIn, c.area), 0xE0) << "the status word; " << c.why;

  for (uint32_t i = 0; i < c.pages; ++i) {
    std::vector<uint8_t> e(G::kPageBytes, 0xFF);
    if (main) std::copy_n(mainData.begin() + i * G::kMain, G::kMain, e.begin());
    if (spare) std::copy_n(spareData.begin() + i * G::kSpare, G::kSpare, e.begin() + G::kMain);
    if (ecc) applyParity(e);
    EXPECT_EQ(cells(c.block, c.page + i), e) << "page " << c.page + i;
  }

  uint32_t mainOut = 0, spareOut = 0;
  if (main) mainOut = guardedBuffer(mainLen, c.mainOff);
  if (spare) spareOut = guardedBuffer(spareLen, c.spareOff);
  EXPECT_EQ(read(c.block, c.page, c.pages, mainOut, spareOut, c.area), 0) << c.why;
  if (main) {
    EXPECT_EQ(b().bytes(mainOut, mainLen), mainData);
    expectGuardsIntact(mainOut, mainLen);
  }
  if (spare) {
    std::vector<uint8_t> stored;
    for (uint32_t i = 0; i < c.pages; ++i) {
      const auto s = spareCells(c.block, c.page + i);
      stored.insert(stored.end(), s.begin(), s.end());
    }
    EXPECT_EQ(b().bytes(spareOut, spareLen), stored) << "the spare as stored, parity included";
    expectGuardsIntact(spareOut, spareLen);
  }
  EXPECT_EQ(ramState(c.block), kGood);
}

const TransferCase kTransferCases[] = {
    {"MainEccAt0", kMainEcc, 1, 0, 0, 100, 0},
    {"MainEccAt4", kMainEcc, 1, 4, 0, 100, 1},
    {"MainEccAt8", kMainEcc, 1, 8, 0, 100, 2},
    {"MainEccFourPagesAt16", kMainEcc, 4, 16, 0, 101, 60},
    {"MainRawTwoPagesAt4", kMainRaw, 2, 4, 0, 102, 7},
    {"SpareRawAt8", kSpareRaw, 1, 0, 8, 103, 0},
    {"SpareRawTwoPagesAt16", kSpareRaw, 2, 0, 16, 103, 4},
    {"SpareEccAt4", kSpareEcc, 1, 0, 4, 104, 9},
    {"BothEccAt0", kBothEcc, 1, 0, 0, 105, 0},
    {"BothEccThreePagesAt16And4", kBothEcc, 3, 16, 4, 105, 10},
    {"BothEccAt8And16", kBothEcc, 1, 8, 16, 4095, 63},
    {"BothEccTwoPagesAtOddOffsets", kBothEcc, 2, 3, 1, 106, 30,
     "the flash DMA refuses buffers off an 8-byte boundary: both parts go through the bounce buffer"},
};
INSTANTIATE_TEST_SUITE_P(Nand, Transfer, ::testing::ValuesIn(kTransferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A read buffer that shares cache lines with other data is never invalidated
// by line: the invalidate after the transfer would put the line's stale
// cached bytes back over the ones the DMA delivered (or the neighbours').
TEST_F(PageTest, ReadNeverInvalidatesALineItSharesWithOtherData) {
  const auto data = randomBytes(G::kMain, 3);
  ASSERT_EQ(program(110, 0, 1, b().putBytes(data, 32), 0, kMainEcc), 0xE0);
  for (uint32_t offset : {4u, 8u, 16u}) {
    const uint32_t buf = guardedBuffer(G::kMain, offset);
    board::Cp15Trace trace(b());
    EXPECT_EQ(read(110, 0, 1, buf, 0, kMainEcc), 0);
    const uint32_t first = buf & ~31u, last = (buf + G::kMain - 1) & ~31u;
    for (const auto& op : trace.ops()) {
      if (op.name() != "DCIMVAC" && op.name() != "DCCIMVAC") continue;
      const uint32_t line = op.value & ~31u;
      EXPECT_FALSE(line == first || line == last)
          << op.name() << " of the shared line 0x" << std::hex << line << " (offset " << std::dec << offset << ")";
    }
    EXPECT_EQ(b().bytes(buf, G::kMain), data) << "offset " << offset;
    expectGuardsIntact(buf, G::kMain);
  }
}

// ---------------------------------------------------------------- completion and cache order

// What one page transfer did, in order: entries of the four completion waits,
// every line invalidated by address, and the copies out of a bounce region,
// with the memory side of both descriptors as the flash DMA took them.
class TransferTimeline {
 public:
  enum class Kind { kWait, kInvalidate, kCopyOut };
  struct Event {
    Kind kind;
    std::string name;  // the wait's symbol
    uint32_t addr;     // the invalidated line, the copy's source
  };
  struct Delivered {
    uint32_t addr = 0, len = 0;
  };

  explicit TransferTimeline(board::Board& b) : b_(b), trace_(b) {
    for (const char* w : kWaits) waits_[b.sym(w)] = w;
    copyOut_ = b.sym("SivoRTSL_FioMemcpyFromAlign");
    trace_.onInstruction([this](uint32_t pc) { step(pc); });
  }

  // The four waits, by the driver's names.
  static constexpr const char* kWaits[] = {"SivoRTSL_NandWaitInt", "SivoRTSL_FioWaitCmdInt",
                                           "SivoRTSL_FioWaitDmaInt", "SivoRTSL_FDmaWaitInt"};

  const std::vector<Event>& events() { drain(); return events_; }
  std::vector<std::string> waitsEntered() {
    std::vector<std::string> out;
    for (const Event& e : events())
      if (e.kind == Kind::kWait) out.push_back(e.name);
    return out;
  }
  const Delivered& main() const { return main_; }
  const Delivered& spare() const { return spare_; }

 private:
  void step(uint32_t pc) {
    drain();
    if (auto it = waits_.find(pc); it != waits_.end()) {
      // The transfer was started before its first wait: its descriptors are in place.
      if (std::none_of(events_.begin(), events_.end(), [](const Event& e) { return e.kind == Kind::kWait; })) {
        const auto* fdma = b_.device<board::FlashDma>();
        main_ = descriptor(fdma->mainDescAddr());
        spare_ = descriptor(fdma->spareDescAddr());
      }
      events_.push_back({Kind::kWait, it->second, 0});
    }
    if (pc == copyOut_) events_.push_back({Kind::kCopyOut, "", b_.reg(UC_ARM_REG_R1)});
  }
  // Between two instructions at most one new CP15 operation has run.
  void drain() {
    for (; seen_ < trace_.ops().size(); ++seen_) {
      const board::Cp15Op& op = trace_.ops()[seen_];
      if (op.name() == "DCIMVAC") events_.push_back({Kind::kInvalidate, "", op.value & ~31u});
    }
  }
  // A read descriptor's memory side: its destination and size words.
  Delivered descriptor(uint32_t at) { return {b_.read32(at + 4), b_.read32(at + 16)}; }

  board::Board& b_;
  board::Cp15Trace trace_;
  std::map<uint32_t, std::string> waits_;
  uint32_t copyOut_ = 0;
  std::vector<Event> events_;
  size_t seen_ = 0;
  Delivered main_, spare_;
};

struct WaitOrderCase {
  const char* name;
  bool program;
  std::vector<std::string> order;
  const char* why;
};
void PrintTo(const WaitOrderCase& c, std::ostream* os) { *os << c.name; }

class WaitOrder : public PageTest, public ::testing::WithParamInterface<WaitOrderCase> {};

// The completion flags of a transfer are waited for in a fixed order, which
// differs between a program and a read.
TEST_P(WaitOrder, FourWaitsInOrder) {
  const WaitOrderCase& c = GetParam();
  constexpr uint32_t kBlock = 112;
  const uint32_t data = b().putBytes(randomBytes(G::kMain, 5), 32);
  if (!c.program) {
    ASSERT_EQ(program(kBlock, 0, 1, data, 0, kMainEcc), 0xE0);
  }
  TransferTimeline timeline(b());
  if (c.program) {
    EXPECT_EQ(program(kBlock, 0, 1, data, 0, kMainEcc), 0xE0);
  } else {
    EXPECT_EQ(read(kBlock, 0, 1, b().alloc(G::kMain, 32), 0, kMainEcc), 0);
  }
  EXPECT_EQ(timeline.waitsEntered(), c.order) << c.why;
}

const WaitOrderCase kWaitOrderCases[] = {
    {"Program", true,
     {"SivoRTSL_NandWaitInt", "SivoRTSL_FioWaitCmdInt", "SivoRTSL_FioWaitDmaInt", "SivoRTSL_FDmaWaitInt"},
     "a program: the device's ready first, the DMA last"},
    {"Read", false,
     {"SivoRTSL_FDmaWaitInt", "SivoRTSL_FioWaitCmdInt", "SivoRTSL_FioWaitDmaInt", "SivoRTSL_NandWaitInt"},
     "a read: the DMA first, the device's ready last"},
};
INSTANTIATE_TEST_SUITE_P(Nand, WaitOrder, ::testing::ValuesIn(kWaitOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadInvalidateCase {
  const char* name;
  uint32_t area, pages;
  uint32_t mainOff, spareOff;  // of the caller's buffers past a 32-byte boundary
  const char* why;
};
void PrintTo(const ReadInvalidateCase& c, std::ostream* os) { *os << c.name; }

class ReadInvalidate : public PageTest, public ::testing::WithParamInterface<ReadInvalidateCase> {};

// Lines the core cached before the DMA wrote memory would hide what it
// delivered: every line of each buffer the DMA delivered into is invalidated
// once the transfer is complete (after its four waits) and before anything
// reads it (the copy out of a bounce region, or the return to the caller).
TEST_P(ReadInvalidate, EveryDeliveredLineAfterTheWaitsBeforeTheCopy) {
  const ReadInvalidateCase& c = GetParam();
  constexpr uint32_t kBlock = 114, kPage = 3;
  const bool main = hasMain(c.area), spare = hasSpare(c.area);
  auto spareData = randomBytes(c.pages * G::kSpare, 7);
  for (uint32_t i = 0; i < c.pages; ++i) spareData[i * G::kSpare] = 0xFF;
  ASSERT_EQ(program(kBlock, kPage, c.pages, b().putBytes(randomBytes(c.pages * G::kMain, 6), 32),
                    b().putBytes(spareData, 32), kBothEcc), 0xE0);
  const uint32_t mainOut = main ? guardedBuffer(c.pages * G::kMain, c.mainOff) : 0;
  const uint32_t spareOut = spare ? guardedBuffer(c.pages * G::kSpare, c.spareOff) : 0;

  TransferTimeline timeline(b());
  EXPECT_EQ(read(kBlock, kPage, c.pages, mainOut, spareOut, c.area), 0);
  const auto& events = timeline.events();

  size_t lastWait = events.size();
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == TransferTimeline::Kind::kWait) lastWait = i;
  ASSERT_LT(lastWait, events.size()) << "no wait entered";
  // The parts the read hands on: the caller's areas, and the spare that the
  // ECC decode reads whatever the caller asked for.
  std::vector<std::pair<const char*, TransferTimeline::Delivered>> parts;
  if (main) parts.push_back({"main", timeline.main()});
  if (spare || c.area >= kMainEcc) parts.push_back({"spare", timeline.spare()});
  for (const auto& [which, delivered] : parts) {
    const TransferTimeline::Delivered* part = &delivered;
    ASSERT_NE(part->len, 0u) << which;
    // The first read of the delivered bytes: their copy out, or the end of the read.
    size_t readAt = events.size();
    for (size_t i = lastWait; i < events.size(); ++i)
      if (events[i].kind == TransferTimeline::Kind::kCopyOut && events[i].addr == part->addr) {
        readAt = i;
        break;
      }
    std::vector<uint32_t> missed;
    for (uint32_t line = part->addr & ~31u; line < part->addr + part->len; line += 32) {
      bool invalidated = false;
      for (size_t i = lastWait + 1; i < readAt; ++i)
        invalidated = invalidated || (events[i].kind == TransferTimeline::Kind::kInvalidate && events[i].addr == line);
      if (!invalidated) missed.push_back(line);
    }
    EXPECT_TRUE(missed.empty()) << c.why << ": " << missed.size() << " " << which
                                << " lines of the delivered buffer 0x" << std::hex << part->addr << "+0x"
                                << part->len << " not invalidated between the waits and their first read, from 0x"
                                << (missed.empty() ? 0 : missed.front());
  }
}

const ReadInvalidateCase kReadInvalidateCases[] = {
    {"MainIntoTheCallersBuffer", kMainEcc, 1, 0, 0, "the DMA delivers into the caller's buffer"},
    {"MainBounced", kMainEcc, 1, 4, 0, "the DMA delivers into the bounce region"},
    {"TwoPagesIntoTheCallersBuffer", kMainEcc, 2, 0, 0, "every line of a run of pages"},
    {"BothBounced", kBothEcc, 1, 8, 16, "main and spare each into their bounce region"},
    {"SpareRawIntoTheCallersBuffer", kSpareRaw, 1, 0, 0, "a raw spare read"},
};
INSTANTIATE_TEST_SUITE_P(Nand, ReadInvalidate, ::testing::ValuesIn(kReadInvalidateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- status words

enum class Fault { kNone, kFailPage, kWriteProtect };

struct ProgramStatusCase {
  const char* name;
  Fault fault;
  int result;
  bool failedLine;       // "...NandProgram failed (block N)!"
  bool recorded;         // the RAM table holds the block as late-developed bad
  bool markers;          // 0x00 markers in the cells
  const char* why;
};
void PrintTo(const ProgramStatusCase& c, std::ostream* os) { *os << c.name; }

class ProgramStatus : public PageTest, public ::testing::WithParamInterface<ProgramStatusCase> {};

TEST_P(ProgramStatus, ResultMessageAndMarking) {
  const ProgramStatusCase& c = GetParam();
  constexpr uint32_t kBlock = 120, kPage = 10;
  if (c.fault == Fault::kFailPage) chip().failProgram(kBlock, kPage);
  if (c.fault == Fault::kWriteProtect) nand().setWriteProtect(true);
  const size_t mark = consoleMark();

  EXPECT_EQ(program(kBlock, kPage, 1, b().putBytes(randomBytes(G::kMain, 1), 32), 0, kMainEcc), c.result)
      << c.why;
  EXPECT_EQ(consoleSince(mark).find(programFailed(kBlock)) != std::string::npos, c.failedLine)
      << consoleSince(mark);
  EXPECT_EQ(ramState(kBlock), c.recorded ? kLateBad : kGood);
  EXPECT_EQ(markersWritten(kBlock), c.markers);
}

const ProgramStatusCase kProgramStatusCases[] = {
    {"Good", Fault::kNone, 0xE0, false, false, false, "the status word itself"},
    {"Failed", Fault::kFailPage, -3, true, true, true, "FAIL bit and the controller's flag"},
    // The markers cannot be written either, but the block is recorded first.
    {"WriteProtected", Fault::kWriteProtect, -6, true, true, false, "bit 7 clear: write-protected"},
};
INSTANTIATE_TEST_SUITE_P(Nand, ProgramStatus, ::testing::ValuesIn(kProgramStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StatusWordCase {
  const char* name;
  uint32_t status;
  int result;
};
void PrintTo(const StatusWordCase& c, std::ostream* os) { *os << c.name; }

class StatusWord : public PageTest, public ::testing::WithParamInterface<StatusWordCase> {};

// A word is good only when nothing in it speaks of a failure, whatever the
// other bits say.
TEST_P(StatusWord, Decode) {
  EXPECT_EQ(callInt("NandStatusParse", {GetParam().status}), GetParam().result);
}

const StatusWordCase kStatusWordCases[] = {
    {"ReadyNotProtected", 0x000000E0, 0},
    {"ControllerFlagOnly", 0x800000E0, -3},
    {"FailWithFlag", 0x800000E1, -3},
    {"FailWithoutFlag", 0x000000E1, -3},
    {"CacheFailWithoutFlag", 0x000000E2, -3},
    {"WriteProtectedWithFlag", 0x80000060, -6},
    {"WriteProtectedWithoutFlag", 0x00000060, -6},
    {"NotReadyWithoutFlag", 0x00000080, -6},
    {"NotReadyWithFlag", 0x80000080, -6},
};
INSTANTIATE_TEST_SUITE_P(Nand, StatusWord, ::testing::ValuesIn(kStatusWordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The word an operation reads back decides its result, whatever bit 31 says:
// a device word that reports a failure fails without the controller's flag,
// and the flag fails a clean device word.
struct OperationStatusCase {
  const char* name;
  bool isErase;
  uint32_t status;      // the word the operation reads back (later operations read their own)
  int result;           // program: the code; erase: only its sign counts
  bool failedLine;      // "...failed (block N)!"
  bool marked;
  bool reset;
};
void PrintTo(const OperationStatusCase& c, std::ostream* os) { *os << c.name; }

class OperationStatus : public PageTest, public ::testing::WithParamInterface<OperationStatusCase> {};

TEST_P(OperationStatus, ResultMarkAndReset) {
  const OperationStatusCase& c = GetParam();
  constexpr uint32_t kBlock = 135;
  ASSERT_EQ(bbtExist(), 0);
  const uint32_t data = b().putBytes(randomBytes(G::kMain, 3), 32);
  bool injected = false;
  auto watch = atEntry("SivoRTSL_NandReadStatusResult", [this, &c, &injected] {
    if (!injected) nand().poke(board::NandCtrl::kStatus, c.status);
    injected = true;
  });
  chip().clearLog();
  const size_t mark = consoleMark();

  const int rc = c.isErase ? erase(kBlock) : program(kBlock, 8, 1, data, 0, kMainEcc);
  watch.reset();
  if (c.isErase) {
    EXPECT_EQ(rc < 0, c.result < 0) << rc;
  } else {
    EXPECT_EQ(rc, c.result);
  }
  const std::string line = std::string("\r\nSivoNonOS_Nand") + (c.isErase ? "Erase" : "Program") +
                           " failed (block " + std::to_string(kBlock) + ")!";
  EXPECT_EQ(consoleSince(mark).find(line) != std::string::npos, c.failedLine) << consoleSince(mark);
  EXPECT_EQ(ramState(kBlock), c.marked ? kLateBad : kGood);
  EXPECT_EQ(markersWritten(kBlock), c.marked);
  const auto log = ops();
  EXPECT_EQ(std::any_of(log.begin(), log.end(), [](const auto& e) { return e.op == NandOp::Reset; }), c.reset);
}

const OperationStatusCase kOperationStatusCases[] = {
    {"EraseFailBitWithoutFlag", true, 0x000000E1, -1, true, true, true},
    {"EraseNotReadyWithoutFlag", true, 0x00000080, -1, false, false, true},
    {"EraseWriteProtectedWithoutFlag", true, 0x00000060, -1, false, false, true},
    {"EraseFlagOnly", true, 0x800000E0, -1, false, false, true},
    {"EraseClean", true, 0x000000E0, 0, false, false, false},
    {"ProgramFailBitWithoutFlag", false, 0x000000E1, -3, true, true, false},
    {"ProgramWriteProtectedWithoutFlag", false, 0x00000060, -6, true, true, false},
    {"ProgramFlagOnly", false, 0x800000E0, -3, true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Nand, OperationStatus, ::testing::ValuesIn(kOperationStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- erase

struct EraseCase {
  const char* name;
  Fault fault;
  int before;           // the block's state in the table before the erase
  bool negative;        // the result
  bool failedLine;      // "...NandErase failed (block N)!"
  int after;
  bool reset;           // the device was reset after the erase
};
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class Erase : public PageTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(Erase, ResultMarkAndReset) {
  const EraseCase& c = GetParam();
  constexpr uint32_t kBlock = 130;
  ASSERT_EQ(bbtExist(), 0);
  if (c.before == kLateBad) {
    ASSERT_EQ(markBlock(kBlock), 0);
  }
  if (c.before == kInitialBad) {
    ASSERT_EQ(callInt("SivoNonOS_NandBbtUpdate", {kBlock, 0, 0}), 0);
  }
  ASSERT_EQ(ramState(kBlock), c.before);
  ASSERT_EQ(program(kBlock, 5, 1, b().putBytes(randomBytes(G::kMain, 2), 32), 0, kMainEcc), 0xE0);
  if (c.fault == Fault::kFailPage) chip().failErase(kBlock);
  if (c.fault == Fault::kWriteProtect) nand().setWriteProtect(true);
  chip().clearLog();
  const size_t mark = consoleMark();

  const int rc = erase(kBlock);
  EXPECT_EQ(rc < 0, c.negative) << rc;
  if (!c.negative) {
    EXPECT_EQ(rc, 0xE0);
  }
  EXPECT_EQ(consoleSince(mark).find("\r\nSivoNonOS_NandErase failed (block 130)!") != std::string::npos,
            c.failedLine) << consoleSince(mark);
  EXPECT_EQ(ramState(kBlock), c.after);
  const auto log = ops();
  const auto first_write = std::find_if(log.begin(), log.end(), [](const auto& e) { return e.op != NandOp::Read; });
  ASSERT_NE(first_write, log.end());
  EXPECT_EQ(first_write->op, NandOp::Erase) << "only the markers are read before the erase";
  EXPECT_EQ(std::any_of(log.begin(), log.end(), [](const auto& e) { return e.op == NandOp::Reset; }), c.reset);
  if (!c.negative) {
    EXPECT_TRUE(blockErased(kBlock));
  }
  if (c.fault != Fault::kNone) {
    EXPECT_FALSE(pageErased(kBlock, 5)) << "a failed erase leaves the block";
  }
  // The table copies agree with RAM.
  nand().setWriteProtect(false);
  EXPECT_EQ(mainCopy()->state(kBlock), c.after);
  EXPECT_EQ(mirrorCopy()->state(kBlock), c.after);
}

const EraseCase kEraseCases[] = {
    {"CleanOfAGoodBlock", Fault::kNone, kGood, false, false, kGood, false},
    {"CleanClearsALateMark", Fault::kNone, kLateBad, false, false, kGood, false},
    {"CleanKeepsAnInitialMark", Fault::kNone, kInitialBad, false, false, kInitialBad, false},
    {"FailedMarksTheBlock", Fault::kFailPage, kGood, true, true, kLateBad, true},
    {"FailedKeepsALateMark", Fault::kFailPage, kLateBad, true, true, kLateBad, true},
    {"WriteProtectedMarksNothing", Fault::kWriteProtect, kGood, true, false, kGood, true},
    {"WriteProtectedKeepsALateMark", Fault::kWriteProtect, kLateBad, true, false, kLateBad, true},
};
INSTANTIATE_TEST_SUITE_P(Nand, Erase, ::testing::ValuesIn(kEraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A block the table holds late-bad whose cells carry factory markers (a
// loaded copy misstated it): the erase is refused and the table holds it
// initial-bad again. Markers that cannot be read refuse it too, as a failed
// erase that marks the block. A late block without factory markers is
// erased as before, after the read.
struct EraseGuardCase {
  const char* name;
  bool factoryMarked;   // the cells carry factory markers
  bool markersUnread;   // every read of page 0 fails with a DMA error
  int result;           // 0: erased (the status word), else the refusal
  int after;            // the table's state for the block, in RAM and both copies
  const char* why;
};
void PrintTo(const EraseGuardCase& c, std::ostream* os) { *os << c.name; }

class EraseGuard : public PageTest, public ::testing::WithParamInterface<EraseGuardCase> {};

TEST_P(EraseGuard, FactoryMarksSurvive) {
  const EraseGuardCase& c = GetParam();
  constexpr uint32_t kBlock = 132;
  ASSERT_EQ(bbtExist(), 0);
  ASSERT_EQ(markBlock(kBlock), 0);
  ASSERT_EQ(ramState(kBlock), kLateBad);
  ASSERT_EQ(program(kBlock, 5, 1, b().putBytes(randomBytes(G::kMain, 3), 32), 0, kMainEcc), 0xE0);
  if (c.factoryMarked) markFactoryBad(kBlock);
  if (c.markersUnread) fio().injectDmaError(kBlock, 0, board::FlashIo::DmaDirection::kRead);
  chip().clearLog();

  const int rc = erase(kBlock);
  if (c.result == 0) {
    EXPECT_EQ(rc, 0xE0) << c.why;
    EXPECT_TRUE(blockErased(kBlock)) << c.why;
  } else {
    EXPECT_EQ(rc, c.result) << c.why;
    EXPECT_FALSE(pageErased(kBlock, 5)) << "the block keeps what it held; " << c.why;
    const auto log = ops();
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const auto& e) {
      return e.op == NandOp::Erase && e.block == kBlock;
    })) << c.why;
  }
  EXPECT_EQ(ramState(kBlock), c.after) << c.why;
  EXPECT_EQ(mainCopy()->state(kBlock), c.after) << c.why;
  EXPECT_EQ(mirrorCopy()->state(kBlock), c.after) << c.why;
}

const EraseGuardCase kEraseGuardCases[] = {
    {"FactoryMarkedHeldLate", true, false, -7, kInitialBad,
     "its factory markers make it initial-bad again, and it is not erased"},
    {"MarkersUnreadable", false, true, -1, kLateBad,
     "without its markers it cannot be told from a factory-bad block: not erased, marked as failed"},
    {"LateWithoutFactoryMarks", false, false, 0, kGood,
     "a late block whose markers are read clean of factory marks is erased, and the erase clears its mark"},
};
INSTANTIATE_TEST_SUITE_P(Nand, EraseGuard, ::testing::ValuesIn(kEraseGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ECC and DMA

struct ReadFailureCase {
  const char* name;
  uint32_t area;
  bool programmed;     // else the page stays erased
  uint32_t flips;      // in sector 1 of the page, on every read
  bool dmaError;       // the read transfer fails on the bus
  bool eccReport;      // and the ECC engine reports the broken-off data uncorrectable
  int result;
  const char* line;    // expected console line, or ""
  bool marked;
};
void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class ReadFailure : public PageTest, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailure, ResultMessageAndMarking) {
  const ReadFailureCase& c = GetParam();
  constexpr uint32_t kBlock = 140, kPage = 6;
  const auto data = randomBytes(G::kMain, 9);
  if (c.programmed) {
    ASSERT_EQ(program(kBlock, kPage, 1, b().putBytes(data, 32), b().putBytes(randomBytes(G::kSpare, 1), 32),
                      kBothEcc), 0xE0);
  }
  if (c.flips) chip().addFlips(kBlock, kPage, 1, c.flips);
  if (c.dmaError) fio().injectDmaError(kBlock, kPage, board::FlashIo::DmaDirection::kRead);
  std::unique_ptr<board::Cp15Trace> eccWatch;
  if (c.eccReport) {
    eccWatch = atEntry("SivoRTSL_FioWaitCmdInt", [this] {
      b().writeRegister(fwlayout::kFioEccRpt, board::FlashIo::kEccFailed);
    });
  }
  const size_t mark = consoleMark();

  const uint32_t mainBuf = hasMain(c.area) ? b().alloc(G::kMain, 32) : 0;
  // A spare buffer whose old bytes do not look erased.
  const uint32_t spareBuf = hasSpare(c.area) ? b().putBytes(randomBytes(G::kSpare, 8), 32) : 0;
  EXPECT_EQ(read(kBlock, kPage, 1, mainBuf, spareBuf, c.area), c.result);
  const std::string out = consoleSince(mark);
  if (*c.line) {
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
  if (c.dmaError) {
    EXPECT_EQ(out.find("ECC error"), std::string::npos) << "judged on stale ECC data: " << out;
  }
  EXPECT_EQ(ramState(kBlock), c.marked ? kLateBad : kGood);
  EXPECT_EQ(markersWritten(kBlock), c.marked);
  if (c.result == 0 && c.area == kMainEcc) {
    EXPECT_EQ(b().bytes(mainBuf, G::kMain), c.programmed ? data : std::vector<uint8_t>(G::kMain, 0xFF));
  }

  // The waits left nothing pending: the next transfer runs.
  fio().clearDmaErrors();
  eccWatch.reset();
  EXPECT_EQ(read(kBlock + 1, 0, 1, b().alloc(G::kMain, 32), 0, kMainEcc), 0);
}

const ReadFailureCase kReadFailureCases[] = {
    {"SixFlipsCorrected", kMainEcc, true, 6, false, false, 0, "", false},
    {"SevenFlipsMain", kMainEcc, true, 7, false, false, -1, "\r\nSivoNonOS_NandRead ECC error", true},
    {"SevenFlipsSpare", kSpareEcc, true, 7, false, false, -1, "\r\nSivoNonOS_NandRead ECC error", true},
    {"SevenFlipsBoth", kBothEcc, true, 7, false, false, -1, "\r\nSivoNonOS_NandRead ECC error", true},
    {"SevenFlipsRawMainIsNotJudged", kMainRaw, true, 7, false, false, 0, "", false},
    {"SevenFlipsRawSpareIsNotJudged", kSpareRaw, true, 7, false, false, 0, "", false},
    {"ErasedPage", kMainEcc, false, 0, false, false, 0, "", false},
    {"DmaErrorOnAGoodPage", kMainEcc, true, 0, true, false, -1, "\r\nSivoNonOS_NandRead DMA error", false},
    {"DmaErrorOnSpareRaw", kSpareRaw, true, 0, true, false, -1, "\r\nSivoNonOS_NandRead DMA error", false},
    // The ECC report of a transfer that failed says nothing about the block: no marking.
    {"DmaErrorWithAnEccFailureReport", kBothEcc, true, 0, true, true, -1, "\r\nSivoNonOS_NandRead DMA error",
     false},
};
INSTANTIATE_TEST_SUITE_P(Nand, ReadFailure, ::testing::ValuesIn(kReadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Even when the ECC engine reports the broken-off transfer as failed.
TEST_F(PageTest, ProgramDmaErrorIsReportedAndMarksNothing) {
  constexpr uint32_t kBlock = 150;
  fio().injectDmaError(kBlock, 0, board::FlashIo::DmaDirection::kProgram);
  auto eccWatch = atEntry("SivoRTSL_FioWaitCmdInt", [this] {
    b().writeRegister(fwlayout::kFioEccRpt, board::FlashIo::kEccFailed);
  });
  const size_t mark = consoleMark();
  EXPECT_EQ(program(kBlock, 0, 1, b().putBytes(randomBytes(G::kMain, 4), 32),
                    b().putBytes(randomBytes(G::kSpare, 4), 32), kBothEcc), -1);
  EXPECT_NE(consoleSince(mark).find("\r\nSivoNonOS_NandProgram DMA error"), std::string::npos);
  EXPECT_EQ(consoleSince(mark).find("ECC error"), std::string::npos) << consoleSince(mark);
  EXPECT_EQ(consoleSince(mark).find("failed (block"), std::string::npos) << consoleSince(mark);
  EXPECT_EQ(ramState(kBlock), kGood);
  EXPECT_FALSE(markersWritten(kBlock));
  fio().clearDmaErrors();
  eccWatch.reset();
  EXPECT_EQ(program(kBlock, 1, 1, b().putBytes(randomBytes(G::kMain, 5), 32), 0, kMainEcc), 0xE0);
}

// ---------------------------------------------------------------- marking

// The markers are the only change: spare byte 0 of pages 2 and 3 becomes
// 0x00, every other byte of those pages keeps its value.
TEST_F(PageTest, MarkingWritesOnlyTheMarkers) {
  constexpr uint32_t kBlock = 160;
  for (uint32_t page : {2u, 3u}) {
    ASSERT_EQ(program(kBlock, page, 1, b().putBytes(randomBytes(G::kMain, page), 32),
                      b().putBytes(std::vector<uint8_t>(G::kSpare, 0xFF), 32), kBothEcc), 0xE0);
  }
  const auto page2 = cells(kBlock, 2), page3 = cells(kBlock, 3);
  chip().clearLog();

  EXPECT_EQ(markBlock(kBlock), 0) << "the markers now judge the block late-developed";
  // One raw program of the two spares: no parity can overwrite the old one.
  const auto programs = ops(NandOp::Program, kBlock);
  ASSERT_EQ(programs.size(), 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(programs[i].page, 2 + i);
    EXPECT_FALSE(programs[i].ecc) << "page " << programs[i].page;
    EXPECT_EQ(programs[i].dataAreas, board::NandArea::kSpare) << "page " << programs[i].page;
  }
  auto expect2 = page2, expect3 = page3;
  expect2[G::kBadBlockMarker] = 0x00;
  expect3[G::kBadBlockMarker] = 0x00;
  EXPECT_EQ(cells(kBlock, 2), expect2);
  EXPECT_EQ(cells(kBlock, 3), expect3);
  EXPECT_TRUE(pageErased(kBlock, 0));
  EXPECT_TRUE(pageErased(kBlock, 1));
  EXPECT_EQ(ramState(kBlock), kLateBad);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {kBlock}), kLateBad);
}

// A block whose erase keeps failing is marked at every attempt (by the
// erase, and again by the image writer). Its marker pages are programmed at
// the first marking only, also when that program fails: programs of a page
// without an erase between are limited to four on the chip (a violation the
// model records), and a failed marker program would fail again.
struct RemarkCase {
  const char* name;
  int failingPage;        // marker page whose program fails, or -1
  size_t programs;        // page programs the block sees in all
  bool markersInCells;    // the cells judge the block late-developed bad
};
void PrintTo(const RemarkCase& c, std::ostream* os) { *os << c.name; }

class Remark : public PageTest, public ::testing::WithParamInterface<RemarkCase> {};

TEST_P(Remark, MarkerPagesProgrammedOnce) {
  const RemarkCase& c = GetParam();
  constexpr uint32_t kBlock = 190;
  ASSERT_EQ(bbtExist(), 0);
  chip().failErase(kBlock);
  if (c.failingPage >= 0) chip().failProgram(kBlock, static_cast<uint32_t>(c.failingPage));
  chip().clearLog();
  for (int attempt = 0; attempt < 4; ++attempt) {
    EXPECT_LT(erase(kBlock), 0) << "attempt " << attempt;
    // The image writer's marking after the erase: it fails while the cells lack the markers.
    EXPECT_EQ(markBlock(kBlock) == 0, c.markersInCells) << "attempt " << attempt;
    EXPECT_EQ(ramState(kBlock), kLateBad) << "attempt " << attempt;
  }
  EXPECT_EQ(ops(NandOp::Program, kBlock).size(), c.programs);
  EXPECT_EQ(spareCells(kBlock, 2)[0] != 0xFF || spareCells(kBlock, 3)[0] != 0xFF, c.markersInCells);
  EXPECT_EQ(mainCopy()->state(kBlock), kLateBad);
  EXPECT_EQ(mirrorCopy()->state(kBlock), kLateBad);
}

const RemarkCase kRemarkCases[] = {
    {"MarkersWritten", -1, 2, true},
    {"FirstMarkerPageFails", 2, 1, false},  // the transfer stops at the failing page
    {"SecondMarkerPageFails", 3, 2, true},
};
INSTANTIATE_TEST_SUITE_P(Nand, Remark, ::testing::ValuesIn(kRemarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the table in use the mark reaches RAM and both copies.
TEST_F(PageTest, MarkingRecordsTheBlockInBothCopies) {
  ASSERT_EQ(bbtExist(), 0);
  EXPECT_EQ(markBlock(170), 0);
  EXPECT_EQ(ramState(170), kLateBad);
  ASSERT_TRUE(mainCopy() && mirrorCopy());
  EXPECT_EQ(mainCopy()->badBlocks(), std::vector<uint32_t>{170});
  EXPECT_EQ(mirrorCopy()->badBlocks(), std::vector<uint32_t>{170});
  EXPECT_TRUE(markersWritten(170));
}

// A marker program that keeps failing ends the marking with its error; the
// block is recorded all the same, and the nesting it caused stayed shallow.
TEST_F(PageTest, MarkerProgramThatKeepsFailing) {
  constexpr uint32_t kBlock = 180;
  ASSERT_EQ(bbtExist(), 0);
  chip().failProgram(kBlock, 2);
  const size_t mark = consoleMark();
  EXPECT_LT(markBlock(kBlock), 0);
  const std::string out = consoleSince(mark);
  EXPECT_NE(out.find("(block 180)!Program failed. <block 180, page 2, pages 2>."), std::string::npos) << out;
  EXPECT_EQ(ramState(kBlock), kLateBad);
  EXPECT_EQ(mainCopy()->state(kBlock), kLateBad);
  EXPECT_EQ(mirrorCopy()->state(kBlock), kLateBad);
  EXPECT_LE(ops(NandOp::Program, kBlock).size(), 2u) << "the marker program is not retried";
  EXPECT_LT(svcStackDeepestUse(), svcStackSize());

  // The image writer's path: a page program fails, and so does the marking.
  chip().failProgram(kBlock, 20);
  EXPECT_EQ(program(kBlock, 20, 1, b().putBytes(randomBytes(G::kMain, 7), 32), 0, kMainEcc), -3);
  EXPECT_EQ(ramState(kBlock), kLateBad);
  EXPECT_LT(svcStackDeepestUse(), svcStackSize());
}

// Block 0 is never recorded as bad: the table takes block number 0 as "no block".
TEST_F(PageTest, MarkingBlockZeroWithTheTableInUse) {
  ASSERT_EQ(bbtExist(), 0);
  EXPECT_EQ(markBlock(0), -1);
  EXPECT_TRUE(markersWritten(0));
  EXPECT_EQ(ramState(0), kGood);
  EXPECT_EQ(mainCopy()->state(0), kGood);
}

// ---------------------------------------------------------------- reset, ID, report

TEST_F(PageTest, ResetAndReadId) {
  chip().clearLog();
  call("SivoNonOS_NandReset");
  call("SivoNonOS_NandReadID", {devAddr()});
  const auto log = ops();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].op, NandOp::Reset);
  EXPECT_EQ(log[1].op, NandOp::ReadId);
  // The linked device reads five ID bytes; the ID word holds the first four, first byte highest.
  EXPECT_EQ(b().read32(devAddr() + fwlayout::kDevId), 0x01DC9095u);
}

struct ReportCase {
  const char* name;
  int type;
  const char* line;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class Report : public PageTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(Report, Line) {
  const size_t mark = consoleMark();
  call("SivoNonOS_NandOutputBadBlock", {77, static_cast<uint32_t>(GetParam().type)});
  EXPECT_EQ(consoleSince(mark), GetParam().line);
}

const ReportCase kReportCases[] = {
    {"Initial", 1, "\r\ninitial bad block found. <block 77>"},
    {"InitialWithBitOneToo", 3, "\r\ninitial bad block found. <block 77>"},
    {"Late", 2, "\r\nlate developed bad block found. <block 77>"},
    {"Other", 0, "\r\nother bad block found. <block 77>"},
};
INSTANTIATE_TEST_SUITE_P(Nand, Report, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
