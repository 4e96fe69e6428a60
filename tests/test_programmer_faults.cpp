// Flash faults during a whole run, armed exactly as boardsim's options arm
// them: the writer reports the block, leaves it behind marked, and the image
// goes on in the next usable block, so every image that could be written
// reads back bit-exact from the cells. Marker programs that keep failing stay
// within the chip's limit; an image whose failed block the flash records
// nowhere, or whose partition table entry could not be written, fails.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

struct Fault {
  const char* name;
  const char* option;
  const char* value;
  // Printed in this order (other lines may come between).
  std::vector<std::string> lines;
  std::map<uint32_t, int> bad;  // block: state the bad block table records
  std::vector<int> lost;        // partitions whose image found no usable block
};
void PrintTo(const Fault& p, std::ostream* os) { *os << p.name; }

const Fault kFaults[] = {
    {"FactoryBadFirstSystemBlock", "--factory-bad", "21",
     {"\r\nScanning device to create bad blocks table.\r\nInitial bad block found at 21.",
      programLine(4), "\r\ninitial bad block found. <block 21>", "\rprogress: 100", kProgramOk},
     {{21, 1}},
     {}},
    {"ProgramFailureInSystemSoftware", "--fail-program", "22:5",
     {programLine(4), "\r\nprogram failed. <block 22, page 5>", "\r\nlate developed bad block found. <block 22>",
      "\rprogress: 100", kProgramOk},
     {{22, 2}},
     {}},
    {"UncorrectableReadBackInSdUpdate", "--flip", "5:3:2:7",
     {programLine(3), "\r\nread failed. <block 5, page 3>", "\r\nlate developed bad block found. <block 5>",
      "\rprogress: 100", kProgramOk},
     {{5, 2}},
     {}},
    {"EraseFailureFirstDspBlock", "--fail-erase", "277",
     {programLine(5), "\r\nerase failed. <block 277>", "\r\nTry next block...", "\rprogress: 100", kProgramOk},
     {{277, 2}},
     {}},
    {"BootstrapBlockFactoryBad", "--factory-bad", "0",
     {programLine(0), "\r\ninitial bad block found. <block 0>", kFailed, programLine(2), kCrcOk, "\rprogress: 100",
      kSanitizing, kProgramOk},
     {{0, 1}},
     {0}},
};

class ProgFault : public ProgRun, public ::testing::WithParamInterface<Fault> {};

