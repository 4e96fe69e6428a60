// The bad block table on the real image: found, loaded or built by a scan at
// bring-up, its two copies placed, rewritten and decoded from the chip
// model's cells; copies missing or unreadable; table blocks that keep
// failing; factory-bad blocks that are never used.
#include <gtest/gtest.h>

#include <functional>

#include "nand_fixture.h"

namespace {

using board::NandOp;
using namespace nandtest;

constexpr uint32_t kTop = G::kBlocks - 1;  // 4095

class BbtTest : public NandTest {
 public:
  // Blocks of the top 64 (the table's search and candidate window) that were erased.
  std::vector<uint32_t> erasedInTopWindow() {
    std::vector<uint32_t> out;
    for (uint32_t blk : touchedBlocks(NandOp::Erase))
      if (blk > kTop - 64) out.push_back(blk);
    return out;
  }
  // The table as both copies and RAM hold it.
  void expectTableEverywhere(const std::vector<int>& expected, uint32_t mainBlock = kTop,
                             uint32_t mirrorBlock = kTop - 1) {
    const auto main = tableCopyIn(mainBlock, kMainPattern);
    const auto mirror = tableCopyIn(mirrorBlock, kMirrorPattern);
    ASSERT_TRUE(main.has_value()) << "no main copy in " << mainBlock;
    ASSERT_TRUE(mirror.has_value()) << "no mirror copy in " << mirrorBlock;
    EXPECT_EQ(ramStates(), expected);
    EXPECT_EQ(main->states(), expected) << "main copy in block " << main->block;
    EXPECT_EQ(mirror->states(), expected) << "mirror copy in block " << mirror->block;
  }
  static std::vector<int> goodExcept(std::initializer_list<std::pair<uint32_t, int>> bad) {
    std::vector<int> v(G::kBlocks, kGood);
    for (const auto& [blk, st] : bad) v[blk] = st;
    return v;
  }
  // A table copy's field for `block` stored as binary 01 in the cells of
  // page 0 of `copyBlock` (with the page's parity made to match).
  void storeFieldZeroOne(uint32_t copyBlock, uint32_t block) {
    auto c = cells(copyBlock, 0);
    const uint32_t shift = 2 * (block % 4);
    c[block / 4] = static_cast<uint8_t>((c[block / 4] & ~(3u << shift)) | (1u << shift));
    applyParity(c);
    setCells(copyBlock, 0, c);
  }
  // A block's two-bit field of the table in RAM.
  uint32_t ramField(uint32_t block) {
    return (b().bytes(b().sym("g_Bbt") + block / 4, 1)[0] >> (2 * (block % 4))) & 3u;
  }
  // A late-developed marker in the cells, as an earlier run left it.
  void lateMarkers(uint32_t block) {
    auto c = cells(block, 2);
    c[G::kBadBlockMarker] = 0x00;
    setCells(block, 2, c);
  }
};

// ---------------------------------------------------------------- a blank device

TEST_F(BbtTest, BlankDeviceIsScannedAndGetsBothCopiesAtTheTop) {
  const size_t mark = consoleMark();
  EXPECT_EQ(bbtExist(), 0);
  const std::string out = consoleSince(mark);
  EXPECT_NE(out.find("\r\nScanning device to create bad blocks table."), std::string::npos) << out;
  EXPECT_NE(out.find("\r\nNo bad block found."), std::string::npos) << out;

  const auto main = mainCopy(), mirror = mirrorCopy();
  ASSERT_TRUE(main && mirror);
  EXPECT_EQ(main->block, kTop);
  EXPECT_EQ(mirror->block, kTop - 1);
  // 1024 bytes of table, all good, and the rest of the page erased.
  EXPECT_EQ(std::vector<uint8_t>(main->page.begin(), main->page.begin() + G::kMain),
            std::vector<uint8_t>(G::kMain, 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(main->page.begin(), main->page.begin() + G::kMain),
            std::vector<uint8_t>(mirror->page.begin(), mirror->page.begin() + G::kMain));
  // The marker byte stays unmarked; the pattern is the only other spare data besides the parity.
  for (const auto& copy : {*main, *mirror}) {
    EXPECT_EQ(copy.page[G::kBadBlockMarker], 0xFF);
    EXPECT_EQ(copy.page[G::kMain + 5], 0xFF);
    for (uint32_t p = 1; p < G::kPagesPerBlock; ++p) EXPECT_TRUE(pageErased(copy.block, p)) << "page " << p;
  }
  // Page 0 of each copy, with ECC: the pattern is covered by the parity.
  for (const auto& e : ops(NandOp::Program)) {
    EXPECT_TRUE(e.block == kTop || e.block == kTop - 1) << "block " << e.block;
    EXPECT_EQ(e.page, 0u);
    EXPECT_TRUE(e.ecc);
  }
  EXPECT_EQ(ops(NandOp::Program).size(), 2u);
  EXPECT_EQ(descBlock("g_MainBbtDesc"), kTop);
  EXPECT_EQ(descBlock("g_MirrBbtDesc"), kTop - 1);
  EXPECT_EQ(static_cast<int32_t>(b().read32(b().sym("BBT_EXIST"))), 1);
}

TEST_F(BbtTest, ScanRecordsFactoryAndLateBlocks) {
  markFactoryBad(5);
  markFactoryBad(77);
  lateMarkers(300);
  const size_t mark = consoleMark();
  EXPECT_EQ(bbtExist(), 0);
  const std::string out = consoleSince(mark);
  EXPECT_NE(out.find("\r\nInitial bad block found at 5."), std::string::npos) << out;
  EXPECT_NE(out.find("\r\nInitial bad block found at 77."), std::string::npos) << out;
  EXPECT_NE(out.find("\r\nLate developed bad block found at 300."), std::string::npos) << out;
  EXPECT_EQ(out.find("No bad block found."), std::string::npos) << out;
  expectTableEverywhere(goodExcept({{5, kInitialBad}, {77, kInitialBad}, {300, kLateBad}}));
  EXPECT_TRUE(ops(NandOp::Erase, 5).empty() && ops(NandOp::Program, 5).empty());
  EXPECT_TRUE(ops(NandOp::Erase, 77).empty() && ops(NandOp::Program, 77).empty());
}

// ---------------------------------------------------------------- bring-up cases

struct BringUpCase {
  const char* name;
  std::function<void(BbtTest&)> before;   // the device as a run finds it
  uint32_t mainBlock, mirrorBlock;
  bool scanned;
  std::vector<uint32_t> erased;           // blocks of the top 64 erased by this bring-up
  std::vector<std::pair<uint32_t, int>> bad;
  const char* line;                       // a console line this bring-up prints, or ""
};
void PrintTo(const BringUpCase& c, std::ostream* os) { *os << c.name; }

class BringUp : public BbtTest, public ::testing::WithParamInterface<BringUpCase> {
 public:
  // An earlier run: factory-bad 200, a table built, block 300 marked in use.
  void earlierRun() {
    markFactoryBad(200);
    ASSERT_EQ(bbtExist(), 0);
    ASSERT_EQ(markBlock(300), 0);
    newRun();
  }
  // A page that reads back uncorrectable once, when the table load first reads it.
  void unreadableAtLoad(uint32_t block, uint32_t sector) {
    watches_.push_back(atEntry("NandBbtRead", [this, block, sector, armed = false]() mutable {
      if (!armed) chip().addFlips(block, 0, sector, 7, true);
      armed = true;
    }));
  }
  std::vector<std::unique_ptr<board::Cp15Trace>> watches_;
};

TEST_P(BringUp, CopiesAndTable) {
  const BringUpCase& c = GetParam();
  c.before(*this);
  if (HasFatalFailure()) return;
  chip().clearLog();
  const size_t mark = consoleMark();

  bbtExist();
  const std::string out = consoleSince(mark);
  EXPECT_EQ(out.find("Scanning device") != std::string::npos, c.scanned) << out;
  if (*c.line) {
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
  EXPECT_EQ(descBlock("g_MainBbtDesc"), c.mainBlock);
  EXPECT_EQ(descBlock("g_MirrBbtDesc"), c.mirrorBlock);
  EXPECT_EQ(erasedInTopWindow(), c.erased);
  std::vector<int> expected(G::kBlocks, kGood);
  for (const auto& [blk, st] : c.bad) expected[blk] = st;
  expectTableEverywhere(expected, c.mainBlock, c.mirrorBlock);
}

const std::vector<std::pair<uint32_t, int>> kEarlier = {{200, kInitialBad}, {300, kLateBad}};

const BringUpCase kBringUpCases[] = {
    {"SecondBringUpFindsBothAndErasesNothing", [](BbtTest& t) { static_cast<BringUp&>(t).earlierRun(); },
     kTop, kTop - 1, false, {}, kEarlier, ""},
    {"MainMissingIsLoadedFromTheMirrorAndRewritten",
     [](BbtTest& t) { static_cast<BringUp&>(t).earlierRun(); t.wipeBlock(kTop); },
     kTop, kTop - 1, false, {kTop}, kEarlier, ""},
    {"MirrorMissingIsWrittenToTheNextCandidate",
     [](BbtTest& t) { static_cast<BringUp&>(t).earlierRun(); t.wipeBlock(kTop - 1); },
     kTop, kTop - 1, false, {kTop - 1}, kEarlier, ""},
    {"TopBlockFactoryBad", [](BbtTest& t) { t.markFactoryBad(kTop); },
     kTop - 1, kTop - 2, true, {kTop - 1, kTop - 2}, {{kTop, kInitialBad}}, ""},
    {"TopBlockFactoryBadSecondBringUp",
     [](BbtTest& t) { t.markFactoryBad(kTop); ASSERT_EQ(t.bbtExist(), 0); t.newRun(); },
     kTop - 1, kTop - 2, false, {}, {{kTop, kInitialBad}}, ""},
    // A load that fails marks the copy's block; the mirror's table is taken
    // with that mark kept, and the main copy is rewritten in place, where a
    // clean erase makes its block good again.
    {"MainCopyUnreadableOnce",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       static_cast<BringUp&>(t).unreadableAtLoad(kTop, 2);
     },
     kTop, kTop - 1, false, {kTop, kTop - 1}, kEarlier,
     "\r\nSivoNonOS_NandRead ECC errorRead failed. <block 4095, page 0>."},
    // The main copy's page stays unreadable: it moves to the next free candidate.
    {"MainCopyUnreadableForGood",
     [](BbtTest& t) { static_cast<BringUp&>(t).earlierRun(); t.chip().addFlips(kTop, 0, 2, 7); },
     kTop - 2, kTop - 1, false, {kTop, kTop - 2, kTop - 1},
     {{200, kInitialBad}, {300, kLateBad}, {kTop, kLateBad}},
     "\r\nSivoNonOS_NandRead ECC errorRead failed. <block 4095, page 0>."},
    // The mirror found is read too, to see that it holds what the main copy
    // holds: one whose page does not read is rewritten in place.
    {"MirrorCopyUnreadableWhileTheMainLoads",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       static_cast<BringUp&>(t).unreadableAtLoad(kTop - 1, 2);
     },
     kTop, kTop - 1, false, {kTop - 1}, kEarlier, ""},
    // A mirror holding an older table (block 300 good: a write that failed
    // can leave one in front of the current mirror) is rewritten in place.
    {"StaleMirrorIsRewritten",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       auto c = t.cells(kTop - 1, 0);
       c[300 / 4] |= 0x03;  // stored inverted: block 300's field reads good
       applyParity(c);
       t.setCells(kTop - 1, 0, c);
     },
     kTop, kTop - 1, false, {kTop - 1}, kEarlier, ""},
    // Neither copy loads: the scan finds the markers, both copies are rewritten.
    {"BothCopiesUnreadable",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       static_cast<BringUp&>(t).unreadableAtLoad(kTop, 2);
       static_cast<BringUp&>(t).unreadableAtLoad(kTop - 1, 1);
     },
     kTop, kTop - 1, true, {kTop, kTop - 1}, kEarlier, "Read failed. <block 4094, page 0>."},
    // A factory-bad block whose spare happens to carry the main pattern is
    // neither adopted nor erased.
    {"FactoryBadBlockCarryingThePattern",
     [](BbtTest& t) {
       t.markFactoryBad(4090);
       auto c = t.cells(4090, 0);
       std::copy(kMainPattern.begin(), kMainPattern.end(), c.begin() + G::kMain + kPatternOffset);
       t.setCells(4090, 0, c);
     },
     kTop, kTop - 1, true, {kTop, kTop - 1}, {{4090, kInitialBad}}, ""},
    // A main copy whose pattern reads wrong is not found: the mirror's table
    // is taken and the main copy written again.
    {"MainPatternReadsWrong",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       t.chip().flipBits(kTop, 0, G::kMain + kPatternOffset, 0x01);
     },
     kTop, kTop - 1, false, {kTop}, kEarlier, ""},
    // A marker that reads 0x00 is taken for a factory marker: the block is
    // recorded initial bad and never used, though its cells are good.
    {"TopBlockMarkerReadsMarked", [](BbtTest& t) { t.chip().flipBits(kTop, 0, G::kBadBlockMarker, 0xFF); },
     kTop - 1, kTop - 2, true, {kTop - 1, kTop - 2}, {{kTop, kInitialBad}}, "\r\nInitial bad block found at 4095."},
    // A spare that cannot be read is passed over with the search's own line
    // (continuing the read's), and the block is no candidate for the copy.
    {"MirrorSpareUnreadableDuringTheSearch",
     [](BbtTest& t) {
       static_cast<BringUp&>(t).earlierRun();
       t.fio().injectDmaError(kTop - 1, 0, board::FlashIo::DmaDirection::kRead);
     },
     kTop, kTop - 2, false, {kTop - 2}, kEarlier,
     "\r\nSivoNonOS_NandRead DMA errorRead spare failed <block 4094, page 0>, try next block."},
    // Candidate blocks that fail their first write: the copies go further down.
    {"TopBlockFailsItsErase", [](BbtTest& t) { t.chip().failErase(kTop); },
     kTop - 1, kTop - 2, true, {kTop, kTop - 1, kTop - 2}, {{kTop, kLateBad}},
     "\r\nSivoNonOS_NandErase failed (block 4095)!Erase failed. <block 4095>."},
};
INSTANTIATE_TEST_SUITE_P(Bbt, BringUp, ::testing::ValuesIn(kBringUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pattern block is outside the table's copies and kept as it was.
TEST_F(BbtTest, FactoryBadPatternBlockIsLeftAlone) {
  markFactoryBad(4090);
  auto c = cells(4090, 0);
  std::copy(kMainPattern.begin(), kMainPattern.end(), c.begin() + G::kMain + kPatternOffset);
  setCells(4090, 0, c);
  ASSERT_EQ(bbtExist(), 0);
  EXPECT_TRUE(ops(NandOp::Erase, 4090).empty());
  EXPECT_TRUE(ops(NandOp::Program, 4090).empty());
  EXPECT_EQ(cells(4090, 0), c);
}

// The next bring-up after a main copy's block died in use: the old copy in
// the dead block is not adopted, the mirror is loaded, and the main copy is
// created in the next free candidate before anything else is laid out.
TEST_F(BbtTest, NextBringUpAfterTheMainBlockDied) {
  ASSERT_EQ(bbtExist(), 0);
  chip().failErase(kTop);
  EXPECT_LT(markBlock(300), 0);
  newRun();

  bbtExist();
  ASSERT_TRUE(mirrorCopy());
  EXPECT_EQ(mirrorCopy()->block, kTop - 1);
  EXPECT_EQ(descBlock("g_MainBbtDesc"), kTop - 2);
  const auto main = tableCopyIn(kTop - 2, kMainPattern);
  ASSERT_TRUE(main);
  const auto expected = goodExcept({{300, kLateBad}, {kTop, kLateBad}});
  EXPECT_EQ(main->states(), expected);
  EXPECT_EQ(mirrorCopy()->states(), expected);
  EXPECT_EQ(ramStates(), expected);
}

// ---------------------------------------------------------------- updates

// Field 1 in RAM is binary 10 on flash (the complement); initial is 00; good 11.
TEST_F(BbtTest, UpdatesReachBothCopies) {
  ASSERT_EQ(bbtExist(), 0);
  const auto byte9 = [](const TableCopy& t) { return (t.page[9] >> 2) & 3u; };
  const auto ramByte9 = [this] { return (b().bytes(b().sym("g_Bbt") + 9, 1)[0] >> 2) & 3u; };

  EXPECT_EQ(callInt("SivoNonOS_NandBbtUpdate", {37, 0, 2}), 0);
  EXPECT_EQ(ramByte9(), 1u);
  EXPECT_EQ(byte9(*mainCopy()), 2u);
  EXPECT_EQ(byte9(*mirrorCopy()), 2u);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {37}), kLateBad);

  EXPECT_EQ(callInt("SivoNonOS_NandBbtUpdate", {37, 0, 0}), 0);
  EXPECT_EQ(ramByte9(), 3u);
  EXPECT_EQ(byte9(*mainCopy()), 0u);
  EXPECT_EQ(byte9(*mirrorCopy()), 0u);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {37}), kInitialBad);

  EXPECT_EQ(callInt("SivoNonOS_NandBbtUpdate", {0, 37, 0}), 0);
  EXPECT_EQ(ramByte9(), 0u);
  EXPECT_EQ(byte9(*mainCopy()), 3u);
  EXPECT_EQ(byte9(*mirrorCopy()), 3u);
  // Each update rewrote the two copies in place.
  EXPECT_EQ(touchedBlocks(NandOp::Erase), (std::vector<uint32_t>{kTop, kTop - 1}));
}

