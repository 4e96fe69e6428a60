// Cache maintenance and the address look-ups, run on the real image. The core
// model executes CP15 cache operations as no-ops, so the L1 work is seen
// through a CP15 trace of the MCRs; the L2 work through the L2 controller
// model's log. Both, with the calls of the critical-section hooks, are merged
// into one ordered timeline of events such as "DCIMVAC 0x01800000",
// "L2 INV 0x00800000", "SYNC", "ENTER", "EXIT".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cp15_trace.h"
#include "fw_fixture.h"
#include "fw_layout.h"
#include "l2cc.h"

namespace {

using board::Board;
using board::L2cc;
using fwtest::FirmwareTest;
using namespace fwlayout;

constexpr uint32_t kSctlrMmuAndDcache = 0x5;  // M (bit 0) and C (bit 2)

// A user row that makes RAM from 0x01800000 L2-cacheable and maps it to a
// different physical address, so L2 line writes show the translation.
constexpr uint32_t kCachedVa = 0x01800000, kCachedPa = 0x00800000, kCachedSize = 0x100000;
// Bit 3, the cacheable bit of an ARM section descriptor, with the TEX and bufferable bits clear.
constexpr uint32_t kAttrCached = 0x8;

// Host-side form of one map row. userRows writes it field by field into the firmware's
// SIVO_MMU_MAP_INFO_s, so its own layout need not match.
struct Row {
  uint32_t va, pa, size, attr;
};

using fwtest::hex32;

// An offset without a name still yields an event with its number, so an unexpected register write
// makes a sequence differ instead of disappearing. Cache Sync carries no value in the timeline,
// which is why drain handles it before calling here.
std::string l2Name(uint32_t offset) {
  switch (offset) {
    case L2cc::kCacheSync: return "SYNC";
    case L2cc::kInvalidateLinePa: return "L2 INV";
    case L2cc::kInvalidateWay: return "L2 INVWAY";
    case L2cc::kCleanLinePa: return "L2 CLEAN";
    case L2cc::kCleanWay: return "L2 CLEANWAY";
    case L2cc::kCleanInvalidateLinePa: return "L2 CLEANINV";
    case L2cc::kCleanInvalidateWay: return "L2 CLEANINVWAY";
    default: return "L2 " + hex32(offset);
  }
}

// Builds the timeline by polling: before each firmware instruction, observe copies whatever is new
// in the CP15 trace and the L2 log, then notes whether a hook is being entered. Tests set up the
// cache state and hooks first, call events once for the function under test, and compare the
// returned list.
class CacheTest : public FirmwareTest {
 protected:
  // The base set-up has to come first, because the trace attaches to the board it provides.
  void SetUp() override {
    FirmwareTest::SetUp();
    trace_ = std::make_unique<board::Cp15Trace>(b());
    trace_->onInstruction([this](uint32_t pc) { observe(pc); });
  }

  // Looked up at each call and not kept, since a test may add another controller model after
  // SetUp.
  L2cc& l2() { return *b().device<L2cc>(); }
  // Written straight to the model, not by firmware. events clears the log before its call, so this
  // write never shows in a sequence.
  void l2On() { l2().write(L2cc::kControl, 1); }
  // The four numbers are opc1, CRn, CRm and opc2 of SCTLR. The firmware reads M and C as set,
  // which is what its cacheability test looks at, without the test having to build page tables.
  void mmuAndCacheOn() { trace_->overrideRead(0, 1, 0, 0, kSctlrMmuAndDcache); }

  // Lays the rows out one after another in board RAM and points the firmware's user map at them.
  // The offsets come from the firmware's own struct, so a changed field order is followed. A
  // second call replaces the map of the first.
  void userRows(const std::vector<Row>& rows) {
    const uint32_t table = b().alloc(kMapRowBytes * rows.size(), 4);
    for (size_t i = 0; i < rows.size(); ++i) {
      const uint32_t a = table + kMapRowBytes * static_cast<uint32_t>(i);
      b().write32(a + offsetof(SIVO_MMU_MAP_INFO_s, VirtAddr), rows[i].va);
      b().write32(a + offsetof(SIVO_MMU_MAP_INFO_s, PhysAddr), rows[i].pa);
      b().write32(a + offsetof(SIVO_MMU_MAP_INFO_s, Size), rows[i].size);
      b().write32(a + offsetof(SIVO_MMU_MAP_INFO_s, Attr), rows[i].attr);
    }
    setUserMap(table, static_cast<uint32_t>(rows.size()));
  }
  // Separate from userRows so a test can give a table and a count that do not belong together,
  // such as a valid table with count 0.
  void setUserMap(uint32_t table, uint32_t count) {
    const uint32_t ctrl = b().sym("SivoMmuUserCtrl");
    b().write32(ctrl + kMmuUserMapInfo, table);
    b().write32(ctrl + kMmuUserNumRegion, count);
  }

