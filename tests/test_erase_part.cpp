// Partition erase on the real image: the blocks erased around factory-bad
// and failing ones, the table entry afterwards, and the meta records it must
// refuse to act on. Ranges come from the meta record as the cells hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "layout_fixture.h"

namespace {

using board::NandLogEntry;
using board::NandOp;
using fwtest::decodeMeta;
using fwtest::decodePartTable;
using fwtest::metaCrc;
using fwtest::NandBringUpTest;

// Runs the firmware's partition eraser on a modelled NAND chip and judges it by the chip's
// operation log, the cells read back and the console text. EraseTest holds the common steps:
// prepare() brings the chip up and stores a full table, and erase() starts a fresh log and console
// mark before the call. Faults are armed between the two, because prepare() itself programs the
// chip. Erase covers the runs that go ahead, and EraseRefuses those where the meta record must
// stop the eraser before it touches the flash.
constexpr uint32_t kPtbMagic = SIVO_NAND_PTB_MAGIC;
constexpr uint32_t kPatternPage = 63;  // no record of the system lives there

// A table in which every entry and the parameter block are valid, so that
// any change the eraser makes shows.
SIVO_NAND_PART_TABLE_s fullTable() {
  SIVO_NAND_PART_TABLE_s t;
  // Clears unused bytes and any padding too, since whole tables are later compared with memcmp.
  std::memset(&t, 0, sizeof t);
  // The values depend on the index, so an entry stored in the wrong place shows: entry 3 starts
  // with 0xC0DE0003 and has 4096 * 3 = 12288 as its fourth field.
  for (uint32_t id = 0; id < 15; ++id) t.Part[id] = {0xC0DE0000u + id, id, 20261217, 4096 * id, 0x100000, 1, kPtbMagic};
  std::snprintf(t.Param.SN, sizeof t.Param.SN, "SN-42");
  t.Param.Magic = kPtbMagic;
  return t;
}

class EraseTest : public NandBringUpTest {
 protected:
  // Bring-up, a full table with its meta record, and a pattern in the last
  // page of the given blocks.
  void prepare(const std::vector<uint32_t>& factory_bad) {
    // The markers must be on the chip before bring-up, which is when the firmware looks for them.
    for (uint32_t blk : factory_bad) chip().markFactoryBad(blk);
    // A failed ASSERT leaves only prepare(), so its callers check HasFatalFailure() before they go
    // on.
    ASSERT_EQ(bringUp(), 0);
    table_ = fullTable();
    ASSERT_EQ(setPartTable(&table_), 0);
  }

  void fillPattern(uint32_t block) {
    std::vector<uint8_t> page(board::NandGeometry::kMain, static_cast<uint8_t>(block));
    fwtest::programMainPages(chip(), block, kPatternPage, page.data(), page.size());
  }

  int erase(int id) {
    // Drops the operations of the preparation, so that the log checks see this erase alone.
    chip().clearLog();
    mark_ = b().console().size();
    return callInt("SivoFWPROG_EraseNandPart", {static_cast<uint32_t>(id)});
  }

  std::vector<uint32_t> logged(NandOp op) {
    // Keeps log order and repeats, which the caller needs to notice a block erased twice.
    std::vector<uint32_t> out;
    for (const NandLogEntry& e : chip().log())
      if (e.op == op) out.push_back(e.block);
    return out;
  }

  // Blocks that hold the bad block table's copies now.
  std::set<uint32_t> bbtBlocks() {
    // Read from the firmware's two descriptors in memory. Marking a block bad can move a copy, so
    // the test asks after the erase, not before.
    return {b().read32(b().sym("g_MainBbtDesc") + 4), b().read32(b().sym("g_MirrBbtDesc") + 4)};
  }