// A field stored as binary 01 (never written by this system) loads as late-developed.
TEST_F(BbtTest, StoredFieldZeroOneLoadsAsLateDeveloped) {
  ASSERT_EQ(bbtExist(), 0);
  for (uint32_t blk : {kTop, kTop - 1}) storeFieldZeroOne(blk, 37);
  newRun();
  ASSERT_EQ(bbtExist(), 0);
  EXPECT_EQ(ramField(37), 2u);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {37}), kLateBad);
  EXPECT_TRUE(ops(NandOp::Erase).empty()) << "both copies held what RAM holds";
}

// A late mark ORs 1 into the field, also into a late field of value 2 that
// only a load brings: the block becomes initial bad (11 in RAM, 00 on flash)
// and is never erased or used again. The load merges the same way, RAM field
// OR loaded field.
struct LoadedLateCase {
  const char* name;
  uint32_t block;
  std::function<void(BbtTest&)> storeCopies;  // the copies as the next run finds them
  std::function<void(BbtTest&)> bringUpAndMark;
};
void PrintTo(const LoadedLateCase& c, std::ostream* os) { *os << c.name; }

class LoadedLateMarkedAgain : public BbtTest, public ::testing::WithParamInterface<LoadedLateCase> {
 public:
  std::vector<std::unique_ptr<board::Cp15Trace>> watches_;
};

