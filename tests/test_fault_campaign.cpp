// The fault campaign's seeds that every test run repeats: the interesting
// ones and a few drawn at random once, fixed so a run is repeatable, and
// scenarios written out. Each is a whole run of the utility on a faulted
// board (see bench/campaign.h); the checker's findings are the failures. The
// same seeds run by the thousand with bench/faults.sh.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>

#include "SivoFwProg.h"
#include "SivoNandPtb.h"
#include "board.h"
#include "campaign.h"
#include "flash_records.h"
#include "nand_chip.h"
#include "uart.h"

namespace {

struct SeedCase {
  const char* name;
  uint64_t seed;
  const char* why;
  campaign::Draws draws{};  // the draws the corner was found with
};

// Seeds fixed before the earlier run's table copy could misstate a
// factory-bad block: that draw fires on them and would take their corner away.
constexpr campaign::Draws kBeforeMisstatedCopies{.earlierCopyMisstatesFactoryBad = false};

// Seeds whose scenario reaches a corner that once went wrong or is easy to
// get wrong; the generator's description of each is in the failure message.
const SeedCase kSeeds[] = {
    {"UsedChipFactoryBadBlock0", 1, "a used chip with block 0 factory-bad: the bootstrap has no block"},
    {"KernelWithUnrecognisedTree", 2, "a kernel whose device tree is version 16: all 80 blocks are the kernel's"},
    {"GarbageChipCrcDamage", 4, "a chip holding garbage, an image with a damaged CRC"},
    {"MetaPageFlips", 5, "uncorrectable flips on the meta record's page and program failures around it"},
    {"OversizeBootstrap", 7, "a bootstrap image longer than 2 KiB"},
    {"MetaPageNeverPrograms", 12, "page 2 of the table block never programs: table updates fail with -4"},
    {"TableBlockEraseKeepsFailing", 13,
     "the table partition's second block never erases: marked at every table write, its markers "
     "programmed once (they were programmed at every marking and passed the chip's limit)"},
    {"DeviceTreeBlockFactoryBad", 74, "the kernel's last block, kept for its device tree, is factory-bad"},
    {"WeakPageUnderTheMainTable", 84, "flips under the main table copy's pattern, corrected when read back"},
    {"UsedChipMirrorOnAWeakPage", 132, "the mirror copy an earlier run left now reads uncorrectable"},
    {"LastBlockOfRangeFailsErase", 150, "an image written, and the last block of its range does not erase"},
    {"EarlierRunCutShortMidImage", 255, "the chip a run left when it stopped in the middle of an image"},
    {"EarlierRunCutShortMidErase", 285,
     "the chip a run left when it stopped erasing the hibernation partition, its table block factory-bad"},
    {"GarbageChipMetaUnreadable", 158, "the meta record cannot be read: the hibernation partition stays"},
    {"MarkerPageOfTableBlockFails", 965,
     "block 1 never erases and its first marker page never programs; a kernel with a huge ImgLen"},
    {"KernelLongestWithTree", 861,
     "a kernel of exactly 79 blocks with its device tree: the longest that leaves the tree its block"},
    {"KernelOneByteOverTheReserve", 2924, "a kernel one byte over 79 blocks: refused with -2, the flash untouched"},
    {"KernelIntoTheLastBlockWithoutTree", 93,
     "a kernel reaching into its partition's last block and no valid tree: refused all the same"},
    {"ImagePageStoresAnotherCodeword", 1245,
     "a page of the SD update reads back clean with other data in its last sector: only the compare finds it"},
    {"MetaPageStoresAnotherCodeword", 96,
     "the meta page always reads back as other data: every table update ends in \"set meta failed\" and -4"},
    {"TablePageStoresAnotherCodeword", 2301,
     "page 1 of block 1 always reads back as other data: each table write fails there and goes to block 2"},
    {"MainCopyReadsBackAsOtherData", 7413,
     "the main table copy's page reads back clean with other data: the block it leaves is marked, so the "
     "stale copy there is not the table the next bring-up finds"},
    {"ImageBlockRecordedOnlyByTheTable", 273,
     "the SD update's first block fails its erase and its marker program: only the table copies, both "
     "current, record it, so the image goes on in the next blocks and succeeds"},
    {"UsedChipStaleMainCopyFoundFirst", 189,
     "on a used chip the main table copy's block 4095 fails its erase and its marker program, and so does "
     "the root FS's first block: the next bring-up finds the old main copy first, which does not record "
     "block 781, so the current mirror counts for nothing and the root FS fails"},
    {"StaleMainCopyBelowFactoryBadTop", 1495,
     "block 4095 is factory-bad, so the search starts at 4094, whose erase and marker program fail: the "
     "old main copy there is found first, and block 23, failed without markers, fails the system software"},
    {"LeftoverBlockRecordedNowhere", 202,
     "block 8, past the one-block SD update, fails its erase and its marker program while both table "
     "copies fail their writes: recorded nowhere on flash, but no share of the image, so the SD update "
     "succeeds",
     kBeforeMisstatedCopies},
    {"StaleMainCopyBehindCorrectedPatternFlips", 130180,
     "on a used chip block 4095 fails its erase and its marker program, keeping the earlier run's main "
     "copy, and 3 flips cross its pattern: this run's search passes it by, the cells still hold it, and "
     "block 278, failed without markers, is good in that old table, so the DSP code cannot succeed",
     kBeforeMisstatedCopies},
    {"StaleMainCopyBehindUncorrectablePatternFlips", 137712,
     "the same with 10 flips on the old main copy's page: uncorrectable to this run, yet a next bring-up "
     "that reads the cells loads it, and the DSP code's block 278 is good there",
     kBeforeMisstatedCopies},
    {"StaleMainCopyBehindSevenPatternFlips", 256832,
     "the same with 7 flips, one past what the ECC corrects; block 5, the SD update's, fails without markers"},
    {"TableBlockFailedUnmarkedBeforeTheTable", 445763,
     "block 1 fails pages 0 and 2 without markers and the partition table goes to block 2, while the "
     "table the next bring-up loads holds block 1 good: every table update rightly fails with -3"},
    {"EmptyBootstrapLengthShortenedByNothing", 815204,
     "the bootstrap's payload is empty, so the drawn shortening of its length leaves the header whole: "
     "admitted and written, not refused with -3"},
    {"EarlierRunFailedImageBlockUnmarkedKeptInTheStaleMainCopy", 1100068,
     "the earlier run failed block 3's erase and its marker program, so only its table copies hold it "
     "bad; this run erases block 3 clean and puts the bootloader's first share there, while block 4095 "
     "fails its erase and marker program and keeps the earlier main copy: a next bring-up skips block 3, "
     "so the bootloader cannot succeed"},
    {"EarlierRunFailedTableBlockUnmarkedKeptInTheStaleMainCopy", 1100846,
     "the earlier run failed pages 1 and 2 of block 1, its marking with them, so only its table copies hold "
     "block 1 bad; this run writes the partition table to block 1, while block 4095 fails its erase and "
     "marker program and keeps the earlier main copy: a next bring-up looks for the partition table in "
     "block 2, which holds none, so the table updates cannot succeed",
     kBeforeMisstatedCopies},
    {"MainCopyStoresAnotherTableWithoutMarkers", 1100750,
     "block 4095's page 0 stores the table with block 24 late-bad (byte 6 altered) and its marker program "
     "fails: the copy goes elsewhere, but 4095 keeps the altered copy with its pattern and no markers, "
     "which a next bring-up finds first; block 24 took a share of the system software, which cannot "
     "succeed"},
    {"TableMisplacedAfterEveryImageFailed", 1303091,
     "the main copy left in block 4095 stores another table without markers, in which block 1 is bad "
     "and block 701 good; block 701 fails its erase, so the kernel, the one image written, fails at the "
     "end, and the console still says that a reader would look for the partition table in block 2"},
    {"WriterJudgedPastAFailedBlockAStaleTableHoldsGood", 1402847,
     "block 4094 keeps a table stored with another bit, without markers, found first, in which block 703 "
     "is good: block 703 failed without markers and the kernel's last share went to 704, which is no "
     "leftover of the writer's, though a reader of that table would take 703"},
    {"TableUntoldLeavesTheRecordsUnplaced", 1412342,
     "both copies fail their rewrite and the earlier run's mirror left in 4094 reads uncorrectable: the run "
     "cannot tell the table the next bring-up loads, fails every image written, and holds the partition "
     "table to no block",
     kBeforeMisstatedCopies},
    // Failed until the writer and the hibernation erase read the markers of
    // a block the loaded table holds late before erasing it.
    {"EarlierCopyHoldsFactoryBadBlockLateInTheImage", 1700604,
     "the earlier run's main copy in block 4095 stores factory-bad block 4 late (byte 1 altered) and its "
     "marker program fails, so this run loads it first: block 4 must still be skipped as initial bad, not "
     "erased and given the bootloader's second share"},
    {"EarlierCopyHoldsFactoryBadBlockLatePastTheImage", 1700035,
     "the same with factory-bad block 228 (byte 57), past the system software's last share: the writer's "
     "erase of the rest of the range must pass it by"},
    {"EarlierCopyHoldsFactoryBadHibernationBlockLate", 1800877,
     "the same with factory-bad block 1360 (byte 340) in the hibernation partition: the hibernation erase "
     "after the kernel must pass it by"},
    {"StaleMirrorFoundInFrontIsRewritten", 1800631,
     "the earlier run's first mirror write into block 4093 stores other data and its marker program fails, "
     "so the mirror moves on and 4093 keeps that run's first table; this run finds 4093 first and must "
     "read it, not take it for what the main copy holds, and rewrite it"},
    {"EarlierRunsLeftCopyLoadedWithOlderMarks", 1800460,
     "this run loads the main copy the earlier run gave up in block 4095, older than that run's mark of "
     "block 320: the copies it writes hold block 320 good, which its markers still keep readers off"},
    {"EarlierRunsLeftCopyHiddenByFlips", 1800610,
     "flips hide from this run the copy the earlier run gave up in block 4095, which a start-up reading the "
     "cells still finds; the judgement weighs that table, and the checker does not hold it to today's marks"},
    {"EarlierRunsLeftCopyLoadedAndKept", 801399,
     "this run loads the main copy the earlier run gave up in block 4095, older than that run's mark of "
     "block 4094, and has no cause to rewrite it: the copy holds 4094 good, its markers keep readers off"},
    {"MediaLaidOutOverAMisstatedFactoryBadBlock", 1400564,
     "the copy this run loads holds factory-bad block 4092 late, so the bring-up lays the media partitions "
     "out over a late block there, as the table it began with says"},
    {"DrawnAtRandomA", 991329727050, "a seed drawn at random, no corner in mind"},
    {"DrawnAtRandomB", 800058263573, "a seed drawn at random, no corner in mind"},
    {"DrawnAtRandomC", 135127512822, "a seed drawn at random, no corner in mind"},
};

campaign::Options options() {
  campaign::Options opt;
  opt.elf = FWPROG_ELF;
  return opt;
}

class CampaignRun : public ::testing::Test {
 protected:
  void TearDown() override {
    // The checker reports the board model's violations as findings too; here
    // they are named on their own, as in every suite.
    EXPECT_TRUE(outcome_.violations.empty()) << outcome_.violations.size() << " violations, the first: "
                                             << (outcome_.violations.empty() ? "" : outcome_.violations[0]);
  }