  // Replaces a hook pointer with a few ARM instructions placed in scratch RAM.
  uint32_t putCode(const std::vector<uint32_t>& insns) {
    // ARM instructions must be word-aligned, hence the alignment of 4.
    const uint32_t at = b().alloc(4 * insns.size(), 4);
    for (size_t i = 0; i < insns.size(); ++i) b().write32(at + 4 * static_cast<uint32_t>(i), insns[i]);
    return at;
  }
  // Call it before events, which reads the hook pointers once at its start; a hook set later would
  // run but leave no ENTER.
  void setEnterHook(uint32_t fn) { b().write32(b().sym("_SivoRTSL_CacheEnterCriticalSectionCallBack"), fn); }

  // Runs a firmware function and gives the events it produced, in order.
  std::vector<std::string> events(const std::string& fn, const std::vector<uint32_t>& args) {
    // Read anew for each run, because a test may have replaced the Enter hook with its own code.
    enter_ = b().read32(b().sym("_SivoRTSL_CacheEnterCriticalSectionCallBack"));
    exit_ = b().read32(b().sym("_SivoRTSL_CacheExitCriticalSectionCallBack"));
    timeline_.clear();
    exit_flags_.clear();
    trace_->clear();
    l2().clearLog();
    // These count how far each log has been copied, so they must go back to 0 together with the
    // clearing of both logs. Left at old values, they would skip the first operations of this run.
    cp15_seen_ = l2_seen_ = 0;
    call(fn, args);
    // observe only sees what happened before an instruction, so operations of the last one
    // executed are still waiting when the call returns.
    drain();
    return timeline_;
  }

  // Draining first puts the operations of earlier instructions ahead of a hook entered now. In the
  // other order an L2 write made just before the Exit call would appear after EXIT.
  void observe(uint32_t pc) {
    drain();
    if (pc == enter_) timeline_.push_back("ENTER");
    if (pc == exit_) {
      timeline_.push_back("EXIT");
      // On entry to a function r0 holds its first argument, here the flags word the firmware hands
      // to Exit.
      exit_flags_.push_back(b().reg(UC_ARM_REG_R0));
    }
  }

  // Between two instructions at most one new CP15 operation or L2 write has happened.
  void drain() {
    // Copies only entries past the cursor. A barrier has no meaningful operand, so DSB is kept
    // without its value, while other operations carry theirs, such as the line address.
    for (; cp15_seen_ < trace_->ops().size(); ++cp15_seen_) {
      const board::Cp15Op& op = trace_->ops()[cp15_seen_];
      timeline_.push_back(op.name() == "DSB" ? "DSB" : op.name() + " " + hex32(op.value));
    }
    for (; l2_seen_ < l2().log().size(); ++l2_seen_) {
      const L2cc::Op& op = l2().log()[l2_seen_];
      timeline_.push_back(op.offset == L2cc::kCacheSync ? "SYNC" : l2Name(op.offset) + " " + hex32(op.value));
    }
  }