TEST_P(LoadedLateMarkedAgain, BecomesInitialInRamAndBothCopies) {
  const LoadedLateCase& c = GetParam();
  ASSERT_EQ(bbtExist(), 0);
  c.storeCopies(*this);
  newRun();
  c.bringUpAndMark(*this);

  EXPECT_EQ(ramField(c.block), 3u);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {c.block}), kInitialBad);
  const uint32_t mainBlock = descBlock("g_MainBbtDesc"), mirrorBlock = descBlock("g_MirrBbtDesc");
  const auto main = tableCopyIn(mainBlock, kMainPattern), mirror = tableCopyIn(mirrorBlock, kMirrorPattern);
  ASSERT_TRUE(main && mirror) << "copies in " << mainBlock << " and " << mirrorBlock;
  for (const TableCopy& copy : {*main, *mirror}) {
    EXPECT_EQ((copy.page[c.block / 4] >> (2 * (c.block % 4))) & 3u, 0u) << "copy in block " << copy.block;
    EXPECT_EQ(copy.state(c.block), kInitialBad) << "copy in block " << copy.block;
  }
}

const LoadedLateCase kLoadedLateCases[] = {
    // Marked again once the table is in use: the marking itself then fails,
    // as the table no longer reports the block late-developed.
    {"MarkedLateAgain", 37,
     [](BbtTest& t) {
       for (uint32_t blk : {kTop, kTop - 1}) t.storeFieldZeroOne(blk, 37);
     },
     [](BbtTest& t) {
       ASSERT_EQ(t.bbtExist(), 0);
       ASSERT_EQ(t.ramField(37), 2u);
       EXPECT_LT(t.markBlock(37), 0);
     }},
    // The main copy's page reads uncorrectable once, at the load: its block
    // is marked late in RAM, and the mirror, which holds that block as binary
    // 01, is merged in. Both copies are then written with the merged table.
    {"MergedAtLoad", kTop,
     [](BbtTest& t) { t.storeFieldZeroOne(kTop - 1, kTop); },
     [](BbtTest& t) {
       auto& self = static_cast<LoadedLateMarkedAgain&>(t);
       self.watches_.push_back(t.atEntry("NandBbtRead", [&t, armed = false]() mutable {
         if (!armed) t.chip().addFlips(kTop, 0, 2, 7, true);
         armed = true;
       }));
       t.bbtExist();
     }},
};
INSTANTIATE_TEST_SUITE_P(Bbt, LoadedLateMarkedAgain, ::testing::ValuesIn(kLoadedLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Before bring-up a query reads the markers and an update stays in RAM.
TEST_F(BbtTest, BeforeBringUpQueriesReadTheMarkers) {
  markFactoryBad(12);
  lateMarkers(13);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {12}), kInitialBad);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {13}), kLateBad);
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {14}), kGood);
  chip().clearLog();
  EXPECT_EQ(callInt("SivoNonOS_NandBbtUpdate", {14, 0, 2}), 0);
  EXPECT_EQ(ramState(14), kLateBad);
  EXPECT_TRUE(ops(NandOp::Program).empty() && ops(NandOp::Erase).empty());
  EXPECT_EQ(callInt("SivoNonOS_NandBbtIsBadBlock", {14}), kGood) << "the markers, not RAM";
}

