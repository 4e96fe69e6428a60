// The NAND flash manager on the real image: a board booted to main with the
// flash path and the linked device set up as bring-up leaves them, the chip
// model's cells at hand, the bad block table decoded from the cells (never
// through the firmware), the console since a mark, a progress recorder the
// image writer can call, and the supervisor stack's deepest use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "cp15_trace.h"
#include "nand_board_fixture.h"
#include "nand_chip.h"
#include "test_flash_driver.h"

namespace nandtest {

using board::NandGeometry;
using G = NandGeometry;

// Page transfer areas as the page layer takes them.
enum Area : uint32_t { kMainRaw = 0, kSpareRaw = 1, kMainEcc = 2, kSpareEcc = 3, kBothEcc = 4 };

// Block states as the table query gives them.
enum State : int { kGood = 0, kInitialBad = 1, kLateBad = 2 };

// Spare patterns that identify the two table copies (spare bytes 1-4 of page 0).
inline const std::vector<uint8_t> kMainPattern = {'B', 'b', 't', '2'};
inline const std::vector<uint8_t> kMirrorPattern = {'3', 't', 'b', 'B'};
constexpr uint32_t kPatternOffset = 1;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

using fwtest::applyParity;
using fwtest::randomBytes;

// A block's state from its two-bit field of a table as the firmware keeps it
// in RAM: 00 good, 11 initial, 10 or 01 late.
inline int fieldState(uint32_t field) { return field == 0 ? kGood : field == 3 ? kInitialBad : kLateBad; }

// One copy of the bad block table as the cells hold it.
struct TableCopy {
  uint32_t block = kNoBlock;
  std::vector<uint8_t> page;  // page 0, main then spare
  // State of a block from the copy's two-bit field.
  int state(uint32_t b) const { return fwtest::tableCopyState(page, b); }
  std::vector<int> states(uint32_t blocks = G::kBlocks) const {
    std::vector<int> out;
    for (uint32_t b = 0; b < blocks; ++b) out.push_back(state(b));
    return out;
  }
  std::vector<uint32_t> badBlocks(uint32_t blocks = G::kBlocks) const {
    std::vector<uint32_t> out;
    for (uint32_t b = 0; b < blocks; ++b)
      if (state(b) != kGood) out.push_back(b);
    return out;
  }
};

class NandTest : public fwtest::NandBoardTest {
 public:
  void SetUp() override {
    NandBoardTest::SetUp();
    if (HasFatalFailure()) return;
    // The flash path as main's start-up leaves it and the device as bring-up sets it up.
    startFlashPath();
    ASSERT_NO_FATAL_FAILURE(flashtest::setUpLinkedDevice(b()));
    // A later run of the image starts from here, with the cells as they are then.
    b().snapshot();
  }

  // ---- the chip model
  std::vector<uint8_t> mainCells(uint32_t block, uint32_t page) {
    auto c = cells(block, page);
    return {c.begin(), c.begin() + G::kMain};
  }
  std::vector<uint8_t> spareCells(uint32_t block, uint32_t page) {
    auto c = cells(block, page);
    return {c.begin() + G::kMain, c.end()};
  }
  void setCells(uint32_t block, uint32_t page, const std::vector<uint8_t>& c) {
    ASSERT_EQ(c.size(), G::kPageBytes);
    chip().writeRaw(block, page, c.data());
  }
  bool pageErased(uint32_t block, uint32_t page) { return fwtest::pageErased(chip(), block, page); }
  bool blockErased(uint32_t block) { return fwtest::blockErased(chip(), block); }
  // Erases a block's cells behind the firmware's back (set-up only).
  void wipeBlock(uint32_t block) {
    const std::vector<uint8_t> ff(G::kPageBytes, 0xFF);
    for (uint32_t p = 0; p < G::kPagesPerBlock; ++p) chip().writeRaw(block, p, ff.data());
  }

  // Operations of the log, optionally of one kind and one block.
  std::vector<board::NandLogEntry> ops(std::optional<board::NandOp> op = std::nullopt,
                                       std::optional<uint32_t> block = std::nullopt) {
    std::vector<board::NandLogEntry> out;
    for (const auto& e : chip().log())
      if ((!op || e.op == *op) && (!block || e.block == *block)) out.push_back(e);
    return out;
  }
  // Blocks erased or programmed since the log was last cleared, in order, once each.
  std::vector<uint32_t> touchedBlocks(board::NandOp op) {
    std::vector<uint32_t> out;
    for (const auto& e : ops(op))
      if (std::find(out.begin(), out.end(), e.block) == out.end()) out.push_back(e.block);
    return out;
  }

  // ---- the bad block table on flash, decoded from the cells
  std::optional<TableCopy> tableCopyIn(uint32_t block, const std::vector<uint8_t>& pattern) {
    const auto c = cells(block, 0);
    if (!std::equal(pattern.begin(), pattern.end(), c.begin() + G::kMain + kPatternOffset))
      return std::nullopt;
    return TableCopy{block, c};
  }
  // Every block of the device's top 64 that carries the pattern, top first.
  std::vector<TableCopy> tableCopies(const std::vector<uint8_t>& pattern) {
    std::vector<TableCopy> out;
    for (uint32_t i = 0; i < 64; ++i)
      if (auto t = tableCopyIn(G::kBlocks - 1 - i, pattern)) out.push_back(*t);
    return out;
  }
  std::optional<TableCopy> mainCopy() { return single(tableCopies(kMainPattern)); }
  std::optional<TableCopy> mirrorCopy() { return single(tableCopies(kMirrorPattern)); }