  SIVO_NAND_PART_TABLE_s table_{};
  // Length of the console text just before the erase; the output checks start from here.
  size_t mark_ = 0;
};

// kNotNegative asks less than kZero: a whole-device erase may also return a positive value.
enum class Result { kZero, kNegative, kNotNegative };
// kRebuilt: the table could not be read, so the whole table is the eraser's
// all-0xFF copy as the writer stores it. kUnwritable: no block of the
// table partition took the table, and the meta record went with it.
enum class Entry { kReset, kUnchanged, kTableGone, kRebuilt, kUnwritable };

struct EraseCase {
  const char* name;
  // Index into the meta record's PartInfo, except 15, which means the whole device and has no
  // entry there.
  int id;
  // The first list is marked before bring-up, so the firmware knows those blocks. The second is
  // armed afterwards, so the firmware meets those failures during the erase.
  std::vector<uint32_t> factory_bad, fail_erase;
  Result result;
  Entry entry;
  // Whether the console must contain "Done"; false means that it must not.
  bool done;
  // Texts that must occur somewhere in the output; their order is not checked.
  std::vector<std::string> console;
  const char* why;
  // Faults armed on the prepared chip just before the erase.
  std::function<void(board::NandChip&)> arm = nullptr;
  // The console ends with this text: nothing is printed after it.
  const char* last = nullptr;
};

// The first block of the table partition without a bad-block marker.
uint32_t tableBlockOf(const board::NandChip& chip) { return fwtest::markedBad(chip, 1) ? 2 : 1; }

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class Erase : public EraseTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(Erase, Partition) {
  const EraseCase& c = GetParam();
  SCOPED_TRACE(c.why);
  prepare(c.factory_bad);
  if (HasFatalFailure()) return;

  // Decoded before the erase, because erasing the table partition or the whole device removes this
  // record, and its ranges and names are still needed below.
  const SIVO_NAND_PART_META_s meta = decodeMeta(chip(), 1);
  const uint32_t first = c.id == 15 ? 0 : meta.PartInfo[c.id].StartBlk;
  const uint32_t count = c.id == 15 ? totalBlocks() : meta.PartInfo[c.id].NumBlks;
  // One past the last block: the hibernation entry starts at 1261 and has 240 blocks, so end is
  // 1501 and the last block 1500.
  const uint32_t end = first + count;
  auto factoryBad = [&](uint32_t blk) {
    return std::find(c.factory_bad.begin(), c.factory_bad.end(), blk) != c.factory_bad.end();
  };
  // With no blocks, end - 1 would lie outside the partition, so an empty one gets no pattern.
  if (count > 0) {
    for (uint32_t blk : {first, end - 1})
      if (!factoryBad(blk)) fillPattern(blk);
  }
  // Armed after the table and the patterns are in place; a program failure on block 1 armed
  // earlier would already spoil the table that prepare() writes.
  for (uint32_t blk : c.fail_erase) chip().failErase(blk);
  if (c.arm) c.arm(chip());

  const int r = erase(c.id);
  switch (c.result) {
    case Result::kZero: EXPECT_EQ(r, 0); break;
    case Result::kNegative: EXPECT_LT(r, 0); break;
    case Result::kNotNegative: EXPECT_GE(r, 0); break;
  }

  // Every block of the range but the factory-bad ones, once and in ascending
  // order; beyond the range only the table's own partition when the entry
  // is rewritten, and the bad block table's copies after a marking.
  const std::set<uint32_t> bbt = bbtBlocks();
  std::vector<uint32_t> in_range, outside;
  for (uint32_t blk : logged(NandOp::Erase)) {
    if (blk >= first && blk < end) {
      // Asking for a strict rise catches both errors: after 1262, another 1262 or a late 1261
      // fails. A gap passes here and shows in the comparison with the wanted list.
      if (in_range.empty() || blk > in_range.back()) in_range.push_back(blk);
      else ADD_FAILURE() << "block " << blk << " erased out of order or twice";
    } else if (!bbt.count(blk)) {
      outside.push_back(blk);
    }
  }
  // Blocks armed to fail stay in the list, since the attempt is logged as well; only factory-bad
  // blocks must not be tried.
  std::vector<uint32_t> want;
  for (uint32_t blk = first; blk < end; ++blk)
    if (!factoryBad(blk)) want.push_back(blk);
  EXPECT_EQ(in_range, want);
  const bool table_written = c.entry != Entry::kUnchanged && c.entry != Entry::kTableGone;
  // Both blocks of the table partition are erased for a rewrite, block 1 first, even when the
  // table then fits in block 1. When the table partition itself is the target, its blocks count as
  // in range instead.
  const std::vector<uint32_t> want_outside = table_written ? std::vector<uint32_t>{1, 2} : std::vector<uint32_t>{};
  EXPECT_EQ(outside, want_outside);

  for (uint32_t blk = first; blk < end; ++blk) {
    if (factoryBad(blk)) {
      // A factory marker sits in the block's first page, so an erased page 0 would mean the marker
      // is lost.
      EXPECT_FALSE(fwtest::pageErased(chip(), blk, 0)) << "factory marker of " << blk << " kept";
    } else if (std::find(c.fail_erase.begin(), c.fail_erase.end(), blk) == c.fail_erase.end() &&
               !bbt.count(blk)) {
      // Blocks that failed their erase are left out, as are those holding the bad block table,
      // which may have been written again.
      EXPECT_TRUE(fwtest::pageErased(chip(), blk, kPatternPage)) << "block " << blk;
    }
  }

  switch (c.entry) {
    case Entry::kReset: {
      SIVO_NAND_PART_TABLE_s want_table = table_;
      // Entries 0 to 9 are reset to zeros with a valid magic, while the media entries from 10 up
      // are filled with 0xFF, magic included.
      if (c.id < 10)
        want_table.Part[c.id] = {0, 0, 0, 0, 0, 0, kPtbMagic};
      else
        std::memset(&want_table.Part[c.id], 0xFF, sizeof want_table.Part[c.id]);
      const SIVO_NAND_PART_TABLE_s flash = decodePartTable(chip(), 1);
      // Comparing the whole table also proves that the other entries and the parameter block came
      // through the rewrite unchanged.
      EXPECT_EQ(std::memcmp(&flash, &want_table, sizeof flash), 0);
      const SIVO_NAND_PART_META_s m = decodeMeta(chip(), 1);
      EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
      EXPECT_EQ(metaCrc(m), m.Crc32) << "the meta record is rewritten with the table";
      break;
    }
    case Entry::kRebuilt: {
      SIVO_NAND_PART_TABLE_s want_table;
      std::memset(&want_table, 0xFF, sizeof want_table);
      // The writer repairs entries 0 to 9 of the all-0xFF copy to empty ones with a valid magic,
      // and leaves 10 to 14 as they are. The earlier entries and the serial number are gone.
      for (int id = 0; id < 10; ++id) want_table.Part[id] = {0, 0, 0, 0, 0, 0, kPtbMagic};
      std::memset(&want_table.Param, 0, sizeof want_table.Param);
      want_table.Param.Magic = kPtbMagic;
      // Lasting flips on block 1 make its write fail, so the table is in block 2; after a single
      // bad read block 1 still takes it.
      const uint32_t tb = tableBlockOf(chip());
      const SIVO_NAND_PART_TABLE_s flash = decodePartTable(chip(), tb);
      // Entry by entry first, so that a failure names the entry; the full comparison below then
      // adds the parameter block.
      for (int id = 0; id < 15; ++id)
        EXPECT_EQ(std::memcmp(&flash.Part[id], &want_table.Part[id], sizeof flash.Part[id]), 0) << "entry " << id;
      EXPECT_EQ(std::memcmp(&flash, &want_table, sizeof flash), 0) << "table in block " << tb;
      const SIVO_NAND_PART_META_s m = decodeMeta(chip(), tb);
      EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
      EXPECT_EQ(metaCrc(m), m.Crc32);
      // The partition table could not be read but the meta record could, so its ranges must come
      // through the rebuild.
      EXPECT_EQ(m.PartInfo[c.id].StartBlk, first) << "the ranges are kept";
      EXPECT_EQ(m.PartInfo[c.id].NumBlks, count);
      break;
    }
    case Entry::kUnwritable:
      for (uint32_t blk : {1u, 2u}) {
        EXPECT_TRUE(fwtest::markedBad(chip(), blk)) << "block " << blk << " failed and is marked";
        const SIVO_NAND_PART_META_s m = decodeMeta(chip(), blk);
        // A reader needs both a matching magic and a matching CRC, so one of them being wrong is
        // enough to make the record invalid.
        EXPECT_FALSE(m.Magic == SIVO_NAND_META_MAGIC && metaCrc(m) == m.Crc32) << "meta record in block " << blk;
      }
      break;
    case Entry::kUnchanged: {
      const SIVO_NAND_PART_TABLE_s flash = decodePartTable(chip(), 1);
      EXPECT_EQ(std::memcmp(&flash, &table_, sizeof flash), 0);
      break;
    }
    case Entry::kTableGone:
      EXPECT_TRUE(fwtest::blockErased(chip(), 1));
      EXPECT_TRUE(fwtest::blockErased(chip(), 2));
      break;
  }
  if (!table_written) {
    // Holds also where blocks 1 and 2 were erased as part of the range: they must be left empty.
    for (uint32_t blk : logged(NandOp::Program))
      EXPECT_TRUE(blk != 1 && blk != 2) << "the table partition is not written";
  }

  const std::string out = consoleSince(mark_);
  const std::string name = c.id == 15 ? "ALL" : fwtest::metaName(meta, c.id);
  // rfind with position 0 matches at the very start only, so nothing may be printed before this
  // line.
  EXPECT_EQ(out.rfind("\r\nerase " + name + " ...", 0), 0u) << out;
  EXPECT_EQ(out.find("Done") != std::string::npos, c.done) << out;
  for (const std::string& text : c.console) EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  if (c.last) {
    EXPECT_TRUE(out.ends_with(c.last)) << out;
  }
}

// The last block of the range decides the result: a failure at 1350 still ends in a reset entry
// and "Done", while one at 1500 gives a negative result and leaves the table alone. A factory-bad
// 1500 is skipped and counts as no failure. The flip cases use 7 flips, one more than the ECC can
// correct.
INSTANTIATE_TEST_SUITE_P(
    Cases, Erase,
    ::testing::Values(
        EraseCase{"Hibernation", 9, {}, {}, Result::kZero, Entry::kReset, true, {},
                  "blocks 1261-1500 erased, entry 9 empty with a fresh magic"},
        EraseCase{"FactoryBadInRange", 9, {1300}, {}, Result::kZero, Entry::kReset, true,
                  {"<block 1300>"}, "a factory-bad block is reported and left alone"},
        EraseCase{"LastBlockFactoryBad", 9, {1500}, {}, Result::kZero, Entry::kReset, true,
                  {"<block 1500>"}, "a skipped last block is no failure: the entry is reset"},
        EraseCase{"EraseFailsInMiddle", 9, {}, {1350}, Result::kZero, Entry::kReset, true,
                  {" failed! <block 1350>"}, "the walk goes on; the last block decides"},
        EraseCase{"EraseFailsAtEnd", 9, {}, {1500}, Result::kNegative, Entry::kUnchanged, false,
                  {" failed! <block 1500>"}, "the last block failed: no table update, no Done"},
        EraseCase{"MediaPartition", 12, {}, {}, Result::kZero, Entry::kReset, true, {},
                  "a media entry is cleared to 0xFF and stored unrepaired"},
        EraseCase{"EmptyPartition", 11, {}, {}, Result::kZero, Entry::kReset, true, {},
                  "Storage2 has no blocks: nothing erased, the entry still reset"},
        EraseCase{"TablePartition", 1, {}, {}, Result::kZero, Entry::kTableGone, true, {},
                  "the table partition is erased and not rewritten"},
        EraseCase{"WholeDevice", 15, {700}, {}, Result::kNotNegative, Entry::kTableGone, true,
                  {"<block 700>"}, "every block but the factory-bad one; the table is not touched"},
        EraseCase{"TableUncorrectable", 9, {}, {}, Result::kZero, Entry::kRebuilt, true,
                  {"Can't get ptb, erase it"},
                  "the table's first page cannot be corrected (the meta record can): the entry is reset "
                  "in an all-0xFF copy, which goes to the next block when the weak one fails",
                  [](board::NandChip& chip) { chip.addFlips(1, 0, 0, 7); }},
        EraseCase{"TableReadFailsOnce", 12, {}, {}, Result::kZero, Entry::kRebuilt, true,
                  {"Can't get ptb, erase it"},
                  "one read of the table's second page fails: the all-0xFF copy is written in place, "
                  "the media entry left 0xFF",
                  [](board::NandChip& chip) { chip.addFlips(1, 1, 3, 7, /*once=*/true); }},
        EraseCase{"TableWriteFails", 9, {}, {}, Result::kNegative, Entry::kUnwritable, false,
                  {"Unable to update PTB!"},
                  "no block of the table partition takes the table: its failure is returned at once",
                  [](board::NandChip& chip) {
                    // Failing the first page of both blocks leaves no block to fall back on,
                    // unlike the flip cases, where one of the two still takes the table.
                    chip.failProgram(1, 0);
                    chip.failProgram(2, 0);
                  },
                  "Unable to update PTB!"}),
    [](const ::testing::TestParamInfo<EraseCase>& info) { return std::string(info.param.name); });

// The eraser acts only on a meta record that was written whole and whose
// range lies on the device; otherwise it erases nothing.
struct RefuseCase {
  const char* name;
  int id;
  // Edits the record decoded from flash before it is stored again. A change meant to get past the
  // CRC check has to recompute Crc32 itself.
  std::function<void(SIVO_NAND_PART_META_s&)> tamper;  // null: no table or meta written at all
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

class EraseRefuses : public EraseTest, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(EraseRefuses, Meta) {
  const RefuseCase& c = GetParam();
  if (c.tamper) {
    prepare({});
    if (HasFatalFailure()) return;
    SIVO_NAND_PART_META_s m = decodeMeta(chip(), 1);
    c.tamper(m);
    // The partition table goes back as it was, so the meta record is the only thing wrong. Both
    // are decoded before the call begins to write.
    fwtest::writeTableBlock(chip(), 1, decodePartTable(chip(), 1), m);
  } else {
    ASSERT_EQ(bringUp(), 0);
  }