  void runSeed(uint64_t seed, const campaign::Draws& draws = {}) { runScenario(campaign::generate(seed, draws)); }

  void runScenario(const campaign::Scenario& s) {
    outcome_ = campaign::run(s, options());
    EXPECT_TRUE(outcome_.findings.empty())
        << campaign::describe(s) << "\n" << outcome_.findingsText() << "run: " << outcome_.stop
        << "\n--- console ---\n" << outcome_.console;
  }

  campaign::Outcome outcome_;
};

class FaultCampaign : public CampaignRun, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(FaultCampaign, EndsSafely) {
  SCOPED_TRACE(GetParam().why);
  runSeed(GetParam().seed, GetParam().draws);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultCampaign, ::testing::ValuesIn(kSeeds),
                         [](const auto& info) { return std::string(info.param.name); });

// Scenarios written out, for runs that a seed no longer draws as it once did.
struct ScenarioCase {
  const char* name;
  campaign::Scenario (*scenario)();
  const char* why;
};
void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

// Seed 7843 as the generator drew it before programs that store another
// codeword joined the draw.
campaign::Scenario blockBadNowhereOnFlash() {
  using campaign::ImagePlan;
  campaign::Scenario s;
  s.seed = 7843;
  s.start = campaign::Start::kUsed;
  s.previous = {ImagePlan{0, 554, 0xf50d143c6b4105e0ull}, ImagePlan{3, 524290, 0xcdf8ffba382cd680ull},
                ImagePlan{5, 131072, 0xdde88bfdeb4ed6acull}};
  s.images = {ImagePlan{0, 2048, 0x89195d02106df184ull}, ImagePlan{2, 83180, 0xe79f0cbdeca34d41ull},
              ImagePlan{3, 177899, 0xbd57cebd285568f2ull}, ImagePlan{4, 97209, 0xfacc22eafaead76ull}};
  s.failErase = {23, 6, 1};
  s.failProgram = {{21, 2}, {4094, 0}, {4095, 0}};
  return s;
}

const ScenarioCase kScenarios[] = {
    {"BlockBadNowhereOnFlash", blockBadNowhereOnFlash,
     "block 21 fails at page 2 and so does its marker program, and both table copies fail their "
     "rewrite: the block is recorded bad nowhere on flash, so the system software fails"},
};

class FaultScenario : public CampaignRun, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(FaultScenario, EndsSafely) {
  SCOPED_TRACE(GetParam().why);
  runScenario(GetParam().scenario());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FaultScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using board::NandGeometry;

// The checker's own test: a clean run whose flash, result record or table
// is spoilt afterwards must be caught, each spoil by the finding it is about.
// Images: a bootstrap, a bootloader and a three-block system software with a
// factory-bad block in its way.
campaign::Scenario cleanRun() {
  campaign::Scenario s;
  s.images = {campaign::ImagePlan{0, 1500, 1}, campaign::ImagePlan{1, 150000, 2},
              campaign::ImagePlan{3, 300000, 3}};
  s.factoryBad = {22};
  return s;
}

constexpr uint32_t kSysFirst = 21, kFactoryBad = 22, kTableBlock = 1, kMainCopy = NandGeometry::kBlocks - 1;
// The system software takes blocks 21, 23 and 24; the rest of its range is erased.
constexpr uint32_t kSysSecond = 23, kSysLeftover = 25;
// The mirror copy is in block 4094; the block below it is free.
constexpr uint32_t kBelowMirror = kMainCopy - 2;

std::vector<uint8_t> cells(board::Board& b, uint32_t block, uint32_t page) {
  std::vector<uint8_t> c(NandGeometry::kPageBytes);
  b.nandChip().readRaw(block, page, c.data());
  return c;
}

// Erases the block and programs the pages back with the controller's ECC,
// as a firmware write of that content would leave them.
void rewrite(board::Board& b, uint32_t block, std::vector<std::vector<uint8_t>> pages) {
  board::NandChip& chip = b.nandChip();
  chip.erase(block);
  for (uint32_t p = 0; p < pages.size(); ++p) chip.program(block, p, pages[p].data(), true);
}

// The console as if the run had printed `line` just before the bootloader's outcome line.
void printedInBootloader(board::Board& b, const std::string& line) {
  std::string text = b.console();
  const size_t section = text.find("Bootloader code found");
  const size_t outcome = text.find("\r\nprogram ok", section);
  ASSERT_NE(outcome, std::string::npos) << text;
  text.insert(outcome, line);
  board::Uart& uart = b.uart();
  uart.clearOutput();
  for (char c : text) uart.write(board::Uart::kRbrThr, static_cast<uint8_t>(c));
}

// The console as if the run's last judgement had printed `line` just before the report.
void printedBeforeReport(board::Board& b, const std::string& line) {
  std::string text = b.console();
  const size_t report = text.find("\r\n------ Report ------");
  ASSERT_NE(report, std::string::npos) << text;
  text.insert(report, line);
  board::Uart& uart = b.uart();
  uart.clearOutput();
  for (char c : text) uart.write(board::Uart::kRbrThr, static_cast<uint8_t>(c));
}

// The bootloader's result code set to `code`, its report line saying so.
void bootloaderEndedWith(board::Board& b, uint32_t code) {
  const uint32_t flag = board::Board::kResultAddr + offsetof(SIVO_FWPROG_RESULT_s, Flag) + 4 * 2;
  b.write32(flag, b.read32(flag) | (code << SIVO_FWPROG_FLAG_CODE_SHIFT));
  std::string text = b.console();
  const std::string ok = "Bootloader                :\tsuccess";
  const size_t at = text.find(ok);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, ok.size(), "Bootloader                :\tFAILED!");
  board::Uart& uart = b.uart();
  uart.clearOutput();
  for (char c : text) uart.write(board::Uart::kRbrThr, static_cast<uint8_t>(c));
}

// A bad block table copy's page 0 with the block recorded late-bad (field 11 -> 10).
void recordLate(std::vector<uint8_t>& page0, uint32_t block) {
  page0[block / 4] &= static_cast<uint8_t>(~(1u << (2 * (block % 4))));
}

// The same with the block recorded as the field says: 3 good, 1 late (stored inverted).
void recordField(std::vector<uint8_t>& page0, uint32_t block, uint8_t field) {
  const unsigned shift = 2 * (block % 4);
  page0[block / 4] = static_cast<uint8_t>((page0[block / 4] & ~(3u << shift)) | (field << shift));
}

struct Spoil {
  const char* name;
  std::function<void(board::Board&)> spoil;
  campaign::Kind expected;
};
void PrintTo(const Spoil& s, std::ostream* os) { *os << s.name; }

const Spoil kSpoils[] = {
    {"ImageByteOnFlash",
     [](board::Board& b) {
       auto page = cells(b, kSysFirst, 0);
       page[100] ^= 0x01;
       b.nandChip().writeRaw(kSysFirst, 0, page.data());
     },
     campaign::Kind::kSilentCorruption},
    {"FactoryMarkerGone",
     [](board::Board& b) {
       for (uint32_t p : {0u, 1u}) {
         auto page = cells(b, kFactoryBad, p);
         page[NandGeometry::kBadBlockMarker] = 0xFF;
         b.nandChip().writeRaw(kFactoryBad, p, page.data());
       }
     },
     campaign::Kind::kLostFactoryMark},
    {"FactoryBadBlockErased", [](board::Board& b) { b.nandChip().erase(kFactoryBad); },
     campaign::Kind::kViolation},
    // A later run that loads this copy would erase the factory-bad block.
    {"TableCopyHoldsFactoryBadBlockGood",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordField(page, kFactoryBad, 3);
       rewrite(b, kMainCopy, {page});
     },
     campaign::Kind::kLostFactoryMark},
    // Late where no copy stored its field one bit off: nothing explains it.
    {"TableCopyHoldsFactoryBadBlockLateUnexplained",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordField(page, kFactoryBad, 1);
       rewrite(b, kMainCopy, {page});
     },
     campaign::Kind::kLostFactoryMark},
    {"TableCopyMarksAGoodBlock",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordLate(page, 100);
       rewrite(b, kMainCopy, {page});
     },
     campaign::Kind::kTable},
    // A next bring-up that reads the cells loads this main copy, which has
    // the reader skip block 23 and read the system software broken; one that
    // sees the flips passes it by for the mirror.
    {"MainCopyReadFromTheCellsBehindUncorrectableFlips",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordLate(page, kSysSecond);
       rewrite(b, kMainCopy, {page});
       b.nandChip().addFlips(kMainCopy, 0, 0, 7);
     },
     campaign::Kind::kSilentCorruption},
    // The other way round: flips hide the current main copy from a search
    // that sees them, which goes on down to an older one recording block 23 bad.
    {"OlderMainCopyFoundPastCorrectedPatternFlips",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordLate(page, kSysSecond);
       rewrite(b, kBelowMirror, {page});
       b.nandChip().addFlips(kMainCopy, 0, 0, 3);
     },
     campaign::Kind::kSilentCorruption},
    // A stale main copy recording block 23 bad lies below the mirror, and
    // flips cross the pattern of both it and the current main copy. A next
    // bring-up that reads the cells finds the current main copy; one that
    // sees every flip passes both by and loads the mirror; one whose read
    // of block 4095 flips and of the stale copy's block does not loads the
    // stale copy and reads the system software broken.
    {"StaleMainCopyFoundOnlyByAMixOfReadings",
     [](board::Board& b) {
       auto page = cells(b, kMainCopy, 0);
       recordLate(page, kSysSecond);
       rewrite(b, kBelowMirror, {page});
       b.nandChip().addFlips(kMainCopy, 0, 0, 3);
       b.nandChip().addFlips(kBelowMirror, 0, 0, 3);
     },
     campaign::Kind::kSilentCorruption},
    {"TableEntryOfAProgrammedImage",
     [](board::Board& b) {
       std::vector<std::vector<uint8_t>> pages;
       for (uint32_t p = 0; p < 3; ++p) pages.push_back(cells(b, kTableBlock, p));
       pages[0][2 * sizeof(SIVO_NAND_PART_s) + 4] ^= 0x01;  // the bootloader's VerNum
       rewrite(b, kTableBlock, pages);
     },
     campaign::Kind::kSilentCorruption},
    {"MetaRecordMagic",
     [](board::Board& b) {
       std::vector<std::vector<uint8_t>> pages;
       for (uint32_t p = 0; p < 3; ++p) pages.push_back(cells(b, kTableBlock, p));
       pages[2][offsetof(SIVO_NAND_PART_META_s, Magic)] ^= 0x01;
       rewrite(b, kTableBlock, pages);
     },
     campaign::Kind::kRecords},
    {"TableWriteFailureReportedAsSuccess",
     [](board::Board& b) { printedInBootloader(b, "\r\nSet ptb failed"); }, campaign::Kind::kSilentCorruption},
    {"LeftoverBlockNotErased",
     [](board::Board& b) {
       std::vector<uint8_t> page(NandGeometry::kPageBytes, 0xFF);
       page[0] = 0x00;
       b.nandChip().program(kSysLeftover, 0, page.data(), true);
     },
     campaign::Kind::kWrongOutcome},
    {"MetaMediaEntryOffTheLayout",
     [](board::Board& b) {
       board::NandChip& chip = b.nandChip();
       const SIVO_NAND_PART_TABLE_s t = fwtest::decodePartTable(chip, kTableBlock);
       SIVO_NAND_PART_META_s m = fwtest::decodeMeta(chip, kTableBlock);
       m.PartInfo[12].StartBlk += 1;  // the video index one block up, with a CRC to match
       m.Crc32 = fwtest::metaCrc(m);
       fwtest::writeTableBlock(chip, kTableBlock, t, m);
     },
     campaign::Kind::kRecords},
    // The last judgement's line and code 1 for an image that every reading
    // and mix finds whole where it was written: not a failure the flash
    // explains.
    {"ImageFailedAtTheEndThoughEveryReaderFindsIt",
     [](board::Board& b) {
       printedBeforeReport(b, "\r\nBootloader: a reader at the next start-up would not find it whole");
       bootloaderEndedWith(b, 1);
     },
     campaign::Kind::kWrongOutcome},
    {"ResultCodeWithoutReason",
     [](board::Board& b) {
       const uint32_t flag = board::Board::kResultAddr + offsetof(SIVO_FWPROG_RESULT_s, Flag) + 4 * 2;
       b.write32(flag, b.read32(flag) | (1u << SIVO_FWPROG_FLAG_CODE_SHIFT));
     },
     campaign::Kind::kReport},
};

class CheckerNotices : public CampaignRun, public ::testing::WithParamInterface<Spoil> {};

TEST_F(CampaignRun, CleanRunHasNoFindings) {
  outcome_ = campaign::run(cleanRun(), options());
  EXPECT_EQ(outcome_.exitStatus, 0);
  EXPECT_TRUE(outcome_.findings.empty()) << outcome_.findingsText() << outcome_.console;
}

TEST_P(CheckerNotices, SpoiltRun) {
  campaign::Options opt = options();
  opt.afterRun = GetParam().spoil;
  outcome_ = campaign::run(cleanRun(), opt);
  EXPECT_TRUE(outcome_.has(GetParam().expected))
      << "expected a finding of kind " << campaign::kindName(GetParam().expected) << ", got:\n"
      << outcome_.findingsText();
}

INSTANTIATE_TEST_SUITE_P(Campaign, CheckerNotices, ::testing::ValuesIn(kSpoils),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