// ---------------------------------------------------------------- table blocks that keep failing

struct TableFailureCase {
  const char* name;
  std::function<void(BbtTest&)> fault;   // armed after bring-up, for the rest of the run
  std::vector<uint32_t> deadCopies;      // table blocks that cannot take a copy any more
  std::vector<uint32_t> markedBlocks;    // table blocks the failures mark
  const char* firstLines;                // what the first marking prints, from the failure on
};
void PrintTo(const TableFailureCase& c, std::ostream* os) { *os << c.name; }

class TableBlockFailure : public BbtTest, public ::testing::WithParamInterface<TableFailureCase> {};

// Markings while a table block keeps failing: each ends with a negative
// result instead of endless nesting, the dead copy is not tried again, the
// other copy and RAM stay right, and the stack stays inside its region.
TEST_P(TableBlockFailure, RunEndsAndTheTableStaysRight) {
  const TableFailureCase& c = GetParam();
  ASSERT_EQ(bbtExist(), 0);
  c.fault(*this);
  chip().clearLog();

  const auto healthyCopies = [&] {
    std::vector<TableCopy> out;
    for (uint32_t blk : {kTop, kTop - 1}) {
      if (std::find(c.deadCopies.begin(), c.deadCopies.end(), blk) != c.deadCopies.end()) continue;
      const auto copy = tableCopyIn(blk, blk == kTop ? kMainPattern : kMirrorPattern);
      EXPECT_TRUE(copy) << "block " << blk;
      if (copy) out.push_back(*copy);
    }
    return out;
  };

  std::vector<int> want(G::kBlocks, kGood);
  for (uint32_t blk : c.markedBlocks) want[blk] = kLateBad;
  for (uint32_t blk : {100u, 101u, 102u}) {
    const size_t mark = consoleMark();
    EXPECT_LT(markBlock(blk), 0) << "block " << blk;
    // Each failure continues the line of the one before it.
    const std::string out = consoleSince(mark);
    EXPECT_NE(out.find(blk == 100u ? c.firstLines : "Update BBT failed!"), std::string::npos) << out;
    want[blk] = kLateBad;
    EXPECT_EQ(ramStates(), want) << "after marking " << blk;
    for (const auto& copy : healthyCopies()) {
      EXPECT_EQ(copy.states(), want) << "the healthy copy in " << copy.block << " after marking " << blk;
    }
  }
  for (uint32_t dead : c.deadCopies) {
    EXPECT_EQ(ops(NandOp::Erase, dead).size(), 1u) << "block " << dead << " is written once, then left";
  }
  EXPECT_EQ(descBlock("g_MainBbtDesc"), kTop) << "copies never move once the table is in use";
  EXPECT_EQ(descBlock("g_MirrBbtDesc"), kTop - 1);
  EXPECT_LT(svcStackDeepestUse(), svcStackSize());
}