TEST_P(ProgFault, EveryWritableImageReadsBackExact) {
  const Fault& p = GetParam();
  pb.fault(p.option, p.value);
  std::vector<ExpectedImage> set = carriedSet();
  for (auto& img : set)
    for (int id : p.lost)
      if (img.id == id) img.lost = true, img.code = 1;

  ASSERT_TRUE(runToEnd());
  ASSERT_TRUE(consoleInOrder(p.lines));
  const bool all_ok = p.lost.empty();
  EXPECT_NE(pb.console().find(all_ok ? kSuccess : kFail), std::string::npos);
  expectRecord(set);
  expectFlash(set, p.bad);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The partition table or its meta record that cannot be written: every image
// is written to its partition, but its description is not on flash, so each
// image fails with the table step's code in the result record.
struct TableFault {
  const char* name;
  std::vector<std::pair<const char*, const char*>> faults;  // boardsim options
  const char* line;  // printed for each image
  int code;
  const char* why;
};
void PrintTo(const TableFault& p, std::ostream* os) { *os << p.name; }

const TableFault kTableFaults[] = {
    {"MetaPageNeverPrograms", {{"--fail-program", "1:2"}}, "set meta failed", 4,
     "the meta record's page of the table block never programs"},
    {"NoTableBlockTakesTheTable", {{"--fail-program", "1:0"}, {"--fail-program", "2:0"}}, "\r\nSet ptb failed", 3,
     "both blocks of the table's partition fail the table's first page"},
};

class ProgTableFault : public ProgRun, public ::testing::WithParamInterface<TableFault> {};

TEST_P(ProgTableFault, EveryImageFailsWithTheTableCode) {
  const TableFault& p = GetParam();
  for (const auto& [option, value] : p.faults) pb.fault(option, value);
  std::vector<ExpectedImage> set = carriedSet();
  ASSERT_FALSE(set.empty());
  for (auto& img : set) img.code = p.code;

  ASSERT_TRUE(runToEnd());
  std::vector<std::string> lines;
  for (const auto& img : set) {
    lines.push_back(programLine(img.id));
    lines.push_back(p.line);
    lines.push_back(kFailed);
  }
  lines.push_back(kReportHeading);
  for (const auto& img : set) lines.push_back(reportLine(img.id, false));
  lines.push_back(kFail);
  EXPECT_TRUE(consoleInOrder(lines)) << p.why;
  expectRecord(set);
  for (const auto& img : set) expectImageInRange(pb.chip(), partitionName(img.id), img.file, kBlankLayout[img.id]);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgTableFault, ::testing::ValuesIn(kTableFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace progtest;
using board::NandArea;
using board::NandLogEntry;
using board::NandOp;
using board::NandStatus;

// Options in boardsim's syntax, in the order given.
using FaultOptions = std::vector<std::pair<std::string, std::string>>;

void armAll(ProgBoard& pb, const FaultOptions& faults) {
  for (const auto& [option, value] : faults) pb.fault(option, value);
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Marker programs that fail. A page takes four programs between erases, and a
// block whose erase keeps failing is marked at every table write: its
// markers are programmed at most once until the block erases clean, however
// many other blocks' marker programs fail meanwhile, and are tried again
// after every clean erase.

// A block whose erase and first marker page fail, as the options name them.
void failEraseAndMarkers(FaultOptions* f, uint32_t first, uint32_t last) {
  for (uint32_t b = first; b <= last; ++b) {
    f->push_back({"--fail-erase", std::to_string(b)});
    f->push_back({"--fail-program", std::to_string(b) + ":2"});
  }
}

FaultOptions manyFailingMarkerBlocks() {
  FaultOptions f;
  failEraseAndMarkers(&f, 2, 3);
  for (const auto& [first, last] : std::vector<std::pair<uint32_t, uint32_t>>{
           {5, 19}, {21, 36}, {277, 292}, {317, 332}, {1261, 1276}})
    failEraseAndMarkers(&f, first, last);
  return f;
}

struct MarkerRetry {
  const char* name;
  FaultOptions faults;
  uint32_t block;                 // the block whose marker programs are followed
  size_t beforeFirstCleanErase;   // marker programs of it before its first clean erase
  size_t minCleanErases;          // clean erases of it the run must see
  size_t otherBlocksFailing;      // other blocks whose marker programs fail, at least
};
void PrintTo(const MarkerRetry& p, std::ostream* os) { *os << p.name; }

class ProgMarkerRetry : public ProgRun, public ::testing::WithParamInterface<MarkerRetry> {};

// A marker program: the raw program of a spare that starts at page 2 of the block.
bool isMarkerProgram(const NandLogEntry& e, uint32_t block) {
  return e.op == NandOp::Program && e.block == block && e.page == 2 && !e.ecc && e.dataAreas == NandArea::kSpare;
}

TEST_P(ProgMarkerRetry, OnePerCleanErase) {
  const MarkerRetry& p = GetParam();
  armAll(pb, p.faults);
  ASSERT_TRUE(runToEnd());

  // The block's marker programs between its clean erases, from the chip's log.
  std::vector<size_t> perInterval{0};
  for (const NandLogEntry& e : pb.chip().log()) {
    if (e.op == NandOp::Erase && e.block == p.block && e.status == NandStatus::kOk) perInterval.push_back(0);
    if (isMarkerProgram(e, p.block)) ++perInterval.back();
  }
  ASSERT_GE(perInterval.size() - 1, p.minCleanErases);
  EXPECT_EQ(perInterval[0], p.beforeFirstCleanErase);
  for (size_t i = 1; i < perInterval.size(); ++i)
    EXPECT_EQ(perInterval[i], 1u) << "marker programs after clean erase " << i << " of block " << p.block;

  // Every attempt fails and says so.
  size_t attempts = 0;
  for (size_t n : perInterval) attempts += n;
  const std::string own = "Program failed. <block " + std::to_string(p.block) + ", page 2, pages 2>.";
  EXPECT_EQ(occurrences(pb.console(), own), attempts);
  EXPECT_GE(occurrences(pb.console(), ", page 2, pages 2>.") - attempts, p.otherBlocksFailing);
}

const MarkerRetry kMarkerRetries[] = {
    // Block 2 (the table partition's second block) never erases: it is
    // marked at every table write, while the marker programs of 80 other
    // blocks, in the way of every image and of the hibernation erase, fail.
    {"ManyOtherBlocksMarkersFail", manyFailingMarkerBlocks(), 2, 1, 0, 80},
    // The meta record's page never programs: block 1 erases clean before
    // every table write, fails again at the meta record, and its markers are
    // tried each time.
    {"MetaPageOfBlankChip", {{"--fail-program", "1:2"}}, 1, 0, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgMarkerRetry, ::testing::ValuesIn(kMarkerRetries),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A block that fails while the system software is written, on a used chip.
// A reader skips a bad block only by what the flash holds: the block's
// markers, or a bad block table copy. The image is reported written exactly
// when a reader finds it whole.

// A table copy a reader would take: the pattern in page 0 of its block, and
// the block not marked bad by its own markers.
std::optional<nandtest::TableCopy> usableCopy(const NandChip& chip, uint32_t block,
                                               const std::vector<uint8_t>& pattern) {
  const nandtest::TableCopy c = readBbtCopy(chip, block);
  if (!carriesPattern(c, pattern) || markedBad(chip, block)) return std::nullopt;
  return c;
}

// Blocks whose page 0 a reader sees through the read faults that hide its
// pattern; every other block it reads as the cells hold it.
using SeenFlipped = std::set<uint32_t>;

// A copy as the next bring-up searches for it: down from the highest block
// its markers leave good, through the 64 blocks of the table's window.
std::optional<nandtest::TableCopy> searchCopy(const NandChip& chip, const std::vector<uint8_t>& pattern,
                                              const SeenFlipped& flipped) {
  constexpr uint32_t kWindow = 64;
  uint32_t top = G::kBlocks - 1;
  while (top > 0 && markedBad(chip, top)) --top;
  for (uint32_t i = 0; i < kWindow && i <= top; ++i)
    if (!flipped.count(top - i))
      if (auto c = usableCopy(chip, top - i, pattern)) return c;
  return std::nullopt;
}

// The table a reader takes: the main copy, else the mirror.
std::optional<nandtest::TableCopy> readerTable(const NandChip& chip, const SeenFlipped& flipped = {}) {
  if (auto main = searchCopy(chip, nandtest::kMainPattern, flipped)) return main;
  return searchCopy(chip, nandtest::kMirrorPattern, flipped);
}

// The image as a reader finds it: the blocks of the range in order, skipping
// those that their markers or the reader's table hold as bad.
std::vector<uint8_t> readSkippingBad(const NandChip& chip, Range r, uint32_t len, const SeenFlipped& flipped = {}) {
  const std::optional<nandtest::TableCopy> table = readerTable(chip, flipped);
  std::vector<uint8_t> out;
  const uint32_t per_block = G::kMain * G::kPagesPerBlock;
  for (uint32_t block = r.start; block < r.start + r.count && out.size() < len; ++block) {
    if (markedBad(chip, block) || (table && table->state(block) != 0)) continue;
    const std::vector<uint8_t> part =
        mainBytes(chip, block, 0, std::min<uint32_t>(per_block, len - static_cast<uint32_t>(out.size())));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// The partition table as a reader finds it: in the first block of its
// partition that neither its markers nor the reader's table hold as bad, its
// pages readable through the ECC and the table's magic in place.
std::optional<SIVO_NAND_PART_TABLE_s> readerPartTable(const NandChip& chip) {
  const std::optional<nandtest::TableCopy> table = readerTable(chip);
  const Range r = kBlankLayout[1];
  for (uint32_t block = r.start; block < r.start + r.count; ++block) {
    if (markedBad(chip, block) || (table && table->state(block) != 0)) continue;
    for (uint32_t page = fwtest::kPtbFirstPage; page < fwtest::kPtbFirstPage + fwtest::kPtbPages; ++page) {
      std::vector<uint8_t> cells = pageCells(chip, block, page), coded = cells;
      fwtest::applyParity(coded);
      if (cells != coded) return std::nullopt;
    }
    const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(chip, block);
    if (t.Param.Magic != SIVO_NAND_PTB_MAGIC) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

bool partitionTableWhole(const NandChip& chip) { return readerPartTable(chip).has_value(); }

enum class Reads { kSystemSoftware, kPartitionTable };
enum class Fails { kNone, kSystemSoftware, kEveryImage };

struct Unrecorded {
  const char* name;
  FaultOptions faults;
  uint32_t block;     // the block whose record matters (by default, the one that fails)
  bool markers;       // it carries its own markers
  bool table;         // a usable table copy holds it as bad
  Reads reads;        // what a reader must find whole when the run succeeds
  Fails fails;        // the images reported failed
  uint32_t code;      // with this result code
  const char* reason; // the line that gives the failure's reason, or ""
  // The chip before the run: left by a first run with these faults of its
  // own, or blank.
  FaultOptions earlier = {};
  bool blankChip = false;
  bool failsToMark = true;  // the block fails in this run, and its marker program with it
};
void PrintTo(const Unrecorded& p, std::ostream* os) { *os << p.name; }

class ProgUnrecordedBlock : public ProgRun, public ::testing::WithParamInterface<Unrecorded> {};

TEST_P(ProgUnrecordedBlock, ReportedWrittenOnlyWhenAReaderFindsItWhole) {
  const Unrecorded& p = GetParam();
  if (!p.blankChip) {
    armAll(pb, p.earlier);
    ASSERT_TRUE(runToEnd()) << "the first run, which leaves a used chip";
    pb.chip().clearFaults();
    pb.powerCycle();
  }
  armAll(pb, p.faults);
  ASSERT_TRUE(runToEnd());

  const NandChip& chip = pb.chip();
  EXPECT_EQ(markedBad(chip, p.block), p.markers);
  const std::optional<nandtest::TableCopy> table = readerTable(chip);
  EXPECT_EQ(table && table->state(p.block) != 0, p.table);

  bool whole = false;
  if (p.reads == Reads::kSystemSoftware) {
    const std::vector<uint8_t> payload = payloadOf(pb.carried("sys"));
    whole = readSkippingBad(chip, kBlankLayout[4], static_cast<uint32_t>(payload.size())) == payload;
    const std::optional<SIVO_NAND_PART_TABLE_s> ptb = readerPartTable(chip);
    ASSERT_TRUE(ptb) << "the partition table a reader finds";
    // Reported written: the entry describes the image now on the flash.
    if (p.fails == Fails::kNone) {
      EXPECT_TRUE(ptb->Part[4] == entryFor(headerOf(pb.carried("sys")))) << describe(ptb->Part[4]);
    }
  } else {
    whole = partitionTableWhole(chip);
  }
  EXPECT_EQ(whole, p.fails == Fails::kNone) << "a reader finds it " << (whole ? "whole" : "broken");

  if (p.failsToMark) {
    EXPECT_NE(pb.console().find("\r\nmark bad block failed. <block " + std::to_string(p.block) + ">..."),
              std::string::npos);
  }
  if (*p.reason) {
    EXPECT_NE(pb.console().find(p.reason), std::string::npos) << p.reason;
  }
  for (const ExpectedImage& img : carriedSet()) {
    const bool failed = p.fails == Fails::kEveryImage || (p.fails == Fails::kSystemSoftware && img.id == 4);
    EXPECT_EQ(pb.result().Flag[img.id] >> 24, failed ? p.code : 0u) << "result code of partition " << img.id;
  }
  EXPECT_NE(pb.console().find(p.fails == Fails::kNone ? kSuccess : kFail), std::string::npos);
}

const FaultOptions kBothCopiesFail = {{"--fail-program", "4094:0"}, {"--fail-program", "4095:0"}};

const FaultOptions kMainCopyKeepsOldTable = {{"--fail-erase", "4095"}, {"--fail-program", "4095:2"}};

FaultOptions with(FaultOptions f, const FaultOptions& more) {
  f.insert(f.end(), more.begin(), more.end());
  return f;
}

const FaultOptions kOldMainCopyReadFlipped = with(kMainCopyKeepsOldTable, {{"--flip", "4095:0:0:2"}});

// The lines that give the reason of a failure found once the run's writes are done.
constexpr char kSystemNotFound[] = "\r\nSystem Software: a reader at the next start-up would not find it whole";
constexpr char kPtbMisplaced[] = "\r\nPtb misplaced: a reader at the next start-up would look for it in another block";
constexpr char kTableUnknown[] = "\r\nCan't tell the bad block table the next start-up loads";

// A first run in which block 22 fails its page 2 and its marker program:
// only the table holds it bad.
const FaultOptions kBlock22OnlyInTheTable = {{"--fail-program", "22:2"}};
const FaultOptions kBlock1OnlyInTheTable = {{"--fail-program", "1:0"}, {"--fail-program", "1:2"}};
// A main copy stored with one bit of byte 6 inverted (block 24's field, past
// the system software's blocks 21 and 22 on a chip without bad blocks), whose
// block then cannot take its markers.
const FaultOptions kMainCopyDamagedUnmarked = {{"--alter-program", "4095:0:6"}, {"--fail-program", "4095:2"}};

const Unrecorded kUnrecorded[] = {
    // Block 21's page and marker programs fail, and both table copies fail
    // their rewrite: the flash holds block 21 nowhere, and the share moved
    // to block 22 is out of a reader's reach.
    {"SystemBlockRecordedNowhere", with(kBothCopiesFail, {{"--fail-program", "21:2"}}), 21, false, false,
     Reads::kSystemSoftware, Fails::kSystemSoftware, 1, "\r\nprogram failed. <block 21, page 2>"},
    // The markers fail, but the table copies hold the block.
    {"SystemBlockInTheTable", {{"--fail-program", "21:2"}}, 21, false, true, Reads::kSystemSoftware,
     Fails::kNone, 0, ""},
    // Both copies fail, but the markers are written.
    {"SystemBlockInItsMarkers", with(kBothCopiesFail, {{"--fail-program", "21:5"}}), 21, true, false,
     Reads::kSystemSoftware, Fails::kNone, 0, ""},
    // The partition table's first block, likewise: the table written into
    // the second block is not where a reader looks, at every image.
    {"TableBlockRecordedNowhere", with(kBothCopiesFail, kBlock1OnlyInTheTable), 1, false, false,
     Reads::kPartitionTable, Fails::kEveryImage, 3, kPtbMisplaced},
    {"TableBlockInTheTable", {{"--fail-program", "1:0"}, {"--fail-program", "1:2"}}, 1, false, true,
     Reads::kPartitionTable, Fails::kNone, 0, ""},
    // Block 30 is past the end of the system software when its erase and
    // markers fail (both copies dead): a reader stops at the image's end.
    {"LeftoverBlockRecordedNowhere",
     {{"--fail-erase", "4095"}, {"--fail-erase", "4094"}, {"--fail-erase", "30"}, {"--fail-program", "30:2"}}, 30,
     false, false, Reads::kSystemSoftware, Fails::kNone, 0, ""},
    // The main copy's block neither erases nor takes its markers, so it keeps
    // the previous run's table, in which block 22 is good, and the next
    // bring-up's search finds it before the current mirror.
    {"MainCopyKeepsOldTable", with(kMainCopyKeepsOldTable, {{"--fail-program", "22:2"}}), 22, false, false,
     Reads::kSystemSoftware, Fails::kSystemSoftware, 1, "\r\nprogram failed. <block 22, page 2>"},
    // Likewise for a block that fails its erase. Block 21 keeps the first
    // share of the previous image, so a reader taking it finds that share
    // twice (block 22 would keep the very bytes the new image holds there).
    {"MainCopyKeepsOldTableEraseFails",
     with(kMainCopyKeepsOldTable, {{"--fail-erase", "21"}, {"--fail-program", "21:2"}}), 21, false, false,
     Reads::kSystemSoftware, Fails::kSystemSoftware, 1, "\r\nerase failed. <block 21>"},
    {"TableBlockBehindOldMainCopy", with(kMainCopyKeepsOldTable, kBlock1OnlyInTheTable), 1, false, false,
     Reads::kPartitionTable, Fails::kEveryImage, 3, kPtbMisplaced},
    // The main copy's block fails its erase but takes its markers: the search
    // passes over it and loads the current mirror, which holds block 22.
    {"MainCopyMarkedMirrorCurrent", {{"--fail-erase", "4095"}, {"--fail-program", "22:2"}}, 22, false, true,
     Reads::kSystemSoftware, Fails::kNone, 0, ""},
    // The old main copy kept in block 4095 reads with a bit of its pattern
    // inverted, so a search through this run's reads passes over it. A reader
    // of the cells as they are finds it first all the same, and its table
    // holds the failed block good.
    {"OldMainCopyPatternReadFlipped", with(kOldMainCopyReadFlipped, {{"--fail-program", "22:2"}}), 22, false,
     false, Reads::kSystemSoftware, Fails::kSystemSoftware, 1, "\r\nprogram failed. <block 22, page 2>"},
    // With 7 flips the old copy does not decode in this run, so what it
    // holds cannot be told: every image fails, not only the one it misplaces.
    {"OldMainCopyUncorrectable",
     with(kMainCopyKeepsOldTable, {{"--flip", "4095:0:0:7"}, {"--fail-program", "22:2"}}), 22, false, false,
     Reads::kSystemSoftware, Fails::kEveryImage, 1, kTableUnknown},
    {"OldMainCopyPatternReadFlippedEraseFails",
     with(kOldMainCopyReadFlipped, {{"--fail-erase", "21"}, {"--fail-program", "21:2"}}), 21, false, false,
     Reads::kSystemSoftware, Fails::kSystemSoftware, 1, "\r\nerase failed. <block 21>"},
    {"TableBlockBehindOldMainCopyReadFlipped",
     with(kOldMainCopyReadFlipped, kBlock1OnlyInTheTable), 1, false, false,
     Reads::kPartitionTable, Fails::kEveryImage, 3, kPtbMisplaced},
    // The current main copy, rewritten in block 4095, reads with its pattern
    // flipped: the cells give that copy, and a search through the flip finds
    // no other main copy and loads the current mirror. Both hold block 22.
    {"CurrentMainCopyPatternReadFlipped", {{"--flip", "4095:0:0:2"}, {"--fail-program", "22:2"}}, 22, false, true,
     Reads::kSystemSoftware, Fails::kNone, 0, ""},
    // The first run leaves block 22 bad only in the table. Here it erases
    // clean, leaves the table and takes the system software's second share,
    // but the table's rewrite fails in block 4095, which keeps the first
    // run's main copy, block 22 bad in it, in front of the current mirror.
    {"MarkClearedBehindOldMainCopy", kMainCopyKeepsOldTable, 22, false, true, Reads::kSystemSoftware,
     Fails::kSystemSoftware, 1, kSystemNotFound, kBlock22OnlyInTheTable, false, false},
    // Guard: block 4095 fails its erase but takes its markers, so the
    // current mirror is loaded.
    {"MarkClearedMainCopyMarked", {{"--fail-erase", "4095"}}, 22, false, false, Reads::kSystemSoftware,
     Fails::kNone, 0, "", kBlock22OnlyInTheTable, false, false},
    // Likewise block 1, which then takes the partition table: a reader of the
    // old copy looks for it in block 2, which is erased.
    {"TableBlockMarkClearedBehindOldMainCopy", kMainCopyKeepsOldTable, 1, false, true, Reads::kPartitionTable,
     Fails::kEveryImage, 3, kPtbMisplaced, kBlock1OnlyInTheTable, false, false},
    // One run on a blank chip with blocks 22 and 23 factory-bad: the system
    // software goes to blocks 21 and 24. The damaged main copy in 4095 fails
    // its check and moves on, but stays there, found first, block 24 bad in it.
    {"DamagedMainCopyLeftInFront", with(kMainCopyDamagedUnmarked, {{"--factory-bad", "22,23"}}), 24, false, true,
     Reads::kSystemSoftware, Fails::kSystemSoftware, 1, kSystemNotFound, {}, true, false},
    // Guard: the damaged copy's block takes its markers.
    {"DamagedMainCopyMarked", {{"--factory-bad", "22,23"}, {"--alter-program", "4095:0:6"}}, 24, false, false,
     Reads::kSystemSoftware, Fails::kNone, 0, "", {}, true, false},
    // Guard: the damaged copy is found first, but the field it gets wrong
    // (block 24) lies past the system software's last block.
    {"DamagedMainCopyPastTheImage", kMainCopyDamagedUnmarked, 24, false, true, Reads::kSystemSoftware,
     Fails::kNone, 0, "", kBlock22OnlyInTheTable, false, false},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgUnrecordedBlock, ::testing::ValuesIn(kUnrecorded),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A factory-bad block that the table copy a run loads holds late-bad. A
// first run on a blank chip leaves in block 4095 a main copy stored with bit
// 0 of one byte inverted (the field of block 4i: factory-bad 3 reads as
// late-bad 2) and without its markers, found first by the next bring-up.
// Whatever path of that run reaches the block, it is not erased: it keeps
// its factory markers, the run names it an initial bad block, the copies it
// writes hold it initial-bad again, and the images go around it.

struct LateField {
  const char* name;
  FaultOptions first;  // the first run's faults, on a blank chip
  uint32_t block;      // the factory-bad block the loaded copy holds late-bad
  const char* why;
};
void PrintTo(const LateField& p, std::ostream* os) { *os << p.name; }

class ProgFactoryBadHeldLate : public ProgRun, public ::testing::WithParamInterface<LateField> {};

TEST_P(ProgFactoryBadHeldLate, NeverErased) {
  const LateField& p = GetParam();
  armAll(pb, p.first);
  ASSERT_TRUE(runToEnd()) << "the first run, which leaves the damaged copy";
  ASSERT_NE(pb.console().find(kSuccess), std::string::npos) << "every image of the first run is whole";
  pb.chip().clearFaults();
  pb.powerCycle();
  const std::optional<nandtest::TableCopy> loaded = readerTable(pb.chip());
  ASSERT_TRUE(loaded && loaded->block == G::kBlocks - 1 && loaded->state(p.block) == nandtest::kLateBad)
      << "the copy the next run loads holds the block late-bad";

  ASSERT_TRUE(runToEnd());
  const NandChip& chip = pb.chip();
  EXPECT_EQ(fwtest::markerState(chip, p.block), nandtest::kInitialBad) << p.why;
  EXPECT_NE(pb.console().find("\r\ninitial bad block found. <block " + std::to_string(p.block) + ">"),
            std::string::npos) << p.why;
  for (const std::vector<uint8_t>& pattern : {nandtest::kMainPattern, nandtest::kMirrorPattern}) {
    const std::optional<nandtest::TableCopy> copy = searchCopy(chip, pattern, {});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->state(p.block), nandtest::kInitialBad) << "the copy in block " << copy->block;
  }
  const std::vector<uint8_t> payload = payloadOf(pb.carried("sys"));
  EXPECT_EQ(readSkippingBad(chip, kBlankLayout[4], static_cast<uint32_t>(payload.size())), payload);
  EXPECT_NE(pb.console().find(kSuccess), std::string::npos);
}

FaultOptions copyWithLateField(uint32_t byte, const std::string& factory_bad) {
  return {{"--factory-bad", factory_bad},
          {"--alter-program", "4095:0:" + std::to_string(byte)},
          {"--fail-program", "4095:2"}};
}

const LateField kLateFields[] = {
    {"LeftoverOfTheSystemSoftware", copyWithLateField(6, "24"), 24,
     "the writer erases the rest of the range after the image, block 24 among it"},
    {"ShareOfTheSystemSoftware", copyWithLateField(6, "21,22,23,24"), 24,
     "blocks 21-23 are initial-bad in the copy, so block 24 is the first the writer would write"},
    {"HibernationPartition", copyWithLateField(316, "1264"), 1264,
     "the hibernation partition is erased after the system software is written"},
};
INSTANTIATE_TEST_SUITE_P(Table, ProgFactoryBadHeldLate, ::testing::ValuesIn(kLateFields),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A table block whose markers alone cannot be read (every transfer of one of
// its first four pages fails) leaves both outcomes open at the end of the
// run: a next bring-up that sees the fault passes over the block, one that
// reads the cells takes its page 0 as it reads now. Only a page that cannot
// be read leaves it untold.

struct UnreadTableBlock {
  const char* name;
  bool usedChip;        // left by a first run without faults
  std::string page;     // the page of block 4095 whose transfers fail
  bool untold;          // every image fails: what the next bring-up loads cannot be told
  const char* why;
};
void PrintTo(const UnreadTableBlock& p, std::ostream* os) { *os << p.name; }

class ProgUnreadTableBlock : public ProgRun, public ::testing::WithParamInterface<UnreadTableBlock> {};

TEST_P(ProgUnreadTableBlock, UntoldOnlyWhereAnOutcomeNeedsTheRead) {
  const UnreadTableBlock& p = GetParam();
  if (p.usedChip) {
    ASSERT_TRUE(runToEnd()) << "the first run, which leaves a used chip";
    pb.powerCycle();
  }
  armAll(pb, {{"--dma-error", "4095:" + p.page}});
  ASSERT_TRUE(runToEnd());

  const std::string& console = pb.console();
  EXPECT_EQ(console.find(kTableUnknown) != std::string::npos, p.untold) << p.why;
  EXPECT_EQ(console.find("would not find it whole"), std::string::npos)
      << "no image is said to be misplaced; " << p.why;
  for (const ExpectedImage& img : carriedSet()) {
    EXPECT_EQ(pb.result().Flag[img.id] >> 24, p.untold ? 1u : 0u) << "result code of partition " << img.id;
    if (p.untold) {
      EXPECT_NE(console.find("\r\n" + std::string(partitionName(img.id)) +
                             ": can't tell whether a reader at the next start-up would find it whole"),
                std::string::npos) << partitionName(img.id);
    }
  }
  EXPECT_NE(console.find(p.untold ? kFail : kSuccess), std::string::npos) << p.why;
}

const UnreadTableBlock kUnreadTableBlocks[] = {
    {"BlankChipMarkersOfPage2", false, "2", false, "block 4095 was erased and holds nothing under any reading"},
    {"UsedChipMarkersOfPage1", true, "1", false, "the old main copy's page 0 reads fine, and holds what RAM holds"},
    {"UsedChipMarkersOfPage3", true, "3", false, "likewise, with the late markers' page"},
    {"UsedChipOldCopysPage", true, "0", true, "nothing can read the old main copy a bring-up of the cells would load"},
};
INSTANTIATE_TEST_SUITE_P(Table, ProgUnreadTableBlock, ::testing::ValuesIn(kUnreadTableBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Two main copies read with a bit of their pattern inverted: the current one
// in block 4095, and in 4093 an older one, the first run's table, in which
// block 22 is good. A reader of the cells finds the current copy, one that
// sees both flips the current mirror; one that sees the flip of 4095 but not
// of 4093 loads the older copy, and reads block 22 as a share of the system
// software.
TEST_F(ProgRun, OlderCopyFoundUnderAMixedReading) {
  constexpr uint32_t kCurrent = G::kBlocks - 1, kOlder = G::kBlocks - 3;
  ASSERT_TRUE(runToEnd()) << "the first run, which leaves a used chip";
  const std::vector<uint8_t> first_table = pageCells(pb.chip(), kCurrent, 0);
  pb.chip().writeRaw(kOlder, 0, first_table.data());
  pb.powerCycle();
  armAll(pb, {{"--fail-program", "22:2"}, {"--flip", "4095:0:0:2"}, {"--flip", "4093:0:0:2"}});
  ASSERT_TRUE(runToEnd());

  const std::vector<uint8_t> payload = payloadOf(pb.carried("sys"));
  const auto len = static_cast<uint32_t>(payload.size());
  EXPECT_TRUE(readSkippingBad(pb.chip(), kBlankLayout[4], len) == payload) << "read as the cells hold it";
  EXPECT_TRUE(readSkippingBad(pb.chip(), kBlankLayout[4], len, {kCurrent, kOlder}) == payload)
      << "read through every flip";
  EXPECT_FALSE(readSkippingBad(pb.chip(), kBlankLayout[4], len, {kCurrent}) == payload)
      << "read through the current copy's flip only";
  for (const ExpectedImage& img : carriedSet())
    EXPECT_EQ(pb.result().Flag[img.id] >> 24, img.id == 4 ? 1u : 0u) << "result code of partition " << img.id;
  EXPECT_NE(pb.console().find(kSystemNotFound), std::string::npos);
}

// A raw read of a copy's pattern may show as many bit errors as the code of
// its sector corrects, 6, so a page 0 read that far off its pattern may hold
// it on the cells, and one bit further it cannot. The old main copy kept in
// block 4095 holds block 22 good, and block 22 fails without its markers.
struct PatternBits {
  const char* name;
  uint32_t bits;  // pattern bits inverted
  bool inCells;   // in the cells (the stored page, a valid codeword), else in every read
  bool fails;     // the system software reported failed
  const char* why;
};
void PrintTo(const PatternBits& p, std::ostream* os) { *os << p.name; }

class ProgOldCopyPatternBits : public ProgRun, public ::testing::WithParamInterface<PatternBits> {};

TEST_P(ProgOldCopyPatternBits, ACopyIsWhatAReaderMayTakeForOne) {
  const PatternBits& p = GetParam();
  constexpr uint32_t kOldCopy = G::kBlocks - 1;
  ASSERT_TRUE(runToEnd()) << "the first run, which leaves a used chip";
  pb.powerCycle();
  armAll(pb, with(kMainCopyKeepsOldTable, {{"--fail-program", "22:2"}}));

  // Bit k of the pattern's byte k % 4, bit by bit across its four bytes.
  std::vector<uint8_t> masks(nandtest::kMainPattern.size(), 0);
  for (uint32_t k = 0; k < p.bits; ++k) masks[k % masks.size()] |= static_cast<uint8_t>(1u << (k / masks.size()));
  const uint32_t at = G::kMain + nandtest::kPatternOffset;
  if (p.inCells) {
    std::vector<uint8_t> page = pageCells(pb.chip(), kOldCopy, 0);
    for (size_t i = 0; i < masks.size(); ++i) page[at + i] ^= masks[i];
    fwtest::applyParity(page);
    pb.chip().writeRaw(kOldCopy, 0, page.data());
  } else {
    for (size_t i = 0; i < masks.size(); ++i) pb.chip().flipBits(kOldCopy, 0, at + static_cast<uint32_t>(i), masks[i]);
  }
  ASSERT_TRUE(runToEnd());

  const std::vector<uint8_t> payload = payloadOf(pb.carried("sys"));
  const bool whole = readSkippingBad(pb.chip(), kBlankLayout[4], static_cast<uint32_t>(payload.size())) == payload;
  EXPECT_EQ(whole, !p.fails) << "a reader of the cells finds the system software " << (whole ? "whole" : "broken");
  EXPECT_EQ(pb.result().Flag[4] >> 24, p.fails ? 1u : 0u) << p.why;
  EXPECT_NE(pb.console().find(p.fails ? kSystemNotFound : kSuccess), std::string::npos) << p.why;
}

const PatternBits kPatternBits[] = {
    {"SixBitsOffInEveryRead", 6, false, true,
     "the cells hold the old copy's pattern, which a reader takes, and its table holds block 22 good"},
    {"SevenBitsOffInTheCells", 7, true, false,
     "no reader takes the old page for a copy, so the current mirror is loaded"},
};

INSTANTIATE_TEST_SUITE_P(Limit, ProgOldCopyPatternBits, ::testing::ValuesIn(kPatternBits),
                         [](const auto& info) { return std::string(info.param.name); });

// A table copy whose page reads back as another table (the program stored
// other data, clean through the ECC): the copy is given up or moved, and the
// page left behind, with its pattern, must not be the table the next
// bring-up finds. Block 21 fails later in the run; the table a reader finds
// must hold it.
struct WrongCopy {
  const char* name;
  bool usedChip;  // the copies were already on the flash before this run
};
void PrintTo(const WrongCopy& p, std::ostream* os) { *os << p.name; }

class ProgTableCopyReadsBackWrong : public ProgRun, public ::testing::WithParamInterface<WrongCopy> {};

TEST_P(ProgTableCopyReadsBackWrong, LeavesNoCopyAReaderWouldTake) {
  if (GetParam().usedChip) {
    ASSERT_TRUE(runToEnd()) << "the first run, which leaves a used chip";
    pb.powerCycle();
  }
  armAll(pb, {{"--alter-program", "4095:0:0"}, {"--fail-program", "21:2"}});
  ASSERT_TRUE(runToEnd());

  const NandChip& chip = pb.chip();
  EXPECT_NE(pb.console().find("Check failed. <block 4095, page 0>."), std::string::npos);
  EXPECT_TRUE(markedBad(chip, G::kBlocks - 1)) << "the block whose copy read back wrong";
  const std::optional<nandtest::TableCopy> table = readerTable(chip);
  ASSERT_TRUE(table) << "no table copy a reader would take";
  EXPECT_NE(table->block, G::kBlocks - 1);
  EXPECT_NE(table->state(21), 0) << "the table a reader finds holds block 21";
  const std::vector<uint8_t> payload = payloadOf(pb.carried("sys"));
  EXPECT_TRUE(readSkippingBad(chip, kBlankLayout[4], static_cast<uint32_t>(payload.size())) == payload)
      << "a reader skipping what that table holds bad finds the system software broken";
  EXPECT_NE(pb.console().find(kSuccess), std::string::npos);
}

const WrongCopy kWrongCopies[] = {
    // Bring-up places the main copy, which moves on to the next block.
    {"WhenPlacedOnABlankChip", false},
    // The loaded main copy is rewritten at block 21's marking and given up.
    {"WhenRewrittenOnAUsedChip", true},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgTableCopyReadsBackWrong, ::testing::ValuesIn(kWrongCopies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
