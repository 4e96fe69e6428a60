// NAND array model: cell semantics, per-sector ECC through read/program,
// injected faults, the operation log and the raw dump.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bch.h"
#include "host_util.h"
#include "nand_chip.h"

namespace board {
namespace {

using G = NandGeometry;
using Page = std::array<uint8_t, G::kPageBytes>;

Page filled(uint8_t value) {
  Page p;
  p.fill(value);
  return p;
}

// std::copy does not check the destination, so this relies on randomBytes returning no more than
// kPageBytes bytes.
Page randomPage(uint32_t seed) {
  const std::vector<uint8_t> bytes = fwtest::randomBytes(G::kPageBytes, seed);
  Page p;
  std::copy(bytes.begin(), bytes.end(), p.begin());
  return p;
}

// Reads the cells directly. Injected flips do not show here, only in chip.read, and the access is
// not logged, so this is the reference the tests compare device reads against.
Page rawPage(const NandChip& chip, uint32_t block, uint32_t page) {
  Page p;
  chip.readRaw(block, page, p.data());
  return p;
}

// Page offset of byte i in a sector's 16-byte spare slot. Slot byte 6 of sector 2 is at 2048 + 2 *
// 16 + 6 = 2086.
uint32_t slotByte(uint32_t sector, uint32_t i) { return G::kMain + sector * G::kSlot + i; }

// What an ECC program should store: the page with each sector's parity
// computed over its 512 main bytes and slot bytes 0-5.
Page withParity(Page p) {
  // The code covers main bytes and slot bytes that lie apart in the page, so each sector is
  // gathered into one buffer before encoding. Parity goes into the by-value copy from slot byte 6
  // on, replacing whatever the caller had there.
  for (uint32_t s = 0; s < G::kSectors; ++s) {
    uint8_t data[Bch6::kDataBytes];
    std::copy_n(p.begin() + s * G::kSectorMain, G::kSectorMain, data);
    std::copy_n(p.begin() + slotByte(s, 0), G::kSlotData, data + G::kSectorMain);
    bch6().encode(data, p.data() + slotByte(s, G::kSlotData));
  }
  return p;
}

// Maps a page offset to the sector whose codeword holds it. Main offset 1000 gives 1000 / 512 = 1;
// spare offset 2070 gives (2070 - 2048) / 16 = 1.
int sectorOf(uint32_t offset) {
  return offset < G::kMain ? offset / G::kSectorMain : (offset - G::kMain) / G::kSlot;
}

// A chip whose rule violations must stay empty unless the test provoked one
// and says so.
class NandChipTest : public ::testing::Test {
 protected:
  // Runs after each test body, so a test that breaks a rule without meaning to fails here even if
  // its own checks pass. The violations are joined into the message to show which rule it was.
  void TearDown() override {
    if (!expect_no_violations_) return;
    std::string text;
    for (const auto& v : chip.violations()) text += v + "\n";
    EXPECT_TRUE(chip.violations().empty()) << text;
  }

  // gtest builds a new fixture object for each test, so cells, faults, log and violations never
  // carry over from one test to the next.
  NandChip chip;
  bool expect_no_violations_ = true;
};

// ---------------------------------------------------------------------------

TEST_F(NandChipTest, UntouchedDeviceReadsErasedAndAllocatesNothing) {
  for (uint32_t block : {0u, 1u, 2047u, 4095u}) {
    EXPECT_EQ(rawPage(chip, block, 63), filled(0xFF));
    Page out;
    EXPECT_EQ(chip.read(block, 0, out.data(), false), NandStatus::kOk);
    EXPECT_EQ(out, filled(0xFF));
  }
  // Neither raw nor device reads may create storage for a block; only then can a model of the full
  // device stay small.
  EXPECT_EQ(chip.allocatedBlocks(), 0u);
}

// Programming can only clear bits. A second program without an erase leaves the AND of both pages:
// 0xF0 followed by 0x3C leaves 0x30.
TEST_F(NandChipTest, ProgramAndsIntoCellsAndPageMayBeProgrammedAgain) {
  const Page a = randomPage(1), b = randomPage(2);
  ASSERT_EQ(chip.program(10, 3, a.data(), false), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 10, 3), a);
  EXPECT_EQ(rawPage(chip, 10, 2), filled(0xFF));
  EXPECT_EQ(rawPage(chip, 10, 4), filled(0xFF));

  ASSERT_EQ(chip.program(10, 3, b.data(), false), NandStatus::kOk);
  Page expected;
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = a[i] & b[i];
  EXPECT_EQ(rawPage(chip, 10, 3), expected);