  // Every kind of refusal gives the same code, so the rows differ only in how the record is
  // spoilt.
  EXPECT_EQ(erase(c.id), -5);
  // With no erase and no program logged, the bad block table and the markers are untouched as
  // well.
  EXPECT_TRUE(logged(NandOp::Erase).empty());
  EXPECT_TRUE(logged(NandOp::Program).empty());
  const std::string out = consoleSince(mark_);
  EXPECT_NE(out.find("\r\nGet meta failed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Done"), std::string::npos) << out;
}

// A row with a changed record breaks one rule and keeps the others. In StaleCrc the moved range,
// 1100 + 240 = 1340, still fits the device, so only the outdated CRC can give it away.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraseRefuses,
    ::testing::Values(
        RefuseCase{"ErasedMeta", 9, nullptr},
        RefuseCase{"ErasedMetaWholeDevice", 15, nullptr},
        RefuseCase{"StaleCrc", 9, [](SIVO_NAND_PART_META_s& m) { m.PartInfo[9].StartBlk = 1100; }},
        RefuseCase{"WrongMagic", 9,
                   [](SIVO_NAND_PART_META_s& m) {
                     // The CRC is made to match again, which leaves the magic as the sole reason
                     // to refuse.
                     m.Magic = 0;
                     m.Crc32 = metaCrc(m);
                   }},
        RefuseCase{"RangePastDevice", 9,
                   [](SIVO_NAND_PART_META_s& m) {
                     // The start is on the device, but 4000 + 200 = 4200 runs past its 4096
                     // blocks.
                     m.PartInfo[9].StartBlk = 4000;
                     m.PartInfo[9].NumBlks = 200;
                     m.Crc32 = metaCrc(m);
                   }},
        RefuseCase{"RangeWrapsAround", 9,
                   [](SIVO_NAND_PART_META_s& m) {
                     // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, so a check of the sum alone
                     // would take this range as valid.
                     m.PartInfo[9].StartBlk = 0xFFFFFFF0u;
                     m.PartInfo[9].NumBlks = 0x20;
                     m.Crc32 = metaCrc(m);
                   }}),
    [](const ::testing::TestParamInfo<RefuseCase>& info) { return std::string(info.param.name); });

}  // namespace
