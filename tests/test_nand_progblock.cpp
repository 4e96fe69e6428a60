// The image writer on the real image: where each block's share of an image
// lands in the chip model's cells, which blocks are only erased or never
// touched, the progress reports, the result and the console lines, with
// factory-bad blocks, failing erases, programs and read-backs on the way.
#include <gtest/gtest.h>

#include "nand_fixture.h"

namespace {

using board::NandOp;
using namespace nandtest;

constexpr uint32_t kBlockBytes = G::kMain * G::kPagesPerBlock;  // 131072 bytes of image a block
constexpr uint32_t kStart = 10;
constexpr int kStatusWord = 0xE0;  // a clean erase's status word
constexpr uint32_t kTop = G::kBlocks - 1;  // the main table copy's block; the mirror's is below it

// What the judgement at the end of a run says of a write (the firmware's
// SivoNonOS_NandJudgeWrites): found whole, misplaced, or no complete write.
constexpr int kFound = 1, kMisplaced = 0, kNoWrite = -1;

struct PageFault {
  uint32_t block, page;
};

struct WriterCase {
  const char* name;
  uint32_t rawSize, numBlks;
  uint32_t offset = 0;                      // of the image past an 8-byte boundary
  std::vector<uint32_t> factoryBad = {};
  std::vector<uint32_t> lateBad = {};       // marked in an earlier run
  std::vector<PageFault> unreadable = {};   // read back uncorrectable
  std::vector<PageFault> failProgram = {};
  std::vector<PageFault> altered = {};      // hold other (valid) data when read back
  uint32_t alteredByte = 100;               // the main byte that differs in an altered page
  std::vector<uint32_t> failErase = {};
  // Expected:
  int result = kStatusWord;
  std::vector<int> progress = {};
  std::vector<uint32_t> dataBlocks = {};    // block receiving share 0, 1, ...
  std::vector<uint32_t> eraseOnly = {};
  std::vector<const char*> lines = {};      // console lines, in this order
  // What a reader at the next start-up finds of the write, judged once it is done.
  int found = kFound;
};
void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class ImageWriter : public NandTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(ImageWriter, PlacesTheImage) {
  const WriterCase& c = GetParam();
  for (uint32_t blk : c.factoryBad) markFactoryBad(blk);
  ASSERT_EQ(bbtExist(), 0);
  for (uint32_t blk : c.lateBad) ASSERT_EQ(markBlock(blk), 0);
  for (const auto& f : c.unreadable) chip().addFlips(f.block, f.page, 1, 7);
  for (const auto& f : c.failProgram) chip().failProgram(f.block, f.page);
  for (uint32_t blk : c.failErase) chip().failErase(blk);
  // A page whose cells change into another valid codeword between its program and its read-back.
  auto alter = atEntry("SivoNonOS_NandRead", [this, &c] {
    const uint32_t blk = b().reg(UC_ARM_REG_R0), page = b().reg(UC_ARM_REG_R1);
    for (const auto& f : c.altered) {
      if (f.block != blk || f.page != page || pageErased(blk, page)) continue;
      auto cellsNow = cells(blk, page);
      cellsNow[c.alteredByte] ^= 0xFF;
      applyParity(cellsNow);
      setCells(blk, page, cellsNow);
    }
  });

  // The image and whatever follows it up to the end of its last page.
  const uint32_t pages = std::max<uint32_t>(1, (c.rawSize + G::kMain - 1) / G::kMain);
  const auto image = randomBytes(pages * G::kMain, c.rawSize + c.offset);
  const uint32_t raw = b().alloc(image.size() + 8, 8) + c.offset;
  b().writeBytes(raw, image.data(), image.size());
  const Progress progress = progressRecorder();
  chip().clearLog();
  const size_t mark = consoleMark();

  const int rc = callInt("SivoNonOS_NandProgBlock", {raw, c.rawSize, kStart, c.numBlks, progress.fn, progress.record});
  EXPECT_EQ(rc, c.result);
  EXPECT_EQ(progressValues(progress), c.progress);
  EXPECT_EQ(judgeWrite(kStart), c.found);

  // Each share from page 0 of its block, page after page.
  for (size_t share = 0; share < c.dataBlocks.size(); ++share) {
    const uint32_t blk = c.dataBlocks[share];
    const uint32_t first = static_cast<uint32_t>(share) * G::kPagesPerBlock;
    const uint32_t used = std::min(G::kPagesPerBlock, pages - first);
    for (uint32_t p = 0; p < G::kPagesPerBlock; ++p) {
      if (p < used) {
        const auto want = std::vector<uint8_t>(image.begin() + (first + p) * G::kMain,
                                               image.begin() + (first + p + 1) * G::kMain);
        EXPECT_EQ(mainCells(blk, p), want) << "block " << blk << " page " << p;
        EXPECT_EQ(spareCells(blk, p)[0], 0xFF) << "block " << blk << " page " << p;
      } else {
        EXPECT_TRUE(pageErased(blk, p)) << "block " << blk << " page " << p;
      }
    }
  }
  for (uint32_t blk : c.eraseOnly) {
    EXPECT_FALSE(ops(NandOp::Erase, blk).empty()) << "block " << blk;
    for (const auto& e : ops(NandOp::Program, blk)) {
      EXPECT_TRUE(e.page == 2 || e.page == 3) << "block " << blk << " page " << e.page << ": only markers";
    }
    if (std::find(c.failErase.begin(), c.failErase.end(), blk) == c.failErase.end()) {
      EXPECT_TRUE(blockErased(blk)) << "block " << blk;
    }
  }
  for (uint32_t blk : c.factoryBad) {
    EXPECT_TRUE(ops(NandOp::Erase, blk).empty() && ops(NandOp::Program, blk).empty()) << "block " << blk;
  }
  // Nothing outside the range but the table's copies; image pages through
  // the ECC engine with the main area only, markers raw in the spare only.
  for (const auto& e : chip().log()) {
    if (e.op != NandOp::Erase && e.op != NandOp::Program) continue;
    const bool table = e.block >= G::kBlocks - 2;
    EXPECT_TRUE((e.block >= kStart && e.block < kStart + c.numBlks) || table) << "block " << e.block;
    if (e.op != NandOp::Program || table) continue;
    const bool imagePage = e.ecc && e.dataAreas == board::NandArea::kMain;
    const bool marker = !e.ecc && e.dataAreas == board::NandArea::kSpare && (e.page == 2 || e.page == 3);
    EXPECT_TRUE(imagePage || marker) << "block " << e.block << " page " << e.page << " ecc " << e.ecc
                                     << " areas " << e.dataAreas;
  }

  const std::string out = consoleSince(mark);
  size_t at = 0;
  for (const char* line : c.lines) {
    const size_t found = out.find(line, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nin: " << out;
    if (found != std::string::npos) at = found + std::strlen(line);
  }
}

const WriterCase kWriterCases[] = {
    // 300000 bytes: two full blocks, then 19 pages, the last holding 992
    // image bytes and 1056 bytes from beyond the image.
    {.name = "FiveBlocks", .rawSize = 300000, .numBlks = 5,
     .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13, 14}},
    {.name = "UnalignedImage", .rawSize = 300000, .numBlks = 5, .offset = 3,
     .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13, 14}},
    {.name = "ReadBackFailureMovesTheShare", .rawSize = 300000, .numBlks = 5, .unreadable = {{11, 10}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nSivoNonOS_NandRead ECC error", "\r\nread failed. <block 11, page 10>",
               "\r\nlate developed bad block found. <block 11>"}},
    // The compare covers the whole page: a difference in the first sector,
    // in a middle one and in the page's last byte each fails the check.
    {.name = "ReadBackMismatchMovesTheShare", .rawSize = 300000, .numBlks = 5, .altered = {{11, 10}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\ncheck failed. <block 11, page 10>", "\r\nlate developed bad block found. <block 11>"}},
    {.name = "ReadBackMismatchInSector2", .rawSize = 300000, .numBlks = 5, .altered = {{11, 10}},
     .alteredByte = 2 * G::kSectorMain + 77,
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\ncheck failed. <block 11, page 10>", "\r\nlate developed bad block found. <block 11>"}},
    {.name = "ReadBackMismatchInTheLastByte", .rawSize = 300000, .numBlks = 5, .altered = {{11, 10}},
     .alteredByte = G::kMain - 1,
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\ncheck failed. <block 11, page 10>", "\r\nlate developed bad block found. <block 11>"}},
    {.name = "ProgramFailureMovesTheShare", .rawSize = 300000, .numBlks = 5, .failProgram = {{11, 10}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nSivoNonOS_NandProgram failed (block 11)!", "\r\nprogram failed. <block 11, page 10>",
               "\r\nlate developed bad block found. <block 11>"}},
    {.name = "FactoryBadFirstBlock", .rawSize = 300000, .numBlks = 5, .factoryBad = {10},
     .progress = {43, 87, 100}, .dataBlocks = {11, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\ninitial bad block found. <block 10>"}},
    {.name = "FactoryBadLastBlock", .rawSize = 300000, .numBlks = 5, .factoryBad = {14},
     .result = 0, .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13},
     .lines = {"\r\ninitial bad block found. <block 14>"}},
    // A block marked in an earlier run erases cleanly and is used again.
    {.name = "LateBadBlockIsTriedAgain", .rawSize = 300000, .numBlks = 5, .lateBad = {11},
     .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13, 14}},
    {.name = "EraseFailureSkipsTheBlock", .rawSize = 300000, .numBlks = 5, .failErase = {11},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nerase failed. <block 11>", "\r\nTry next block..."}},
    {.name = "LastBlockEraseFailsAfterTheImage", .rawSize = 300000, .numBlks = 5, .failErase = {14},
     .result = -1, .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13, 14},
     .lines = {"\r\nerase failed. <block 14>", "\r\nTry next block..."}},
    // A failed block that the flash records nowhere (neither its markers nor
    // a table copy took): the image is written on, and a reader at the next
    // start-up would take the failed block for one of its shares.
    {.name = "FailedBlockRecordedNowhere", .rawSize = 300000, .numBlks = 5,
     .failProgram = {{11, 2}, {kTop, 0}, {kTop - 1, 0}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nprogram failed. <block 11, page 2>", "\r\nmark bad block failed. <block 11>..."},
     .found = kMisplaced},
    {.name = "EraseFailureRecordedNowhere", .rawSize = 300000, .numBlks = 5,
     .failProgram = {{11, 2}, {kTop, 0}, {kTop - 1, 0}}, .failErase = {11},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nerase failed. <block 11>", "\r\nmark bad block failed. <block 11>..."},
     .found = kMisplaced},
    // Past the image's end: a reader stops before block 13, so its failure
    // recorded nowhere leaves the image whole.
    {.name = "LeftoverBlockRecordedNowhere", .rawSize = 300000, .numBlks = 5,
     .failProgram = {{13, 2}, {kTop, 0}, {kTop - 1, 0}}, .failErase = {13},
     .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}, .eraseOnly = {13, 14},
     .lines = {"\r\nerase failed. <block 13>", "\r\nmark bad block failed. <block 13>..."}},
    {.name = "FailedBlockInTheTableOnly", .rawSize = 300000, .numBlks = 5, .failProgram = {{11, 2}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nmark bad block failed. <block 11>..."}},
    {.name = "FailedBlockInItsMarkersOnly", .rawSize = 300000, .numBlks = 5,
     .failProgram = {{11, 5}, {kTop, 0}, {kTop - 1, 0}},
     .progress = {43, 87, 100}, .dataBlocks = {10, 12, 13}, .eraseOnly = {14},
     .lines = {"\r\nmark bad block failed. <block 11>..."}},
    {.name = "RangeTooSmall", .rawSize = 300000, .numBlks = 2,
     .result = -1, .progress = {43, 87}, .dataBlocks = {10, 11}, .found = kNoWrite},
    {.name = "RangeTooSmallAfterAFailure", .rawSize = 300000, .numBlks = 3, .failProgram = {{12, 0}},
     .result = -1, .progress = {43, 87}, .dataBlocks = {10, 11}, .found = kNoWrite},
    // 131072 / 1310 gives 100 before the last byte is written.
    {.name = "OneByteMoreThanABlock", .rawSize = 131073, .numBlks = 3,
     .progress = {100, 100}, .dataBlocks = {10, 11}, .eraseOnly = {12}},
    {.name = "ExactlyOneBlock", .rawSize = kBlockBytes, .numBlks = 2,
     .progress = {100}, .dataBlocks = {10}, .eraseOnly = {11}},
    // An empty image still writes and checks one page.
    {.name = "EmptyImage", .rawSize = 0, .numBlks = 3,
     .progress = {100}, .dataBlocks = {10}, .eraseOnly = {11, 12}},
    {.name = "ImageEndsInTheLastBlock", .rawSize = 300000, .numBlks = 3,
     .result = 0, .progress = {43, 87, 100}, .dataBlocks = {10, 11, 12}},
};
INSTANTIATE_TEST_SUITE_P(Nand, ImageWriter, ::testing::ValuesIn(kWriterCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageWriterTest : public NandTest {};

TEST_F(ImageWriterTest, EmptyRangeDoesNothing) {
  ASSERT_EQ(bbtExist(), 0);
  chip().clearLog();
  const size_t mark = consoleMark();
  const uint32_t raw = b().putBytes(randomBytes(G::kMain, 1));
  const Progress progress = progressRecorder();
  EXPECT_EQ(callInt("SivoNonOS_NandProgBlock", {raw, 100, kStart, 0, progress.fn, progress.record}), -1);
  // A range whose end wraps around is empty too.
  EXPECT_EQ(callInt("SivoNonOS_NandProgBlock", {raw, 100, kStart, 0xFFFFFFFFu, progress.fn, progress.record}), -1);
  EXPECT_TRUE(chip().log().empty());
  EXPECT_EQ(consoleSince(mark), "");
  EXPECT_TRUE(progressValues(progress).empty());
}

// Without a callback the writer reports nothing and still writes.
TEST_F(ImageWriterTest, NoCallback) {
  ASSERT_EQ(bbtExist(), 0);
  const auto image = randomBytes(G::kMain, 2);
  EXPECT_EQ(callInt("SivoNonOS_NandProgBlock", {b().putBytes(image), G::kMain, kStart, 1, 0, 0}), 0)
      << "the image ended in the last block";
  EXPECT_EQ(mainCells(kStart, 0), image);
}

// The table never records block 0: a failed block 0 without its markers is
// recorded nowhere, even with both table copies written, and a reader at the
// next start-up reads the image from it.
TEST_F(ImageWriterTest, FailedBlockZeroWithoutMarkers) {
  ASSERT_EQ(bbtExist(), 0);
  chip().failProgram(0, 2);
  const auto image = randomBytes(4 * G::kMain, 5);
  EXPECT_EQ(callInt("SivoNonOS_NandProgBlock", {b().putBytes(image), 4 * G::kMain, 0, 2, 0, 0}), 0);
  EXPECT_EQ(judgeWrite(0), kMisplaced);
  EXPECT_EQ(mainCells(1, 3), std::vector<uint8_t>(image.end() - G::kMain, image.end())) << "written on";
  EXPECT_EQ(fwtest::markerState(chip(), 0), kGood);
  EXPECT_EQ(mainCopy()->state(0), kGood);
}

// A block that keeps failing whatever is done to it, its markers included:
// the writer moves on, the run ends, and the stack stayed inside its region.
TEST_F(ImageWriterTest, BlockThatFailsEverything) {
  ASSERT_EQ(bbtExist(), 0);
  for (uint32_t p = 0; p < G::kPagesPerBlock; ++p) chip().failProgram(11, p);
  const uint32_t pages = 300000 / G::kMain + 1;
  const auto image = randomBytes(pages * G::kMain, 4);
  const Progress progress = progressRecorder();
  const size_t mark = consoleMark();
  EXPECT_EQ(callInt("SivoNonOS_NandProgBlock",
                  {b().putBytes(image), 300000, kStart, 5, progress.fn, progress.record}), kStatusWord);
  EXPECT_EQ(progressValues(progress), (std::vector<int>{43, 87, 100}));
  EXPECT_NE(consoleSince(mark).find("\r\nmark bad block failed. <block 11>..."), std::string::npos)
      << consoleSince(mark);
  EXPECT_EQ(ramState(11), kLateBad);
  EXPECT_EQ(mainCopy()->state(11), kLateBad);
  EXPECT_EQ(mirrorCopy()->state(11), kLateBad);
  EXPECT_EQ(mainCells(12, 0), std::vector<uint8_t>(image.begin() + kBlockBytes, image.begin() + kBlockBytes + G::kMain));
  EXPECT_LT(svcStackDeepestUse(), svcStackSize());
}

}  // namespace