  // Marking a grown bad block: only spare byte 0 goes to zero.
  Page marker = filled(0xFF);
  // The other bytes are 0xFF, and x & 0xFF is x, so they leave their cells as they were.
  marker[G::kBadBlockMarker] = 0x00;
  ASSERT_EQ(chip.program(10, 3, marker.data(), false), NandStatus::kOk);
  expected[G::kBadBlockMarker] = 0x00;
  EXPECT_EQ(rawPage(chip, 10, 3), expected);
  // Three programs of one page stay within the limit of four, and page 3 is not one of the two
  // pages that carry the factory marker, so no rule is broken.
  EXPECT_TRUE(chip.violations().empty());
}

TEST_F(NandChipTest, EraseRestoresOnlyThatBlock) {
  const Page a = randomPage(3);
  chip.program(5, 2, a.data(), false);
  chip.program(5, 63, a.data(), false);
  chip.program(6, 17, a.data(), false);
  // Storage is counted by block: two pages in block 5 and one in block 6 make two.
  ASSERT_EQ(chip.allocatedBlocks(), 2u);

  EXPECT_EQ(chip.erase(5), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 5, 2), filled(0xFF));
  EXPECT_EQ(rawPage(chip, 5, 63), filled(0xFF));
  EXPECT_EQ(rawPage(chip, 6, 17), a);
  // A successful erase gives the block's storage back instead of keeping a block full of 0xFF.
  EXPECT_EQ(chip.allocatedBlocks(), 1u);

  // After an erase the page takes new data without the old bits showing.
  const Page b = randomPage(4);
  chip.program(5, 2, b.data(), false);
  EXPECT_EQ(rawPage(chip, 5, 2), b);
}

TEST_F(NandChipTest, EccProgramStoresParityAndReadsBackClean) {
  const Page given = randomPage(5);  // slot bytes 6-15 hold junk on purpose
  ASSERT_EQ(chip.program(100, 7, given.data(), true), NandStatus::kOk);

  const Page stored = rawPage(chip, 100, 7);
  EXPECT_EQ(stored, withParity(given));
  for (uint32_t s = 0; s < G::kSectors; ++s) {
    // Slot bytes 6-15 have room for 80 bits and the parity uses 78. The two left over are the low
    // bits of byte 15 and must stay 1, as in erased cells.
    EXPECT_EQ(stored[slotByte(s, 15)] & 0x03, 0x03) << "pad bits of sector " << s;
  }

  Page out;
  EccOutcome ecc;
  // Starts from the wrong value, so a read that never fills in the outcome fails the checks below.
  ecc.uncorrectable = true;  // must be overwritten
  EXPECT_EQ(chip.read(100, 7, out.data(), true, &ecc), NandStatus::kOk);
  EXPECT_EQ(out, stored);
  EXPECT_FALSE(ecc.corrected);
  EXPECT_FALSE(ecc.uncorrectable);
  EXPECT_EQ(ecc.failedSectorMask, 0u);
  EXPECT_EQ(ecc.correctedBits, 0u);
}

// An all-0xFF page is not a valid codeword for this code, so all four sectors fail to decode. The
// read status is still kOk: it tells whether the operation ran, and only the EccOutcome tells
// whether the data can be used.
TEST_F(NandChipTest, ErasedPageThroughEccIsUncorrectableWithRawBytes) {
  const Page data = randomPage(6);
  chip.program(20, 2, data.data(), true);
  chip.erase(20);
  for (uint32_t block : {20u, 21u}) {  // erased after use, and never used
    Page out;
    EccOutcome ecc;
    EXPECT_EQ(chip.read(block, 2, out.data(), true, &ecc), NandStatus::kOk);
    EXPECT_EQ(out, filled(0xFF));
    EXPECT_TRUE(ecc.uncorrectable);
    EXPECT_EQ(ecc.failedSectorMask, 0xFu);
    EXPECT_FALSE(ecc.corrected);
  }
}

// ---------------------------------------------------------------------------

struct FlipCase {
  uint32_t sector;
  // Flips are counted against one sector's codeword, main, slot and parity bytes together, since
  // the correction limit applies to each sector on its own.
  uint32_t nbits;
};
// Also used as the gtest parameter name, which may hold only letters, digits and underscores.
std::string nameOf(const FlipCase& c) {
  return "Sector" + std::to_string(c.sector) + "With" + std::to_string(c.nbits) + "Flips";
}
// gtest finds this by argument-dependent lookup and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const FlipCase& c, std::ostream* os) { *os << nameOf(c); }

class NandChipFlips : public NandChipTest, public ::testing::WithParamInterface<FlipCase> {};