  std::unique_ptr<board::Cp15Trace> trace_;
  std::vector<std::string> timeline_;
  // One entry per EXIT in the timeline, in the same order.
  std::vector<uint32_t> exit_flags_;
  size_t cp15_seen_ = 0, l2_seen_ = 0;
  uint32_t enter_ = 0, exit_ = 0;
};

// ---- expected sequences, as the maintenance rules state them ----

using Events = std::vector<std::string>;

void append(Events& e, const Events& more) { e.insert(e.end(), more.begin(), more.end()); }

// One L1 operation per line from first for n lines.
Events l1(const std::string& op, uint32_t first, unsigned n) {
  Events e;
  // Steps by the 32-byte line: four lines from 0x01000000 end with 0x01000060. first must already
  // be line-aligned, as it is printed unchanged.
  for (unsigned i = 0; i < n; ++i) e.push_back(op + " " + hex32(first + 32 * i));
  return e;
}

// One L2 step: lines in chunks of 16 between releases of the section, then
// the sync. partial_first/partial_last: an invalidate's partial lines go to
// the clean-and-invalidate register.
Events l2Step(const std::string& reg, uint32_t first_pa, unsigned n, bool partial_first = false,
              bool partial_last = false) {
  // The step opens inside the section, before the first line.
  Events e{"ENTER"};
  for (unsigned i = 0; i < n; ++i) {
    // With n of 1 the same line is first and last, so either flag alone makes it partial.
    const bool partial = (i == 0 && partial_first) || (i == n - 1 && partial_last);
    e.push_back((partial ? std::string("L2 CLEANINV") : reg) + " " + hex32(first_pa + 32 * i));
    if (i % 16 == 15 || i == n - 1) append(e, {"EXIT", "ENTER"});
  }
  append(e, {"SYNC", "EXIT"});
  return e;
}

// Lets the tables write a sequence in the order it should happen. The left side is taken by value,
// so shared constants such as kDsb are never changed.
Events operator+(Events a, const Events& b) {
  append(a, b);
  return a;
}

const Events kDsb{"DSB"};

// ---- the whole data cache ----

// The L1 loop by set and way: 1024 clean-and-invalidate operations, then one barrier.
Events l1AllSetsAndWays() {
  Events e;
  // The operand has the way in bits 31:30 and the set from bit 5 up; the level bits stay 0,
  // meaning L1. Sets run fastest: 0x00000020 follows 0, way 1 starts at 0x40000000, and the last
  // operand is 0xc0001fe0.
  for (uint32_t way = 0; way < 4; ++way)
    for (uint32_t set = 0; set < 256; ++set) e.push_back("DCCISW " + hex32(way << 30 | set << 5));
  // One barrier covers the whole loop; one per line or per way would fail the comparison.
  e.push_back("DSB");
  return e;
}

// The whole L2 by way, in the critical section.
const Events kL2AllWays{"ENTER", "L2 CLEANINVWAY 0x0000ffff", "SYNC", "EXIT"};

// One state of the outer cache and the hook, with the full timeline it must give. why is printed
// when the sequences differ.
struct WholeCase {
  const char* name;
  bool l2On;
  bool sectionRefused;
  Events expected;
  const char* why;
};
// Without this gtest would print the struct's raw bytes as the parameter.
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

// CacheTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WholeCache : public CacheTest, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(WholeCache, Sequence) {
  const WholeCase& c = GetParam();
  if (c.l2On) l2On();
  // The replacement Enter hook returns 1, and a non-zero result means the section was refused.
  if (c.sectionRefused) setEnterHook(putCode({0xe3a00001, 0xe12fff1e}));  // mov r0, #1; bx lr
  EXPECT_EQ(events("SivoRTSL_CacheInvalidateEntireDataCache", {}), c.expected) << c.why;
}

// The same L1 sequence opens all three rows, since L1 maintenance depends on neither the L2 state
// nor the hook. The refused row ends at ENTER: a section never entered must not be left.
INSTANTIATE_TEST_SUITE_P(Table, WholeCache, ::testing::Values(
    WholeCase{"L2Off", false, false, l1AllSetsAndWays(), "no L2 work, no hook call"},
    WholeCase{"L2OnAfterL1", true, false, l1AllSetsAndWays() + kL2AllWays,
              "lines L1 writes back land in L2, so L2 is emptied after L1 and its barrier"},
    WholeCase{"L2SectionRefused", true, true, l1AllSetsAndWays() + Events{"ENTER"},
              "a refused section skips the way operation, the sync and the Exit; L1 still runs"}),
    [](const auto& info) { return std::string(info.param.name); });

