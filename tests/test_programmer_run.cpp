// Whole runs of the utility with the carried set as built, a second run on
// the flash a first run left, and runs carrying no image or a few: the
// console byte for byte, the result record, and the flash as the chip's cells
// hold it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "prog_suite.h"

namespace {

using namespace progtest;

// Drops every slot of the carried set but the kept ones.
void keepOnly(ProgBoard& pb, const std::vector<std::string>& kept) {
  for (const Slot& s : kSlots) {
    bool keep = false;
    for (const auto& k : kept) keep = keep || k == s.name;
    if (!keep) pb.drop(s.name);
  }
}

TEST_F(ProgRun, CarriedSetOnBlankChip) {
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_FALSE(set.empty());
  ASSERT_TRUE(runToEnd());

  const std::string rule(64, '-');
  EXPECT_EQ(pb.console().rfind("\x1b[4l\r\n\r\n" + rule + "\r\n NAND Flash Programming Utility\r\n", 0), 0u)
      << escaped(pb.console(), 0, 200);
  expectBlankChipRun(set);
}

// A second run on a used board finds its bad block table and a valid
// partition table: nothing is scanned or sanitised, and it ends the same.
TEST_F(ProgRun, SecondRunOnTheFlashTheFirstLeft) {
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_TRUE(runToEnd());
  const SIVO_FWPROG_RESULT_s first = pb.result();

  pb.powerCycle();
  ASSERT_TRUE(runToEnd());
  expectTranscript(set, /*blank_chip=*/false);
  EXPECT_EQ(std::memcmp(&pb.result(), &first, sizeof first), 0);
  expectFlash(set);
}

TEST_F(ProgRun, NoImageCarried) {
  pb.dropAll();
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(pb.afterBanner(), kScanBlank + kReportHeading + kSuccess + kClosing);
  expectRecord({});
  for (int id = 0; id < 10; ++id) expectRangeErased(pb.chip(), partitionName(id), kBlankLayout[id]);
}

// Subsets of the standard set: the table is rebuilt by whichever image is
// written first, and only the system software brings the hibernation erase.
struct Subset {
  const char* name;
  std::vector<std::string> kept;
};
void PrintTo(const Subset& p, std::ostream* os) { *os << p.name; }

class ProgSubset : public ProgRun, public ::testing::WithParamInterface<Subset> {};

TEST_P(ProgSubset, OnlyTheCarriedImagesAreProgrammed) {
  keepOnly(pb, GetParam().kept);
  const std::vector<ExpectedImage> set = carriedSet();
  ASSERT_EQ(set.size(), GetParam().kept.size()) << "sample set lacks an image of this subset";
  ASSERT_TRUE(runToEnd());
  expectBlankChipRun(set);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgSubset,
    ::testing::Values(Subset{"BootstrapOnly", {"bst"}},
                      Subset{"NoBootstrapTableRebuiltByBootloader", {"bld", "dsp"}},
                      Subset{"SystemSoftwareFirstErasesHibernation", {"sys", "rom"}},
                      Subset{"RomBeforeDspInTableYetDspProgrammedFirst", {"rom", "dsp"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace progtest;

// A hibernation image left by the system in use is erased, and its table
// entry emptied, only when the system software or a kernel is programmed:
// also when the system software found no block to take it, but not when it
// was refused before anything was written.
enum class SysImage { kGood, kCrcMismatch, kEveryBlockFailsProgram };

struct Hibernation {
  const char* name;
  std::vector<std::string> kept;
  bool erased;
  SysImage sys = SysImage::kGood;
};
void PrintTo(const Hibernation& p, std::ostream* os) { *os << p.name; }

class ProgHibernation : public ProgRun, public ::testing::WithParamInterface<Hibernation> {};

TEST_P(ProgHibernation, StoredImageErasedOnlyAfterSystemOrKernel) {
  const Range hib = kBlankLayout[9];
  std::vector<uint8_t> page(G::kPageBytes, 0xff);
  for (uint32_t i = 0; i < G::kMain; ++i) page[i] = static_cast<uint8_t>(i * 7);
  for (uint32_t block : {hib.start, hib.start + 100, hib.start + hib.count - 1}) pb.chip().writeRaw(block, 0, page.data());
  keepOnly(pb, GetParam().kept);
  const Range sys = kBlankLayout[4];
  switch (GetParam().sys) {
    case SysImage::kGood: break;
    case SysImage::kCrcMismatch: {
      std::vector<uint8_t> file = pb.carried("sys");
      file[file.size() - 1] ^= 0x10;
      pb.carry("sys", file);
      break;
    }
    case SysImage::kEveryBlockFailsProgram:
      for (uint32_t block = sys.start; block < sys.start + sys.count; ++block) pb.chip().failProgram(block, 0);
      break;
  }
  std::vector<ExpectedImage> set = carriedSet();
  if (GetParam().sys == SysImage::kCrcMismatch)
    for (auto& img : set)
      if (img.id == 4) img.rejection = crcMismatch(img.file), img.code = 3;

  ASSERT_TRUE(runToEnd());
  if (GetParam().sys == SysImage::kEveryBlockFailsProgram) {
    // The writer's lines differ from a good run's: only their order is fixed.
    EXPECT_TRUE(consoleInOrder({programLine(4), kCrcOk, format("\r\nprogram failed. <block %u, page 0>", sys.start),
                                format("\r\nprogram failed. <block %u, page 0>", sys.start + sys.count - 1),
                                kHibernationErase, kFailed, reportLine(4, false), kFail}));
  } else {
    expectTranscript(set, /*blank_chip=*/true);
  }
  for (uint32_t block : {hib.start, hib.start + 100, hib.start + hib.count - 1})
    EXPECT_EQ(erased(pb.chip(), block), GetParam().erased) << "block " << block;
}

INSTANTIATE_TEST_SUITE_P(Table, ProgHibernation,
                         ::testing::Values(Hibernation{"SystemSoftware", {"sys"}, true},
                                           Hibernation{"EveryOtherStandardImage", {"bst", "bld", "pba", "dsp", "rom"}, false},
                                           // The bootloader leaves a meta record, so an erase would find its range.
                                           Hibernation{"SystemSoftwareFindsNoBlock", {"bld", "sys"}, true,
                                                       SysImage::kEveryBlockFailsProgram},
                                           Hibernation{"SystemSoftwareCrcMismatch", {"bld", "sys"}, false,
                                                       SysImage::kCrcMismatch}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using namespace progtest;

// The table a used board holds, and what the next image makes of it: a
// table whose firmware entries all hold the magic is updated in the
// programmed entry only; one invalid firmware entry makes it outdated, and
// every entry is cleared, keeping the parameter block (and the bytes after
// it) only when that block is valid.
struct Sanitize {
  const char* name;
  std::function<void(SIVO_NAND_PART_TABLE_s&)> spoil;
  bool sanitized;
  bool keep_param;
  const char* why;
};
void PrintTo(const Sanitize& p, std::ostream* os) { *os << p.name; }

class ProgSanitize : public ProgRun, public ::testing::WithParamInterface<Sanitize> {};

SIVO_NAND_PART_TABLE_s usedTable() {
  SIVO_NAND_PART_TABLE_s t;
  std::memset(&t, 0x3C, sizeof t);
  for (uint32_t id = 0; id < 15; ++id)
    t.Part[id] = {0xC0DE0000u + id, id + 1, 20270309, 1000 * id, 0x100000 + id, id, SIVO_NAND_PTB_MAGIC};
  std::memset(&t.Param, 0, sizeof t.Param);
  std::snprintf(t.Param.SN, sizeof t.Param.SN, "SN-7");
  t.Param.Wifi[0].IP = 0x0a000002;
  t.Param.Magic = SIVO_NAND_PTB_MAGIC;
  return t;
}

TEST_P(ProgSanitize, TableAfterTheNextImage) {
  const Sanitize& p = GetParam();
  SCOPED_TRACE(p.why);
  pb.dropAll();
  pb.carry("bld", makeImage(5000, 31));
  ASSERT_TRUE(runToEnd());
  const std::optional<uint32_t> tb = tableBlock(pb.chip());
  ASSERT_TRUE(tb.has_value());

  SIVO_NAND_PART_TABLE_s seeded = usedTable();
  p.spoil(seeded);
  fwtest::writeTableBlock(pb.chip(), *tb, seeded, fwtest::decodeMeta(pb.chip(), *tb));

  pb.powerCycle();
  const std::vector<uint8_t> image = makeImage(7000, 32);
  pb.carry("bld", image);
  ASSERT_TRUE(runToEnd());

  const SIVO_IMG_HEADER h = headerOf(image);
  std::string lines;
  if (p.sanitized) lines = kSanitizing + (p.keep_param ? "\r\nKeep net device info ..." : "");
  EXPECT_EQ(pb.afterBanner(), announceLine(2) + headerLines(h) + programLine(2) + kCrcOk + progressLines(h.ImgLen) +
                                  lines + kProgramOk + kReportHeading + reportLine(2, true) + kSuccess + kClosing);

  SIVO_NAND_PART_TABLE_s want = seeded;
  if (p.sanitized) {
    if (!p.keep_param) std::memset(&want, 0, sizeof want);
    std::memset(want.Part, 0, sizeof want.Part);
    for (int id = 0; id < 10; ++id) want.Part[id].Magic = SIVO_NAND_PTB_MAGIC;
  }
  if (want.Param.Magic != SIVO_NAND_PTB_MAGIC) {  // an invalid block is stored empty with a fresh magic
    std::memset(&want.Param, 0, sizeof want.Param);
    want.Param.Magic = SIVO_NAND_PTB_MAGIC;
  }
  want.Part[2] = entryFor(h);
  const SIVO_NAND_PART_TABLE_s got = fwtest::decodePartTable(pb.chip(), *tb);
  for (int id = 0; id < 15; ++id) EXPECT_TRUE(got.Part[id] == want.Part[id]) << "entry " << id << ": " << describe(got.Part[id]);
  EXPECT_EQ(std::memcmp(&got.Param, &want.Param, sizeof got.Param), 0) << "parameter block";
  EXPECT_EQ(std::memcmp(got.Rsv, want.Rsv, sizeof got.Rsv), 0) << "reserved bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgSanitize,
    ::testing::Values(
        Sanitize{"FirmwareEntriesValidMediaEntriesNot",
                 [](SIVO_NAND_PART_TABLE_s& t) {
                   for (int id = 10; id < 15; ++id) t.Part[id].Magic = 0;
                 },
                 false, false, "entries 10-14 are never tested; everything but entry 2 stays as read"},
        Sanitize{"InvalidEntryValidParameters", [](SIVO_NAND_PART_TABLE_s& t) { t.Part[6].Magic ^= 1; }, true, true,
                 "the net device info and what follows it survive, every entry is cleared"},
        Sanitize{"InvalidEntryInvalidParameters",
                 [](SIVO_NAND_PART_TABLE_s& t) {
                   t.Part[9].Magic = 0xffffffff;
                   t.Param.Magic = 0;
                 },
                 true, false, "nothing of the old table is kept"},
        Sanitize{"OnlyTheProgrammedEntryInvalid", [](SIVO_NAND_PART_TABLE_s& t) { t.Part[2].Magic = 0; }, true, true,
                 "the entry about to be rewritten is tested like the others"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