// Programs a page, then makes one sector weak and reads it twice: once raw, to count and locate
// the flips, and once through ECC, to see whether they are corrected or reported.
TEST_P(NandChipFlips, SeenRawCorrectedUpToSixOtherwiseUncorrectable) {
  const auto [sector, nbits] = GetParam();
  const Page given = randomPage(100 + nbits);
  chip.program(300, 9, given.data(), true);
  const Page stored = rawPage(chip, 300, 9);
  chip.addFlips(300, 9, sector, nbits);

  Page raw;
  ASSERT_EQ(chip.read(300, 9, raw.data(), false), NandStatus::kOk);
  uint32_t flipped = 0;
  bool inSlotData = false, inParity = false;
  for (uint32_t i = 0; i < G::kPageBytes; ++i) {
    if (raw[i] == stored[i]) continue;
    // XOR leaves a 1 for each differing bit, so 0xF0 read as 0xF5 counts as two flips.
    flipped += std::popcount(static_cast<unsigned>(raw[i] ^ stored[i]));
    EXPECT_EQ(sectorOf(i), static_cast<int>(sector)) << "byte " << i;
    if (i >= G::kMain) {
      // A slot repeats every 16 bytes with parity from byte 6 on. Offset 2086 gives 38 % 16 = 6, a
      // parity byte; offset 2085 gives 5, slot data.
      const bool parityByte = (i - G::kMain) % G::kSlot >= G::kSlotData;
      (parityByte ? inParity : inSlotData) = true;
    }
  }
  EXPECT_EQ(flipped, nbits);
  // Flips must reach the parity and slot bytes too, not only main data.
  EXPECT_TRUE(inParity);
  // A single flip lands in the parity, as the check above demands, so the slot data can only be
  // reached from two flips on.
  if (nbits >= 2) {
    EXPECT_TRUE(inSlotData);
  }

  Page out;
  EccOutcome ecc;
  chip.read(300, 9, out.data(), true, &ecc);
  if (nbits <= Bch6::kT) {
    EXPECT_EQ(out, stored);
    EXPECT_TRUE(ecc.corrected);
    EXPECT_FALSE(ecc.uncorrectable);
    // The masks hold one bit for each sector: sector 3 is 1 << 3 = 0b1000. Equality also proves
    // that no other sector was reported.
    EXPECT_EQ(ecc.correctedSectorMask, 1u << sector);
    EXPECT_EQ(ecc.correctedBits, nbits);
    EXPECT_EQ(ecc.sectorBits[sector], nbits);
  } else {
    // A failed sector comes back uncorrected. Matching the earlier raw read also shows that
    // lasting flips hit the same bits on each read.
    EXPECT_EQ(out, raw);
    EXPECT_TRUE(ecc.uncorrectable);
    EXPECT_EQ(ecc.failedSectorMask, 1u << sector);
    EXPECT_EQ(ecc.correctedBits, 0u);
  }
}

// Six and seven flips stand on either side of the correction limit, and 12 and 40 check that heavy
// damage is reported and not miscorrected into other data. Each of the four sectors appears at
// least once.
INSTANTIATE_TEST_SUITE_P(Counts, NandChipFlips,
                         ::testing::Values(FlipCase{0, 1}, FlipCase{1, 2}, FlipCase{2, 3},
                                           FlipCase{3, 4}, FlipCase{0, 5}, FlipCase{3, 6},
                                           FlipCase{1, 7}, FlipCase{2, 8}, FlipCase{3, 12},
                                           FlipCase{0, 40}),
                         [](const auto& info) { return nameOf(info.param); });

// Flips belong to the page and not to its data. They are set before anything is programmed and
// must outlast both an erase and new contents.
TEST_F(NandChipTest, WeakPageStaysWeakAcrossEraseAndProgram) {
  chip.addFlips(40, 2, 1, 6);
  chip.addFlips(40, 2, 3, 2);
  // The temporary page lives until the end of the full expression, so its data pointer stays valid
  // for the whole call.
  chip.program(40, 2, randomPage(7).data(), true);
  chip.erase(40);
  const Page given = randomPage(8);
  chip.program(40, 2, given.data(), true);

  Page out;
  EccOutcome ecc;
  chip.read(40, 2, out.data(), true, &ecc);
  EXPECT_EQ(out, withParity(given));
  // Sectors 1 and 3 set bits 1 and 3. Sector 1 has six flips, just within the limit, and sector 3
  // has two, which makes the total of 8 below.
  EXPECT_EQ(ecc.correctedSectorMask, 0b1010u);
  EXPECT_EQ(ecc.correctedBits, 8u);

  chip.read(40, 2, out.data(), true, &ecc);  // still weak on the next read
  EXPECT_EQ(ecc.correctedBits, 8u);

  // Neighbouring pages are unaffected.
  chip.program(40, 3, given.data(), true);
  chip.read(40, 3, out.data(), true, &ecc);
  EXPECT_FALSE(ecc.corrected);
}

TEST_F(NandChipTest, OnceFlipsAffectOnlyTheNextRead) {
  chip.program(41, 2, randomPage(9).data(), true);
  // Nine flips are more than the code can correct, so the first read must fail in sector 2. The
  // second read finds the fault used up.
  chip.addFlips(41, 2, 2, 9, /*once=*/true);
  Page out;
  EccOutcome ecc;
  chip.read(41, 2, out.data(), true, &ecc);
  EXPECT_EQ(ecc.failedSectorMask, 0b0100u);
  chip.read(41, 2, out.data(), true, &ecc);
  EXPECT_FALSE(ecc.uncorrectable);
  EXPECT_FALSE(ecc.corrected);
}

// ---------------------------------------------------------------------------

TEST_F(NandChipTest, FactoryBadMarkerSitsInSpareByteZeroOfPagesZeroAndOne) {
  chip.markFactoryBad(77);
  EXPECT_TRUE(chip.isFactoryBad(77));
  EXPECT_FALSE(chip.isFactoryBad(78));
  for (uint32_t page = 0; page < G::kPagesPerBlock; ++page) {
    Page expected = filled(0xFF);
    if (page < 2) expected[G::kBadBlockMarker] = 0x00;
    EXPECT_EQ(rawPage(chip, 77, page), expected) << "page " << page;
  }
  EXPECT_TRUE(chip.violations().empty());
  // Setting a factory mark is test set-up, not a device operation, so it is neither logged nor
  // held against the rules.
  EXPECT_TRUE(chip.log().empty());
}