// An outer cache whose way operation runs in the background for a few polls;
// the controller takes no other maintenance write until it is done.
class SlowWayL2cc : public L2cc {
 public:
  // Reading the way register gives the ways still busy. After a way operation three reads return
  // 0xffff and the fourth falls through to the base model. That last read is counted as well.
  uint32_t read(uint32_t offset) override {
    if (offset == kCleanInvalidateWay) {
      ++polls;
      if (busy_polls_ > 0) {
        --busy_polls_;
        return 0xffff;
      }
    }
    return L2cc::read(offset);
  }
  void write(uint32_t offset, uint32_t value) override {
    // Tested before the next line starts a new busy period, so the way operation's own write is
    // not held against it. The range covers the maintenance registers, Cache Sync among them, but
    // not the control register.
    if (busy_polls_ > 0 && offset >= 0x700 && offset < 0x800) written_while_busy = true;
    if (offset == kCleanInvalidateWay) busy_polls_ = 3;
    // Passed on even while busy, so the base model still logs the write and the timeline stays
    // complete.
    L2cc::write(offset, value);
  }
  unsigned polls = 0;
  bool written_while_busy = false;

 private:
  unsigned busy_polls_ = 0;
};

TEST_F(CacheTest, WholeCacheWaitsForTheWayOperationBeforeTheSync) {
  // Added before l2On, so that the enabling write goes to this model.
  b().addDevice(std::make_unique<SlowWayL2cc>());
  l2On();
  const Events e = events("SivoRTSL_CacheInvalidateEntireDataCache", {});
  const auto& l2 = *b().device<SlowWayL2cc>();
  // Three busy answers plus the one that reads 0.
  EXPECT_EQ(l2.polls, 4u) << "read until it reads 0";
  EXPECT_FALSE(l2.written_while_busy) << "Cache Sync only once the ways are done";
  // The polls are reads and leave no event, so the timeline equals that of a controller that
  // finishes at once.
  EXPECT_EQ(e, l1AllSetsAndWays() + kL2AllWays);
}

// ---- ranges with L2 off: one L1 loop and one barrier ----

struct RangeCase {
  // Shared by the L2-off and L2-on suites, which differ in the set-up before the call and not in
  // the shape of a case.
  const char* name;
  const char* fn;
  uint32_t addr, size;
  Events expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class RangeL2Off : public CacheTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeL2Off, LinesTouched) {
  const RangeCase& c = GetParam();
  // L2 is left off here, so an ENTER or any L2 write would fail the comparison.
  EXPECT_EQ(events(c.fn, {c.addr, c.size}), c.expected);
}

constexpr const char* kInv = "SivoRTSL_CacheInvalidateDataCacheRange";
constexpr const char* kClean = "SivoRTSL_CacheCleanDataCacheRange";
constexpr const char* kFlush = "SivoRTSL_CacheFlushDataCacheRange";
// Line-aligned and also page-aligned, so the offsets added in the tables are offsets within a line
// or a page.
constexpr uint32_t kLine = 0x01000000;  // plain RAM, in no map row