const TableFailureCase kTableFailureCases[] = {
    {"MainEraseFails", [](BbtTest& t) { t.chip().failErase(kTop); }, {kTop}, {kTop},
     "\r\nSivoNonOS_NandErase failed (block 4095)!Erase failed. <block 4095>.Update BBT failed!"},
    {"MainProgramFails", [](BbtTest& t) { t.chip().failProgram(kTop, 0); }, {kTop}, {kTop},
     "\r\nSivoNonOS_NandProgram failed (block 4095)!Program failed. <block 4095, page 0>.Update BBT failed!"},
    {"MainReadBackUncorrectable", [](BbtTest& t) { t.chip().addFlips(kTop, 0, 3, 7); }, {kTop}, {kTop},
     "\r\nSivoNonOS_NandRead ECC errorRead failed. <block 4095, page 0>.Update BBT failed!"},
    {"MirrorEraseFails", [](BbtTest& t) { t.chip().failErase(kTop - 1); }, {kTop - 1}, {kTop - 1},
     "\r\nSivoNonOS_NandErase failed (block 4094)!Erase failed. <block 4094>.Update BBT failed!"},
    {"BothEraseFail",
     [](BbtTest& t) {
       t.chip().failErase(kTop);
       t.chip().failErase(kTop - 1);
     },
     {kTop, kTop - 1}, {kTop, kTop - 1},
     "Erase failed. <block 4095>.\r\nSivoNonOS_NandErase failed (block 4094)!Erase failed. <block 4094>.Update BBT failed!"},
    // The marking of the table block fails as well.
    {"MainEraseAndItsMarkersFail",
     [](BbtTest& t) {
       t.chip().failErase(kTop);
       t.chip().failProgram(kTop, 2);
     },
     {kTop}, {kTop},
     "\r\nSivoNonOS_NandErase failed (block 4095)!\r\nSivoNonOS_NandProgram failed (block 4095)!"
     "Program failed. <block 4095, page 2, pages 2>.Erase failed. <block 4095>.Update BBT failed!"},
};
INSTANTIATE_TEST_SUITE_P(Bbt, TableBlockFailure, ::testing::ValuesIn(kTableFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