// The rules software must keep, which the chip itself does not enforce: it
// carries the operation out and names the slip.

Page markerPage(uint8_t marker) {
  Page p = filled(0xFF);
  p[G::kBadBlockMarker] = marker;
  return p;
}

struct RuleCase {
  const char* name;
  // The lambdas in the table capture nothing and so convert to a plain function pointer; all they
  // need comes in through the chip argument.
  void (*act)(NandChip&);
  const char* violation;  // part of the first expected violation; null: none
  size_t count = 1;       // violations expected
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class NandChipRule : public NandChipTest, public ::testing::WithParamInterface<RuleCase> {};

// Runs one table entry and compares the violations with it. Entries that expect a violation must
// clear the flag, or TearDown would fail them as well.
TEST_P(NandChipRule, IsKeptOrNamed) {
  const RuleCase& tc = GetParam();
  tc.act(chip);
  if (!tc.violation) return;  // TearDown expects none
  expect_no_violations_ = false;
  ASSERT_EQ(chip.violations().size(), tc.count) << chip.violations().back();
  // Only the first violation's text is checked; later ones, as in the entry with two, are covered
  // by the count alone.
  EXPECT_NE(chip.violations()[0].find(tc.violation), std::string::npos) << chip.violations()[0];
}

INSTANTIATE_TEST_SUITE_P(Table, NandChipRule, ::testing::Values(
    RuleCase{"ProgramOfAFactoryBadBlock", [](NandChip& c) {
      // Page 5 holds no marker itself, so the violation has to come from what is known about the
      // block, not from the page being programmed.
      c.markFactoryBad(12);
      c.program(12, 5, randomPage(10).data(), false);
    }, "program of factory-bad block 12"},
    RuleCase{"EraseOfAFactoryBadBlock", [](NandChip& c) {
      c.markFactoryBad(12);
      c.erase(12);
    }, "erase of factory-bad block 12"},
    // A dump's cells say which blocks the factory marked.
    RuleCase{"MarkerInPageZeroOfTheSetUpCells", [](NandChip& c) {
      c.writeRaw(12, 0, markerPage(0x00).data());
      c.program(12, 5, randomPage(10).data(), false);
    }, "program of factory-bad block 12"},
    RuleCase{"MarkerInPageOneOfTheSetUpCells", [](NandChip& c) {
      // The marker need not be 0x00: 0x7F, with one bit cleared, already makes the block
      // factory-bad.
      c.writeRaw(12, 1, markerPage(0x7F).data());
      c.erase(12);
    }, "erase of factory-bad block 12"},
    RuleCase{"FactoryBadStaysBadOnceErased", [](NandChip& c) {
      c.writeRaw(12, 0, markerPage(0x00).data());
      // The erase is itself the first violation. The program after it is the second, because
      // wiping the marker does not make the block good.
      c.erase(12);
      c.program(12, 5, randomPage(10).data(), false);
    }, "erase of factory-bad block 12", 2},
    RuleCase{"MarkerInPageTwoOfTheSetUpCellsIsNoFactoryMark", [](NandChip& c) {
      // Only pages 0 and 1 are looked at for the factory mark, so this block may be erased freely.
      c.writeRaw(12, 2, markerPage(0x00).data());
      c.erase(12);
    }, nullptr},
    RuleCase{"MarkerWrittenToPageZero", [](NandChip& c) {
      c.program(12, 0, markerPage(0x00).data(), false);
    }, "program of block 12 page 0 writes 0x00 to spare byte 0"},
    RuleCase{"MarkerWrittenToPageOneWithEcc", [](NandChip& c) {
      c.program(12, 1, markerPage(0xF0).data(), true);
    }, "program of block 12 page 1 writes 0xf0 to spare byte 0"},
    // Marking a block that went bad in use: pages 2 and 3, which later
    // erases and programs may touch.
    RuleCase{"SoftwareMarkInPagesTwoAndThree", [](NandChip& c) {
      c.program(12, 2, markerPage(0x00).data(), false);
      c.program(12, 3, markerPage(0x00).data(), false);
      c.erase(12);
      c.program(12, 5, randomPage(10).data(), false);
    }, nullptr},
    RuleCase{"DataInPageZeroWithAnErasedMarker", [](NandChip& c) {
      Page p = randomPage(11);
      // Random data would most likely put something other than 0xFF here, which in page 0 counts
      // as writing a marker.
      p[G::kBadBlockMarker] = 0xFF;
      c.program(12, 0, p.data(), true);
    }, nullptr},
    RuleCase{"FourProgramsOfAPage", [](NandChip& c) {
      for (int i = 0; i < 4; ++i) c.program(12, 9, randomPage(i).data(), false);
    }, nullptr},
    RuleCase{"FifthProgramOfAPage", [](NandChip& c) {
      for (int i = 0; i < 5; ++i) c.program(12, 9, randomPage(i).data(), false);
    }, "block 12 page 9 programmed more than 4 times since its erase"},
    RuleCase{"EraseStartsTheCountAgain", [](NandChip& c) {
      // Eight programs in all, but no more than four between erases, and that is what the rule
      // counts.
      for (int i = 0; i < 4; ++i) c.program(12, 9, randomPage(i).data(), false);
      c.erase(12);
      for (int i = 0; i < 4; ++i) c.program(12, 9, randomPage(i).data(), false);
    }, nullptr},
    RuleCase{"FailedEraseKeepsTheCount", [](NandChip& c) {
      for (int i = 0; i < 4; ++i) c.program(12, 9, randomPage(i).data(), false);
      c.failErase(12, true);
      // The erase fails and leaves the count at four, so the program that follows is the fifth.
      c.erase(12);
      c.program(12, 9, randomPage(4).data(), false);
    }, "programmed more than 4 times"},
    RuleCase{"ProgramsOfOtherPagesDoNotCount", [](NandChip& c) {
      // Starts at page 2 because random data in pages 0 and 1 would write their marker byte and
      // break a different rule.
      for (uint32_t page = 2; page < 10; ++page) c.program(12, page, randomPage(page).data(), false);
      c.program(13, 9, randomPage(1).data(), false);
    }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandChipTest, FactoryBadIsWhatALoadedDumpSays) {
  NandChip source;
  source.writeRaw(40, 1, markerPage(0x00).data());
  source.writeRaw(41, 2, markerPage(0x00).data());  // a mark software made
  fwtest::TempDir tmp("nand-chip");
  const std::string path = tmp.path("marks.bin");
  std::string err;
  ASSERT_TRUE(source.save(path, &err)) << err;
  // Loading replaces factory marks along with the cells. Block 7 is erased in the dump, so it must
  // no longer be bad afterwards.
  chip.markFactoryBad(7);  // replaced by the load
  ASSERT_TRUE(chip.load(path, &err)) << err;
  EXPECT_TRUE(chip.isFactoryBad(40));
  EXPECT_FALSE(chip.isFactoryBad(41));
  EXPECT_FALSE(chip.isFactoryBad(7));
}

// ---------------------------------------------------------------------------

class NandChipFailProgram : public NandChipTest, public ::testing::WithParamInterface<bool> {};

// A failed program is not a no-op: the first 1056 of the 2112 bytes reach the cells and the rest
// stay erased, so software cannot treat the page as unwritten.
TEST_P(NandChipFailProgram, FailStatusAndHalfTheDataInTheCells) {
  const bool once = GetParam();
  chip.failProgram(30, 4, once);
  const Page data = randomPage(11);

  EXPECT_EQ(chip.program(30, 4, data.data(), false), NandStatus::kFail);
  Page expected = filled(0xFF);
  std::copy_n(data.begin(), G::kPageBytes / 2, expected.begin());
  EXPECT_EQ(rawPage(chip, 30, 4), expected);

  EXPECT_EQ(chip.program(30, 5, data.data(), false), NandStatus::kOk);  // other page
  // A one-time fault was used up by the first attempt, so the retry succeeds; a lasting fault
  // fails again.
  EXPECT_EQ(chip.program(30, 4, data.data(), false),
            once ? NandStatus::kOk : NandStatus::kFail);
}

std::string persistenceName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Once" : "EveryTime";
}

INSTANTIATE_TEST_SUITE_P(Persistence, NandChipFailProgram, ::testing::Bool(), persistenceName);

class NandChipFailErase : public NandChipTest, public ::testing::WithParamInterface<bool> {};

// A failed erase changes no cells, and the fault is tied to its block: block 32 is erased
// normally.
TEST_P(NandChipFailErase, FailStatusAndBlockLeftAsItWas) {
  const bool once = GetParam();
  const Page data = randomPage(12);
  chip.program(31, 2, data.data(), false);
  chip.program(32, 2, data.data(), false);
  chip.failErase(31, once);

  EXPECT_EQ(chip.erase(31), NandStatus::kFail);
  EXPECT_EQ(rawPage(chip, 31, 2), data);
  EXPECT_EQ(chip.erase(32), NandStatus::kOk);

  EXPECT_EQ(chip.erase(31), once ? NandStatus::kOk : NandStatus::kFail);
  EXPECT_EQ(rawPage(chip, 31, 2), once ? filled(0xFF) : data);
}

INSTANTIATE_TEST_SUITE_P(Persistence, NandChipFailErase, ::testing::Bool(), persistenceName);

// A program that stores another codeword: it reports success, and every
// read decodes clean and delivers the altered byte. Only ECC programs fire it.
struct AlterCase {
  const char* name;
  // Page offset of the byte whose lowest bit the stored page has inverted.
  uint32_t offset;
  bool once;
};
void PrintTo(const AlterCase& c, std::ostream* os) { *os << c.name; }

class NandChipAlterProgram : public NandChipTest, public ::testing::WithParamInterface<AlterCase> {};

// Models damage that ECC cannot see: the parity is computed over the altered data, so the codeword
// is valid and only comparing the contents reveals the change.
TEST_P(NandChipAlterProgram, ReadsBackCleanAsOtherData) {
  const AlterCase& tc = GetParam();
  chip.alterProgram(33, 6, tc.offset, tc.once);
  Page data = randomPage(13);
  std::fill(data.begin() + G::kMain, data.end(), 0xFF);
  Page altered = data;
  altered[tc.offset] ^= 0x01;

  // The raw program must not use up a one-time alteration; the ECC program further down still has
  // to trigger it.
  EXPECT_EQ(chip.program(33, 6, data.data(), false), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 33, 6), data) << "a raw program stores what it is given";
  // Without this erase the next program would be ANDed with the cells just written, and the
  // comparison would not show what that program stored.
  chip.erase(33);

  EXPECT_EQ(chip.program(33, 6, data.data(), true), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 33, 6), withParity(altered)) << "a codeword of the altered data";
  Page out;
  EccOutcome ecc;
  chip.read(33, 6, out.data(), true, &ecc);
  EXPECT_FALSE(ecc.corrected);
  EXPECT_FALSE(ecc.uncorrectable);
  // Only main data is compared with the altered page, because its parity bytes were never
  // computed.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + G::kMain, altered.begin()));
  EXPECT_NE(out[tc.offset], data[tc.offset]);