INSTANTIATE_TEST_SUITE_P(Table, RangeL2Off, ::testing::Values(
    RangeCase{"InvalidateSizeZero", kInv, kLine + 16, 0, {}},
    RangeCase{"CleanSizeZero", kClean, kLine, 0, {}},
    RangeCase{"FlushSizeZero", kFlush, kLine, 0, {}},
    RangeCase{"CleanEightBytesInOneLine", kClean, kLine + 16, 8, l1("DCCMVAC", kLine, 1) + kDsb},
    RangeCase{"FlushEightBytesInOneLine", kFlush, kLine + 16, 8, l1("DCCIMVAC", kLine, 1) + kDsb},
    RangeCase{"CleanEightBytesOverTwoLines", kClean, kLine + 28, 8, l1("DCCMVAC", kLine, 2) + kDsb},
    RangeCase{"CleanRoundsOutToWholeLines", kClean, kLine + 8, 100, l1("DCCMVAC", kLine, 4) + kDsb},
    RangeCase{"InvalidateWholeLines", kInv, kLine, 64, l1("DCIMVAC", kLine, 2) + kDsb},
    // An invalidate must not discard neighbours' bytes in its partial lines.
    RangeCase{"InvalidatePartialSingleLine", kInv, kLine + 16, 8, l1("DCCIMVAC", kLine, 1) + kDsb},
    RangeCase{"InvalidatePartialTwoLines", kInv, kLine + 28, 8, l1("DCCIMVAC", kLine, 2) + kDsb},
    RangeCase{"InvalidatePartialHeadAndTail", kInv, kLine + 8, 100,
              l1("DCCIMVAC", kLine, 1) + l1("DCIMVAC", kLine + 32, 2) + l1("DCCIMVAC", kLine + 96, 1) + kDsb},
    RangeCase{"InvalidatePartialTailOnly", kInv, kLine, 56,
              l1("DCIMVAC", kLine, 1) + l1("DCCIMVAC", kLine + 32, 1) + kDsb},
    RangeCase{"InvalidatePartialHeadOnly", kInv, kLine + 4, 60,
              l1("DCCIMVAC", kLine, 1) + l1("DCIMVAC", kLine + 32, 1) + kDsb},
    RangeCase{"InvalidateLastLineOfAddressSpace", kInv, 0xffffffe0, 32, l1("DCIMVAC", 0xffffffe0, 1) + kDsb}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ranges with L2 on: 4 KiB page spans, each tested for cacheability ----

class RangeL2On : public CacheTest, public ::testing::WithParamInterface<RangeCase> {};

// All three settings are needed for L2 work: the controller on, M and C read as set, and a
// cacheable row that covers the address.
TEST_P(RangeL2On, PageSpansAndSteps) {
  const RangeCase& c = GetParam();
  l2On();
  mmuAndCacheOn();
  userRows({{kCachedVa, kCachedPa, kCachedSize, kAttrCached}});
  EXPECT_EQ(events(c.fn, {c.addr, c.size}), c.expected);
}

// Its physical counterpart kPa has the same offset into the row, so expected L1 events use kVa and
// L2 events use kPa.
constexpr uint32_t kVa = kCachedVa + 0x3000;  // page-aligned, cacheable
constexpr uint32_t kPa = kCachedPa + 0x3000;

// L1 works on virtual addresses, L2 on physical ones. Invalidate does L2 first, so L1 cannot
// refill from stale L2 lines. Clean does L1 first, so its dirty lines reach L2 before L2 is
// written out. Flush needs both orders and therefore visits L1 twice. In TwoSpansAcrossAPage, 256
// bytes are 8 lines and the remaining 512 are 16, each span complete with its own sync and
// barrier.
INSTANTIATE_TEST_SUITE_P(Table, RangeL2On, ::testing::Values(
    RangeCase{"SizeZero", kInv, kVa, 0, {}},
    RangeCase{"InvalidateL2ThenL1", kInv, kVa, 64,
              l2Step("L2 INV", kPa, 2) + l1("DCIMVAC", kVa, 2) + kDsb},
    RangeCase{"InvalidatePartialLinesAreCleanedToo", kInv, kVa + 8, 100,
              l2Step("L2 INV", kPa, 4, true, true) + l1("DCCIMVAC", kVa, 1) + l1("DCIMVAC", kVa + 32, 2) +
                  l1("DCCIMVAC", kVa + 96, 1) + kDsb},
    RangeCase{"CleanL1ThenL2", kClean, kVa + 16, 8,
              l1("DCCMVAC", kVa, 1) + kDsb + l2Step("L2 CLEAN", kPa, 1)},
    RangeCase{"FlushCleansL1ThenL2ThenFlushesL1", kFlush, kVa, 64,
              l1("DCCMVAC", kVa, 2) + kDsb + l2Step("L2 CLEANINV", kPa, 2) + l1("DCCIMVAC", kVa, 2) + kDsb},
    // 256 bytes before a page boundary, 768 long: two page spans of 8 and 16 lines.
    RangeCase{"TwoSpansAcrossAPage", kInv, kVa + 0xf00, 768,
              l2Step("L2 INV", kPa + 0xf00, 8) + l1("DCIMVAC", kVa + 0xf00, 8) + kDsb +
                  l2Step("L2 INV", kPa + 0x1000, 16) + l1("DCIMVAC", kVa + 0x1000, 16) + kDsb},
    RangeCase{"WholePageInChunksOfSixteenLines", kClean, kVa, 0x1000,
              l1("DCCMVAC", kVa, 128) + kDsb + l2Step("L2 CLEAN", kPa, 128)},
    // The span that leaves the cacheable row gets L1 work only.
    RangeCase{"SpanOutsideTheRowIsL1Only", kInv, kCachedVa + kCachedSize - 64, 128,
              l2Step("L2 INV", kCachedPa + kCachedSize - 64, 2) + l1("DCIMVAC", kCachedVa + kCachedSize - 64, 2) +
                  kDsb + l1("DCIMVAC", kCachedVa + kCachedSize, 2) + kDsb},
    RangeCase{"UncacheableRamStillWalkedByPage", kFlush, kLine + 0xfe0, 64,
              l1("DCCIMVAC", kLine + 0xfe0, 1) + kDsb + l1("DCCIMVAC", kLine + 0x1000, 1) + kDsb}),
    [](const auto& info) { return std::string(info.param.name); });

// 4096 bytes are 128 lines, or 8 chunks of 16. Each chunk ends with an EXIT and an ENTER; the
// opening ENTER and the EXIT after the sync make nine of each.
TEST_F(CacheTest, WholePageTakesNineEntersAndExitsAndOneSync) {
  l2On();
  mmuAndCacheOn();
  userRows({{kCachedVa, kCachedPa, kCachedSize, kAttrCached}});
  const Events e = events(kInv, {kVa, 0x1000});
  auto count = [&](const std::string& s) { return std::count(e.begin(), e.end(), s); };
  EXPECT_EQ(count("ENTER"), 9);
  EXPECT_EQ(count("EXIT"), 9);
  EXPECT_EQ(count("SYNC"), 1);
  // 128 line writes and the single Cache Sync, with no other register written.
  EXPECT_EQ(l2().log().size(), 128u + 1u);
}

// With the MMU off nothing counts as L2-cacheable, although the row says so. The flush then needs
// no separate L1 clean in front and is one clean-and-invalidate loop.
TEST_F(CacheTest, L2OnButMmuOffDoesL1WorkOnly) {
  l2On();
  userRows({{kCachedVa, kCachedPa, kCachedSize, kAttrCached}});
  EXPECT_EQ(events(kFlush, {kVa, 64}), l1("DCCIMVAC", kVa, 2) + kDsb);
}

// The refused section drops the line writes and the sync together, and Exit is not called. L1 must
// still be invalidated, since its part needs no section.
TEST_F(CacheTest, RefusedSectionSkipsTheL2StepButNotL1) {
  l2On();
  mmuAndCacheOn();
  userRows({{kCachedVa, kCachedPa, kCachedSize, kAttrCached}});
  setEnterHook(putCode({0xe3a00001, 0xe12fff1e}));  // mov r0, #1; bx lr
  EXPECT_EQ(events(kInv, {kVa, 64}), Events{"ENTER"} + l1("DCIMVAC", kVa, 2) + kDsb);
  EXPECT_TRUE(l2().log().empty());
}

// Enter gets a pointer to the flags word in r0 and stores 0x5a there. 0x400 bytes are 32 lines, so
// two chunks and the sync give three Exits, each of which must receive that value and not the
// pointer.
TEST_F(CacheTest, OneFlagsWordIsHandedFromEnterToEveryExit) {
  l2On();
  mmuAndCacheOn();
  userRows({{kCachedVa, kCachedPa, kCachedSize, kAttrCached}});
  // mov r1, #0x5a; str r1, [r0]; mov r0, #0; bx lr
  setEnterHook(putCode({0xe3a0105a, 0xe5801000, 0xe3a00000, 0xe12fff1e}));
  events(kClean, {kVa, 0x400});
  EXPECT_EQ(exit_flags_, (std::vector<uint32_t>{0x5a, 0x5a, 0x5a}));
}

// ---- address look-ups ----

struct LookupCase {
  // phys equal to addr means no row matched, or that the matching row maps the address to itself.
  const char* name;
  std::vector<Row> rows;  // user rows; empty: none
  uint32_t addr;
  uint32_t phys;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class VirtToPhys : public CacheTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(VirtToPhys, Translates) {
  const LookupCase& c = GetParam();
  // With no rows the user map stays as the loaded image has it, leaving only the fixed rows to
  // match.
  if (!c.rows.empty()) userRows(c.rows);
  EXPECT_EQ(call("SivoRTSL_MmuVirtToPhys", {c.addr}), c.phys) << std::hex << c.addr;
}

// A row covers its start up to, but not including, start plus size, and an address in no row comes
// back unchanged. 0xef000100 lies 0x100 into row 3 and gives 0xdffe0100. Overlapping rows go to
// the first match: 0x01000010 uses the first user row, while 0x01001010 is past its 0x1000 bytes
// and uses the second. A user row may end at the top of the address space, where start plus size
// wraps to 0: 0xffffff00 is 0xfff00 into it and gives 0x001fff00.
INSTANTIATE_TEST_SUITE_P(Table, VirtToPhys, ::testing::Values(
    LookupCase{"FlashFifoThroughRow0", {}, 0xe0000000, 0xe0000000},
    LookupCase{"LastByteOfRow0", {}, 0xe7ffffff, 0xe7ffffff},
    LookupCase{"IntoRow3", {}, 0xef000100, 0xdffe0100},
    LookupCase{"FirstOfRow3", {}, 0xef000000, 0xdffe0000},
    LookupCase{"LastOfRow3", {}, 0xef01ffff, 0xdfffffff},
    LookupCase{"PastRow3", {}, 0xef020000, 0xef020000},
    LookupCase{"Row3PhysicalIsNoVirtualRow", {}, 0xdffe0000, 0xdffe0000},
    LookupCase{"L2ControllerRow4", {}, 0xf0002000, 0xf0002000},
    LookupCase{"PastRow4", {}, 0xf0100000, 0xf0100000},
    LookupCase{"RamLoadAddress", {}, 0x00100000, 0x00100000},
    LookupCase{"RamTop", {}, 0x01ffffff, 0x01ffffff},
    LookupCase{"Zero", {}, 0, 0},
    LookupCase{"TopOfAddressSpace", {}, 0xffffffff, 0xffffffff},
    LookupCase{"UserRow", {{kCachedVa, kCachedPa, kCachedSize, 0}}, kCachedVa + 0x10, kCachedPa + 0x10},
    LookupCase{"PastUserRow", {{kCachedVa, kCachedPa, kCachedSize, 0}}, kCachedVa + kCachedSize,
               kCachedVa + kCachedSize},
    LookupCase{"FixedRowsBeforeUserRows", {{0xef000000, 0x1000, 0x1000, 0}}, 0xef000100, 0xdffe0100},
    LookupCase{"FirstMatchingUserRow",
               {{0x01000000, 0x100000, 0x1000, 0}, {0x01000000, 0x200000, 0x2000, 0}}, 0x01000010, 0x100010},
    LookupCase{"UserRowEndingAtTopOfAddressSpace", {{0xfff00000, 0x00100000, 0x00100000, 0}}, 0xffffff00,
               0x001fff00},
    LookupCase{"SecondUserRow",
               {{0x01000000, 0x100000, 0x1000, 0}, {0x01000000, 0x200000, 0x2000, 0}}, 0x01001010, 0x201010}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixed rows by their own name: the attribute words are seen nowhere else
// (no fixed row is cacheable, so the look-ups cannot tell 0x611 from 0x613).
TEST_F(CacheTest, FixedRowsAreTheChipsRegisterWindows) {
  // Listed in table order, because row i is compared with entry i. The row numbers in the look-up
  // case names count from 0 in this list.
  const Row want[] = {{0xe0000000, 0xe0000000, 0x08000000, 0x611}, {0xe8000000, 0xe8000000, 0x01000000, 0x611},
                      {0xec000000, 0xec000000, 0x01000000, 0x611}, {0xef000000, 0xdffe0000, 0x00020000, 0x613},
                      {0xf0000000, 0xf0000000, 0x00100000, 0x611}};
  const uint32_t table = b().sym("MMU_MmioMap");
  for (uint32_t i = 0; i < std::size(want); ++i) {
    const uint32_t a = table + kMapRowBytes * i;
    EXPECT_EQ(b().read32(a + offsetof(SIVO_MMU_MAP_INFO_s, VirtAddr)), want[i].va) << "row " << i;
    EXPECT_EQ(b().read32(a + offsetof(SIVO_MMU_MAP_INFO_s, PhysAddr)), want[i].pa) << "row " << i;
    EXPECT_EQ(b().read32(a + offsetof(SIVO_MMU_MAP_INFO_s, Size)), want[i].size) << "row " << i;
    EXPECT_EQ(b().read32(a + offsetof(SIVO_MMU_MAP_INFO_s, Attr)), want[i].attr) << "row " << i;
  }
}

// A valid row is installed first, so each later result shows that one missing half, the count or
// the table, is enough to disable the map.
TEST_F(CacheTest, UserMapWithoutRowsOrWithoutTableIsIgnored) {
  userRows({{kCachedVa, kCachedPa, kCachedSize, 0}});
  // Read back from the control block, because userRows does not return where it placed the table.
  const uint32_t table = b().read32(b().sym("SivoMmuUserCtrl") + kMmuUserMapInfo);
  setUserMap(table, 0);
  EXPECT_EQ(call("SivoRTSL_MmuVirtToPhys", {kCachedVa}), kCachedVa) << "no rows counted";
  setUserMap(0, 1);
  EXPECT_EQ(call("SivoRTSL_MmuVirtToPhys", {kCachedVa}), kCachedVa) << "no table";
}

// 0 means cacheable, -1 not: the result is inverted from a truth value.
struct CacheableCase {
  const char* name;
  std::optional<uint32_t> sctlr;  // none: what the core reports (MMU off)
  std::vector<Row> rows;
  uint32_t addr;
  int32_t expected;
};

void PrintTo(const CacheableCase& c, std::ostream* os) { *os << c.name; }

class L2Cacheable : public CacheTest, public ::testing::WithParamInterface<CacheableCase> {};

TEST_P(L2Cacheable, Answers) {
  const CacheableCase& c = GetParam();
  // With no value given the read is not overridden, so the firmware sees the core's own SCTLR.
  if (c.sctlr) trace_->overrideRead(0, 1, 0, 0, *c.sctlr);
  if (!c.rows.empty()) userRows(c.rows);
  // The call returns an unsigned register value, in which -1 arrives as 0xffffffff.
  EXPECT_EQ(static_cast<int32_t>(call("SivoRTSL_MmuIsL2Cacheable", {c.addr})), c.expected);
}

// Keeps the address range the same, so that cases built from it differ only in their attributes.
Row ramRow(uint32_t attr) { return {kCachedVa, kCachedPa, kCachedSize, attr}; }

// Both M and C must be set. The TEX field starts at bit 12, and its top bit decides which bits
// count: while clear, the cacheable bit 0x8 does; once set, the lower two TEX bits do instead. So
// 0x4008 is not cacheable despite 0x8, and 0x5000 is cacheable without it. Unlike translation, the
// search does not stop at the first row covering the address: a later cacheable row still counts,
// even behind a fixed row.
INSTANTIATE_TEST_SUITE_P(Table, L2Cacheable, ::testing::Values(
    CacheableCase{"CachedRowIsZero", 0x5, {ramRow(0x8)}, kCachedVa, 0},
    CacheableCase{"MmuOffAsLoaded", std::nullopt, {ramRow(0x8)}, kCachedVa, -1},
    CacheableCase{"MmuOnly", 0x1, {ramRow(0x8)}, kCachedVa, -1},
    CacheableCase{"DataCacheOnly", 0x4, {ramRow(0x8)}, kCachedVa, -1},
    CacheableCase{"CachedWithTex1", 0x5, {ramRow(0x1008)}, kCachedVa, 0},
    CacheableCase{"CachedBufferable", 0x5, {ramRow(0xc)}, kCachedVa, 0},
    CacheableCase{"CachedButTexBit2", 0x5, {ramRow(0x4008)}, kCachedVa, -1},
    CacheableCase{"Tex4Alone", 0x5, {ramRow(0x4000)}, kCachedVa, -1},
    CacheableCase{"Tex5", 0x5, {ramRow(0x5000)}, kCachedVa, 0},
    CacheableCase{"Tex7", 0x5, {ramRow(0x7000)}, kCachedVa, 0},
    CacheableCase{"Tex6Cached", 0x5, {ramRow(0x6008)}, kCachedVa, 0},
    CacheableCase{"BufferableOnly", 0x5, {ramRow(0x4)}, kCachedVa, -1},
    CacheableCase{"NoAttributes", 0x5, {ramRow(0x0)}, kCachedVa, -1},
    CacheableCase{"LaterRowStillCounts", 0x5, {ramRow(0x0), ramRow(0x8)}, kCachedVa + 0x40, 0},
    CacheableCase{"PastTheRow", 0x5, {ramRow(0x8)}, kCachedVa + kCachedSize, -1},
    CacheableCase{"OutsideEveryRow", 0x5, {}, 0x00200000, -1},
    CacheableCase{"FixedRowsNeverCacheable", 0x5, {}, 0xe0000000, -1},
    CacheableCase{"Row3NeverCacheable", 0x5, {}, 0xef000100, -1},
    CacheableCase{"FixedRowDoesNotShadowCachedUserRow", 0x5, {{0xe8000000, 0xe8000000, 0x1000, 0x8}},
                  0xe8000010, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