  // Factory markers as bring-up finds them: written into the cells.
  void markFactoryBad(uint32_t block) { chip().markFactoryBad(block); }

  // ---- the firmware's table
  int ramState(uint32_t block) {
    return fieldState((b().bytes(b().sym("g_Bbt") + block / 4, 1)[0] >> (2 * (block % 4))) & 3u);
  }
  std::vector<int> ramStates(uint32_t blocks = G::kBlocks) {
    const auto bytes = b().bytes(b().sym("g_Bbt"), (blocks + 3) / 4);
    std::vector<int> out;
    for (uint32_t blk = 0; blk < blocks; ++blk) out.push_back(fieldState((bytes[blk / 4] >> (2 * (blk % 4))) & 3u));
    return out;
  }
  uint32_t descBlock(const char* desc) { return b().read32(b().sym(desc) + 4); }
  int bbtExist() { return callInt("SivoNonOS_NandBbtExist"); }
  // A new run of the image on the same cells: firmware RAM as after set-up.
  void newRun() {
    b().restore();
    b().resetScratch();
    chip().clearLog();
  }

  // ---- firmware calls
  int program(uint32_t block, uint32_t page, uint32_t pages, uint32_t main, uint32_t spare, uint32_t area) {
    return callInt("SivoNonOS_NandProgram", {block, page, pages, main, spare, area});
  }
  int read(uint32_t block, uint32_t page, uint32_t pages, uint32_t main, uint32_t spare, uint32_t area) {
    return callInt("SivoNonOS_NandRead", {block, page, pages, main, spare, area});
  }
  int erase(uint32_t block) { return callInt("SivoNonOS_NandErase", {block}); }
  int markBlock(uint32_t block) { return callInt("NandMarkBlock", {block}); }
  // The end-of-run verdict on the last complete write that began at `start`.
  int judgeWrite(uint32_t start) {
    const uint32_t starts = b().alloc(4), verdict = b().alloc(4);
    b().write32(starts, start);
    b().write32(verdict, 0x5A5A5A5A);
    callInt("SivoNonOS_NandJudgeWrites", {starts, verdict, 1});
    return static_cast<int>(b().read32(verdict));
  }

  // Runs `fn` on the host each time the firmware enters `symbol`, while the
  // returned watch lives: a fault that strikes in the middle of an operation.
  std::unique_ptr<board::Cp15Trace> atEntry(const std::string& symbol, std::function<void()> fn) {
    const uint32_t addr = b().sym(symbol);
    auto watch = std::make_unique<board::Cp15Trace>(b(), addr, addr);
    watch->onInstruction([fn = std::move(fn)](uint32_t) { fn(); });
    return watch;
  }

  // ---- progress recorder: an int (int Percentage, void *pArg) in scratch RAM
  // that appends Percentage to the record at pArg ({count, values...}).
  struct Progress {
    uint32_t fn, record;
  };
  Progress progressRecorder(uint32_t capacity = 64) {
    static const uint32_t kCode[] = {
        0xE5912000,  // ldr r2, [r1]
        0xE0813102,  // add r3, r1, r2, lsl #2
        0xE5830004,  // str r0, [r3, #4]
        0xE2822001,  // add r2, r2, #1
        0xE5812000,  // str r2, [r1]
        0xE3A00000,  // mov r0, #0
        0xE12FFF1E,  // bx lr
    };
    Progress p;
    p.fn = b().alloc(sizeof kCode, 4);
    b().writeBytes(p.fn, kCode, sizeof kCode);
    p.record = b().alloc(4 * (capacity + 1), 4);
    b().write32(p.record, 0);
    return p;
  }
  std::vector<int> progressValues(const Progress& p) {
    std::vector<int> out;
    const uint32_t n = b().read32(p.record);
    for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<int>(b().read32(p.record + 4 + 4 * i)));
    return out;
  }

  // ---- supervisor stack: RAM starts poisoned, so the lowest word that no
  // longer holds the poison shows the deepest use since power-on.
  uint32_t svcStackDeepestUse() {
    const uint32_t lo = b().sym("__svc_stack_start"), hi = b().sym("__svc_stack_end");
    uint32_t a = lo;
    while (a < hi && b().read32(a) == board::Board::kPoison) a += 4;
    return hi - a;
  }
  uint32_t svcStackSize() { return b().sym("__svc_stack_end") - b().sym("__svc_stack_start"); }

  uint32_t devAddr() { return flashtest::Fw(b()).dev; }
  uint32_t fioBuf() { return flashtest::Fw(b()).fioBuf; }

 private:
  static std::optional<TableCopy> single(const std::vector<TableCopy>& v) {
    if (v.empty()) return std::nullopt;
    EXPECT_EQ(v.size(), 1u) << "more than one block carries the pattern";
    return v.front();
  }
};

}  // namespace nandtest