  EXPECT_EQ(chip.program(33, 7, data.data(), true), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 33, 7), withParity(data)) << "other page";
  chip.erase(33);
  EXPECT_EQ(chip.program(33, 6, data.data(), true), NandStatus::kOk);
  EXPECT_EQ(rawPage(chip, 33, 6), withParity(tc.once ? data : altered));
}

// Offsets 0 and 2047 are the first byte of sector 0 and the last of sector 3, the two ends of the
// main area.
INSTANTIATE_TEST_SUITE_P(Table, NandChipAlterProgram, ::testing::Values(
    AlterCase{"FirstByteEveryTime", 0, false},
    AlterCase{"LastByteOfTheLastSectorOnce", G::kMain - 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandChipTest, WriteProtectRefusesProgramAndEraseButNotRead) {
  const Page data = randomPage(13);
  chip.program(50, 2, data.data(), false);
  // Arms a fault that would store half a page, so the check on page 3 proves that protection is
  // decided before the fault applies.
  chip.failProgram(50, 3);  // protection wins: nothing reaches the array
  chip.setWriteProtect(true);

  EXPECT_EQ(chip.program(50, 3, data.data(), false), NandStatus::kProtected);
  // All zeros would wipe page 2 if the program got through, which the comparison with the earlier
  // data would catch.
  EXPECT_EQ(chip.program(50, 2, filled(0x00).data(), true), NandStatus::kProtected);
  EXPECT_EQ(chip.erase(50), NandStatus::kProtected);
  EXPECT_EQ(chip.program(51, 2, data.data(), false), NandStatus::kProtected);
  EXPECT_EQ(rawPage(chip, 50, 2), data);
  EXPECT_EQ(rawPage(chip, 50, 3), filled(0xFF));
  EXPECT_EQ(chip.allocatedBlocks(), 1u);

  Page out;
  EXPECT_EQ(chip.read(50, 2, out.data(), false), NandStatus::kOk);
  EXPECT_EQ(out, data);

  chip.setWriteProtect(false);
  EXPECT_EQ(chip.erase(50), NandStatus::kOk);
}

// Each address is one past the last valid block or page. The operations must fail, be named as
// violations and leave no storage behind.
TEST_F(NandChipTest, OutOfRangeAddressFailsAndIsAViolation) {
  const Page data = randomPage(14);
  EXPECT_EQ(chip.program(G::kBlocks, 0, data.data(), false), NandStatus::kFail);
  EXPECT_EQ(chip.program(0, G::kPagesPerBlock, data.data(), false), NandStatus::kFail);
  EXPECT_EQ(chip.erase(G::kBlocks), NandStatus::kFail);
  expect_no_violations_ = false;
  EXPECT_EQ(chip.violations().size(), 3u);
  EXPECT_EQ(chip.allocatedBlocks(), 0u);
}

// ---------------------------------------------------------------------------

TEST_F(NandChipTest, LogRecordsEveryDeviceOperation) {
  chip.failProgram(3, 4);
  uint8_t id[5];
  const Page data = randomPage(15);
  // Each page holds data in one area and 0xFF in the other, which lets the log's dataAreas be
  // checked apart from the requested area.
  Page mainOnly = filled(0xFF), spareOnly = filled(0xFF);
  std::copy_n(data.begin(), G::kMain, mainOnly.begin());
  spareOnly[G::kBadBlockMarker] = 0x00;
  Page out;

  chip.reset();
  chip.readId(id);
  chip.program(3, 2, mainOnly.data(), true, NandArea::kMain);
  chip.program(3, 3, spareOnly.data(), false, NandArea::kSpare);  // a raw marker write
  chip.program(3, 4, data.data(), true);
  chip.read(3, 2, out.data(), true, nullptr, NandArea::kSpare);
  chip.read(3, 3, out.data(), false);
  chip.erase(3);
  chip.readRaw(3, 1, out.data());  // set-up access: not logged

  EXPECT_EQ(std::vector<uint8_t>(id, id + 5),
            (std::vector<uint8_t>{0x01, 0xDC, 0x90, 0x95, 0x54}));
  // The area field repeats what the caller asked for, kBoth by default. dataAreas tells where a
  // program brought bytes other than 0xFF and stays kNone for everything else.
  const std::vector<NandLogEntry> expected = {
      {NandOp::Reset, 0, 0, NandArea::kNone, NandStatus::kOk, false, NandArea::kNone},
      {NandOp::ReadId, 0, 0, NandArea::kNone, NandStatus::kOk, false, NandArea::kNone},
      {NandOp::Program, 3, 2, NandArea::kMain, NandStatus::kOk, true, NandArea::kMain},
      {NandOp::Program, 3, 3, NandArea::kSpare, NandStatus::kOk, false, NandArea::kSpare},
      {NandOp::Program, 3, 4, NandArea::kBoth, NandStatus::kFail, true, NandArea::kBoth},
      {NandOp::Read, 3, 2, NandArea::kSpare, NandStatus::kOk, true, NandArea::kNone},
      {NandOp::Read, 3, 3, NandArea::kBoth, NandStatus::kOk, false, NandArea::kNone},
      {NandOp::Erase, 3, 0, NandArea::kNone, NandStatus::kOk, false, NandArea::kNone},
  };
  // Must be an ASSERT: the loop below indexes the log by the expected length.
  ASSERT_EQ(chip.log().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& e = chip.log()[i];
    EXPECT_EQ(e.op, expected[i].op) << "entry " << i;
    EXPECT_EQ(e.block, expected[i].block) << "entry " << i;
    EXPECT_EQ(e.page, expected[i].page) << "entry " << i;
    EXPECT_EQ(e.area, expected[i].area) << "entry " << i;
    EXPECT_EQ(e.status, expected[i].status) << "entry " << i;
    EXPECT_EQ(e.ecc, expected[i].ecc) << "entry " << i;
    EXPECT_EQ(e.dataAreas, expected[i].dataAreas) << "entry " << i;
  }
  chip.clearLog();
  EXPECT_TRUE(chip.log().empty());
}

// An ECC program's data areas ignore what the caller left in the parity
// bytes: the controller replaces them.
TEST_F(NandChipTest, ParityBytesGivenByTheCallerAreNoSpareData) {
  Page p = filled(0xFF);
  p[100] = 0x12;
  p[G::kMain + G::kSlotData] = 0x00;  // slot 0 byte 6: parity
  chip.program(8, 2, p.data(), true);
  chip.program(8, 3, p.data(), false);
  ASSERT_EQ(chip.log().size(), 2u);
  EXPECT_EQ(chip.log()[0].dataAreas, NandArea::kMain);
  EXPECT_EQ(chip.log()[1].dataAreas, NandArea::kBoth) << "raw: every spare byte is data";
}

// ---------------------------------------------------------------------------
// Chosen bits of chosen bytes: the marker, the table pattern, slot byte 6.

struct BitFlipCase {
  const char* name;
  uint32_t offset;
  uint8_t mask;
  bool ecc;            // program and read with BCH
  bool corrected;      // the read reports a correction
};
void PrintTo(const BitFlipCase& c, std::ostream* os) { *os << c.name; }

class NandChipBitFlip : public NandChipTest, public ::testing::WithParamInterface<BitFlipCase> {};

// Unlike addFlips, this names the exact byte and bits. Raw reads show them flipped, ECC reads
// correct them, and the cells never change.
TEST_P(NandChipBitFlip, EveryReadSeesTheFlippedBitsTheCellsDoNot) {
  const BitFlipCase& tc = GetParam();
  // A marker of 0xFF makes this a fully erased page. Programmed with ECC it still gains parity, so
  // it decodes, unlike a blank page.
  const Page given = markerPage(0xFF);
  chip.flipBits(70, 2, tc.offset, tc.mask);
  chip.program(70, 2, given.data(), tc.ecc);
  const Page stored = rawPage(chip, 70, 2);
  for (int pass = 0; pass < 2; ++pass) {
    Page out;
    EccOutcome ecc;
    chip.read(70, 2, out.data(), tc.ecc, &ecc);
    Page want = stored;
    // With ECC the read returns the stored bytes; without it the masked bits come back inverted.
    if (!tc.corrected) want[tc.offset] ^= tc.mask;
    EXPECT_EQ(out, want) << "read " << pass;
    EXPECT_EQ(ecc.corrected, tc.corrected) << "read " << pass;
    EXPECT_FALSE(ecc.uncorrectable);
  }
  EXPECT_EQ(rawPage(chip, 70, 2), stored) << "the cells keep their bits";

  // The weakness belongs to the page: it survives an erase.
  chip.erase(70);
  Page out;
  chip.read(70, 2, out.data(), false);
  // For mask 0x81 this is 0x7E. The cast is needed because ^ promotes its operands to int.
  EXPECT_EQ(out[tc.offset], static_cast<uint8_t>(0xFF ^ tc.mask));
  chip.flipBits(70, 2, tc.offset, 0);
  chip.read(70, 2, out.data(), false);
  EXPECT_EQ(out, filled(0xFF)) << "mask 0 removes it";
}

INSTANTIATE_TEST_SUITE_P(Table, NandChipBitFlip, ::testing::Values(
    BitFlipCase{"MarkerByteRaw", G::kBadBlockMarker, 0x01, false, false},
    BitFlipCase{"PatternBytesRaw", G::kMain + 2, 0x81, false, false},
    BitFlipCase{"MarkerByteCorrected", G::kBadBlockMarker, 0x10, true, true},
    BitFlipCase{"SlotByteSixCorrected", G::kMain + G::kSlotData, 0x03, true, true},
    BitFlipCase{"MainByteRaw", 1000, 0xFF, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandChipTest, OnceBitFlipsAffectOnlyTheNextRead) {
  chip.flipBits(71, 2, G::kBadBlockMarker, 0x80, /*once=*/true);
  Page out;
  chip.read(71, 2, out.data(), false);
  EXPECT_EQ(out[G::kBadBlockMarker], 0x7F);
  chip.read(71, 2, out.data(), false);
  EXPECT_EQ(out, filled(0xFF));
}

// ---------------------------------------------------------------------------

TEST_F(NandChipTest, ContentsEqualTreatsUnallocatedAsErased) {
  NandChip a, b;
  EXPECT_TRUE(a.contentsEqual(b));
  b.writeRaw(9, 9, filled(0xFF).data());  // allocated but still erased
  EXPECT_TRUE(a.contentsEqual(b));
  // Checked in both directions, since the block without storage can be on either side of the
  // comparison.
  EXPECT_TRUE(b.contentsEqual(a));

  Page p = filled(0xFF);
  // The last byte of the page, with one bit cleared: the smallest difference, at the very end of
  // what must be compared.
  p[2111] = 0xFE;
  b.writeRaw(9, 9, p.data());
  EXPECT_FALSE(a.contentsEqual(b));
  a.writeRaw(9, 9, p.data());
  EXPECT_TRUE(a.contentsEqual(b));
}

TEST_F(NandChipTest, LoadRejectsMissingOrWrongSizedFileAndKeepsContents) {
  const Page data = randomPage(16);
  chip.program(1, 2, data.data(), false);

  fwtest::TempDir tmp("nand-chip");
  std::string err;
  const std::string missing = tmp.path("missing.bin");
  EXPECT_FALSE(chip.load(missing, &err));
  EXPECT_NE(err.find(missing), std::string::npos) << err;

  const std::string small = tmp.path("small.bin");
  {
    std::FILE* f = std::fopen(small.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // One page of 2112 bytes, far short of a full device dump.
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  err.clear();
  EXPECT_FALSE(chip.load(small, &err));
  // The message must state the expected size: 4096 blocks * 64 pages * 2112 bytes = 553648128.
  EXPECT_NE(err.find("553648128"), std::string::npos) << err;

  // A rejected load must leave the chip as it was, so the file has to be checked before any cells
  // are replaced.
  EXPECT_EQ(rawPage(chip, 1, 2), data);
}

TEST_F(NandChipTest, DumpSaveLoadRoundTrip) {
  chip.markFactoryBad(2);
  chip.program(0, 2, randomPage(17).data(), true);
  chip.program(1000, 31, randomPage(18).data(), false);
  chip.program(G::kBlocks - 1, G::kPagesPerBlock - 1, randomPage(19).data(), false);

  fwtest::TempDir tmp("nand-chip");
  const std::string path = tmp.path("dump.bin");
  std::string err;
  ASSERT_TRUE(chip.save(path, &err)) << err;
  EXPECT_EQ(std::filesystem::file_size(path), G::kDeviceBytes);
  // No temporary file may be left next to the dump once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // The last page is the last 2112 bytes of the file, main then spare.
  {
    Page tail;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The cast comes before the minus so that the negation is done in a signed type and the offset
    // points back from the end.
    std::fseek(f, -static_cast<long>(G::kPageBytes), SEEK_END);
    ASSERT_EQ(std::fread(tail.data(), 1, tail.size(), f), tail.size());
    std::fclose(f);
    EXPECT_EQ(tail, rawPage(chip, G::kBlocks - 1, G::kPagesPerBlock - 1));
  }

  NandChip loaded;
  // If the load merged instead of replacing, block 7 would survive, and both the comparison and
  // the block count below would fail.
  loaded.program(7, 7, randomPage(20).data(), false);  // replaced by the load
  ASSERT_TRUE(loaded.load(path, &err)) << err;

  EXPECT_TRUE(loaded.contentsEqual(chip));
  // Blocks 0, 2, 1000 and 4095 hold data. The file contains every block, so load has to recognise
  // the all-0xFF ones and skip their storage.
  EXPECT_EQ(loaded.allocatedBlocks(), 4u);  // erased blocks stay unallocated
}

}  // namespace
}  // namespace board
