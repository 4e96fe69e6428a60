// The partition table and the meta record on the real image: where they go,
// what the writer repairs, the meta record of the linked layout, and the
// failures of both writers and of the meta reader. What is on the flash is
// decoded from the chip model's cells.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "layout_fixture.h"

namespace {

using fwtest::decodeMeta;
using fwtest::decodePartTable;
using fwtest::metaCrc;
using fwtest::NandBringUpTest;

constexpr uint32_t kPtbMagic = SIVO_NAND_PTB_MAGIC;

SIVO_NAND_PART_TABLE_s allFF() {
  SIVO_NAND_PART_TABLE_s t;
  std::memset(&t, 0xFF, sizeof t);
  return t;
}

bool same(const SIVO_NAND_PART_TABLE_s& a, const SIVO_NAND_PART_TABLE_s& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool allBytes(const void* p, size_t n, uint8_t v) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != v) return false;
  return true;
}

// An entry read as empty: 24 zero bytes, then the magic.
void expectEmptyEntry(const SIVO_NAND_PART_s& e, int id) {
  EXPECT_TRUE(allBytes(&e, offsetof(SIVO_NAND_PART_s, Magic), 0)) << "id " << id;
  EXPECT_EQ(e.Magic, kPtbMagic) << "id " << id;
}

class PartTable : public NandBringUpTest {
 protected:
  void bringUpOrFail() { ASSERT_EQ(bringUp(), 0); }
};

// A table read from a blank partition (0xFF throughout) written back: the
// parameter block and entries 0-9 become empty with a fresh magic, entries
// 10-14 and the reserved bytes go to the flash as they are. The table takes
// pages 0 and 1 of block 1, the meta record page 2, and nothing else of the
// partition holds data.
TEST_F(PartTable, BlankTableWrittenToFirstBlock) {
  bringUpOrFail();
  SIVO_NAND_PART_TABLE_s t;
  getPartTable(&t);
  ASSERT_TRUE(same(t, allFF())) << "a blank partition reads as 0xFF, or as a failed read's fill";

  ASSERT_EQ(setPartTable(&t), 0);

  const SIVO_NAND_PART_TABLE_s flash = decodePartTable(chip(), 1);
  EXPECT_TRUE(same(flash, t)) << "the caller's copy is repaired in place to what went to the flash";
  EXPECT_TRUE(allBytes(&flash.Param, offsetof(SIVO_NAND_PARAM_s, Magic), 0));
  EXPECT_EQ(flash.Param.Magic, kPtbMagic);
  for (int id = 0; id < 10; ++id) expectEmptyEntry(flash.Part[id], id);
  EXPECT_TRUE(allBytes(&flash.Part[10], 5 * sizeof(SIVO_NAND_PART_s), 0xFF)) << "media entries are not repaired";
  EXPECT_TRUE(allBytes(flash.Rsv, sizeof flash.Rsv, 0xFF));

  EXPECT_EQ(decodeMeta(chip(), 1).Magic, SIVO_NAND_META_MAGIC);
  for (uint32_t p = 3; p < 64; ++p) EXPECT_TRUE(fwtest::pageErased(chip(), 1, p)) << "page " << p;
  EXPECT_TRUE(fwtest::blockErased(chip(), 2));
}

// The meta record of the linked layout without bad blocks, byte by byte.
TEST_F(PartTable, MetaRecordOfLinkedLayout) {
  bringUpOrFail();
  SIVO_NAND_PART_TABLE_s t = allFF();
  ASSERT_EQ(setPartTable(&t), 0);

  const SIVO_NAND_PART_META_s m = decodeMeta(chip(), 1);
  const char* names[15] = {"Bootstrap", "Partition Table", "Bootloader", "SD Firmware Update Code",
                           "System Software", "DSP uCode", "System ROM Data", "Linux Kernel",
                           "Linux Root FS", "Linux Hibernation Image", "Storage1", "Storage2",
                           "Index for Video Recording", "User Settings", "Calibration Data"};
  const uint32_t start[15] = {0, 1, 3, 5, 21, 277, 317, 701, 781, 1261, 1501, 3954, 3954, 4074, 4081};
  const uint32_t num[15] = {1, 2, 2, 16, 256, 40, 384, 80, 480, 240, 2453, 0, 120, 7, 13};
  for (int id = 0; id < 15; ++id) {
    const SIVO_NAND_PART_INFO_s& e = m.PartInfo[id];
    EXPECT_EQ(e.StartBlk, start[id]) << "id " << id;
    EXPECT_EQ(e.NumBlks, num[id]) << "id " << id;
    const size_t len = std::strlen(names[id]);
    EXPECT_EQ(std::string(e.Name, len), names[id]);
    EXPECT_TRUE(allBytes(e.Name + len, sizeof e.Name - len, 0)) << "name of id " << id << " zero-filled";
  }
  EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
  EXPECT_TRUE(allBytes(m.PartDev, sizeof m.PartDev, 0));
  EXPECT_TRUE(allBytes(m.ModelName, sizeof m.ModelName, 0));

  const SIVO_PLOAD_PARTITION_s& r = m.PloadInfo;
  EXPECT_EQ(r.RegionRoStart[0], 0xa0001000u);
  EXPECT_EQ(r.RegionRoStart[5], 0xa0594960u);
  EXPECT_EQ(r.RegionRwStart[0], 0xa05ba000u);
  EXPECT_EQ(r.RegionRwStart[5], 0xa06b97a0u);
  EXPECT_EQ(r.RegionRoSize[0], 0x59395au);
  EXPECT_EQ(r.RegionRoSize[5], 0u);
  EXPECT_EQ(r.RegionRwSize[0], 0xff798u);
  EXPECT_EQ(r.RegionRwSize[5], 0u);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(r.RegionRoStart[i], 0u);
    EXPECT_EQ(r.RegionRwStart[i], 0u);
    EXPECT_EQ(r.RegionRoSize[i], 0u);
    EXPECT_EQ(r.RegionRwSize[i], 0u);
  }
  EXPECT_EQ(r.LinkerStubStart, 0xa03fb010u);
  EXPECT_EQ(r.LinkerStubSize, 0x80u);
  EXPECT_EQ(r.DspBufStart, 0xa0595000u);
  EXPECT_EQ(r.DspBufSize, 0x24a78u);

  EXPECT_EQ(m.Crc32, 0xb745c2d4u);
  EXPECT_EQ(metaCrc(m), m.Crc32) << "over bytes 0-947 with the field taken as 0";
  EXPECT_TRUE(allBytes(m.FwProgStatus, sizeof m.FwProgStatus + sizeof m.FwProgMagic + sizeof m.Rsv, 0));
}

// With block 1 bad from the factory both records go to block 2, and both
// readers find them there.
TEST_F(PartTable, FirstBlockFactoryBad) {
  chip().markFactoryBad(1);
  bringUpOrFail();
  SIVO_NAND_PART_TABLE_s t = allFF();
  t.Part[4] = {0x11111111, 2, 20261217, 196608, 0x400000, 0, kPtbMagic};
  ASSERT_EQ(setPartTable(&t), 0);

  EXPECT_TRUE(same(decodePartTable(chip(), 2), t));
  const SIVO_NAND_PART_META_s m = decodeMeta(chip(), 2);
  EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
  EXPECT_EQ(metaCrc(m), m.Crc32);
  EXPECT_TRUE(chip().isFactoryBad(1));

  SIVO_NAND_PART_TABLE_s back;
  EXPECT_EQ(getPartTable(&back), 0);
  EXPECT_TRUE(same(back, t));
  SIVO_NAND_PART_META_s meta_back;
  EXPECT_EQ(getMeta(&meta_back), 0);
  EXPECT_EQ(std::memcmp(&meta_back, &m, sizeof m), 0);
}

// Before a write the parameter block and entries 0-9 with a wrong magic are
// made empty; an entry with the right magic keeps whatever else it holds;
// entries 10-14 and the reserved bytes are never touched.
struct RepairCase {
  const char* name;
  bool param_magic_right;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

class Repair : public PartTable, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(Repair, MagicsBeforeWrite) {
  bringUpOrFail();
  SIVO_NAND_PART_TABLE_s t;
  std::memset(&t, 0x5A, sizeof t);
  std::snprintf(t.Param.SN, sizeof t.Param.SN, "SN-000123");
  std::snprintf(t.Param.CmdLine, sizeof t.Param.CmdLine, "console=ttyS0 root=/dev/mtdblock8");
  t.Param.Magic = GetParam().param_magic_right ? kPtbMagic : 0x8732dfe7;
  for (int id = 0; id < 15; ++id) t.Part[id] = {0xC0DE0000u + id, 1, 2, 3, 4, 5, kPtbMagic};
  t.Part[3].Magic = 0x12345678;                           // wrong magic, other fields set
  std::memset(&t.Part[9], 0xFF, sizeof t.Part[9]);        // erased entry
  t.Part[0] = {0, 0, 0, 0, 0, 0xFFFFFFFF, kPtbMagic};     // odd contents, right magic
  t.Part[12].Magic = 0;                                   // media entry, wrong magic
  std::memset(&t.Part[14], 0xFF, sizeof t.Part[14]);      // media entry, erased

  SIVO_NAND_PART_TABLE_s expected = t;
  if (!GetParam().param_magic_right) {
    std::memset(&expected.Param, 0, sizeof expected.Param);
    expected.Param.Magic = kPtbMagic;
  }
  expected.Part[3] = {0, 0, 0, 0, 0, 0, kPtbMagic};
  expected.Part[9] = {0, 0, 0, 0, 0, 0, kPtbMagic};

  ASSERT_EQ(setPartTable(&t), 0);
  const SIVO_NAND_PART_TABLE_s flash = decodePartTable(chip(), 1);
  EXPECT_TRUE(same(flash, expected));
  for (int id = 0; id < 15; ++id)
    EXPECT_EQ(std::memcmp(&flash.Part[id], &expected.Part[id], sizeof flash.Part[id]), 0) << "id " << id;
  EXPECT_EQ(std::memcmp(&flash.Param, &expected.Param, sizeof flash.Param), 0);
  EXPECT_TRUE(same(t, expected)) << "the caller's copy equals what went to the flash";
}

INSTANTIATE_TEST_SUITE_P(Cases, Repair,
                         ::testing::Values(RepairCase{"ParamMagicRight", true},
                                           RepairCase{"ParamMagicOneBitOff", false}),
                         [](const ::testing::TestParamInfo<RepairCase>& info) {
                           return std::string(info.param.name);
                         });

// Callers keep their copies on the stack, at any address: the readers fill
// them and leave the bytes around them alone.
class ReaderAlignment : public PartTable, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ReaderAlignment, NeighboursSurvive) {
  bringUpOrFail();
  SIVO_NAND_PART_TABLE_s t = allFF();
  t.Part[2] = {0xdeadbeef, 7, 20261217, 61440, 0x200000, 0, kPtbMagic};
  ASSERT_EQ(setPartTable(&t), 0);

  constexpr uint32_t kGuard = 64;
  for (const auto& [fn, size] : {std::pair<const char*, uint32_t>{"SivoNonOS_NandGetPartTable", 4096},
                                 std::pair<const char*, uint32_t>{"SivoNonOS_NandGetMeta", 2048}}) {
    const uint32_t area = b().alloc(size + 2 * kGuard, 32);
    const std::vector<uint8_t> fill(size + 2 * kGuard, 0xA5);
    b().writeBytes(area, fill.data(), fill.size());
    const uint32_t at = area + kGuard + GetParam();
    EXPECT_EQ(callInt(fn, {at}), 0) << fn;

    const std::vector<uint8_t> got = b().bytes(at, size);
    const std::vector<uint8_t> want =
        size == 4096 ? fwtest::cellsMain(chip(), 1, fwtest::kPtbFirstPage, fwtest::kPtbPages)
                     : fwtest::cellsMain(chip(), 1, fwtest::kMetaFirstPage, fwtest::kMetaPages);
    EXPECT_EQ(got, want) << fn;
    const std::vector<uint8_t> before = b().bytes(area, kGuard + GetParam());
    const std::vector<uint8_t> after = b().bytes(at + size, kGuard - GetParam());
    EXPECT_TRUE(allBytes(before.data(), before.size(), 0xA5)) << fn;
    EXPECT_TRUE(allBytes(after.data(), after.size(), 0xA5)) << fn;
  }
}

INSTANTIATE_TEST_SUITE_P(Offsets, ReaderAlignment, ::testing::Values(4u, 8u, 16u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "Offset" + std::to_string(info.param);
                         });

// A meta page that reads back different from the record: the writer says so.
TEST_F(PartTable, MetaReadBackMismatch) {
  bringUpOrFail();
  chip().addFlips(1, fwtest::kMetaFirstPage, 0, 8);  // beyond what BCH-6 corrects, on every read
  SIVO_NAND_PART_TABLE_s t = allFF();
  const size_t mark = b().console().size();
  EXPECT_EQ(setPartTable(&t), -4);
  EXPECT_NE(consoleSince(mark).find("set meta failed"), std::string::npos) << consoleSince(mark);
  EXPECT_TRUE(same(decodePartTable(chip(), 1), t)) << "the table itself was written";
}

// The table is in block 1 and verified; only the erase of the partition's
// other block fails. The meta record, which the erase of block 1 took, must
// still be written.
TEST_F(PartTable, LeftoverBlockEraseFailureStillWritesMeta) {
  bringUpOrFail();
  chip().failErase(2);
  SIVO_NAND_PART_TABLE_s t = allFF();
  const size_t mark = b().console().size();
  EXPECT_EQ(setPartTable(&t), 0);
  EXPECT_EQ(consoleSince(mark).find("Set ptb failed"), std::string::npos) << consoleSince(mark);

  EXPECT_TRUE(same(decodePartTable(chip(), 1), t));
  const SIVO_NAND_PART_META_s m = decodeMeta(chip(), 1);
  EXPECT_EQ(m.Magic, SIVO_NAND_META_MAGIC);
  EXPECT_EQ(metaCrc(m), m.Crc32);
  SIVO_NAND_PART_META_s back;
  EXPECT_EQ(getMeta(&back), 0) << "the next image finds the meta record";
}

// When no block of the partition takes the table, the write fails and the
// meta record is not attempted; the table reader then has no block either.
TEST_F(PartTable, NoBlockTakesTheTable) {
  bringUpOrFail();
  chip().failErase(1);
  chip().failErase(2);
  SIVO_NAND_PART_TABLE_s t = allFF();
  size_t mark = b().console().size();
  EXPECT_EQ(setPartTable(&t), -3);
  EXPECT_NE(consoleSince(mark).find("\r\nSet ptb failed"), std::string::npos) << consoleSince(mark);
  EXPECT_EQ(consoleSince(mark).find("set meta failed"), std::string::npos);

  mark = b().console().size();
  SIVO_NAND_PART_TABLE_s back{};
  EXPECT_EQ(getPartTable(&back), -2);
  EXPECT_TRUE(same(back, allFF()));
  EXPECT_NE(consoleSince(mark).find("\r\nGet ptb failed"), std::string::npos);
}

// The meta reader hands out only a record that was written whole: its
// magic and CRC-32 must hold.
struct MetaReadCase {
  const char* name;
  std::function<void(SIVO_NAND_PART_META_s&)> tamper;  // null: leave the page erased
  int result;
};

void PrintTo(const MetaReadCase& c, std::ostream* os) { *os << c.name; }

class MetaRead : public PartTable, public ::testing::WithParamInterface<MetaReadCase> {};

TEST_P(MetaRead, MagicAndCrc) {
  const MetaReadCase& c = GetParam();
  bringUpOrFail();
  SIVO_NAND_PART_META_s stored{};
  if (c.tamper) {
    SIVO_NAND_PART_TABLE_s t = allFF();
    ASSERT_EQ(setPartTable(&t), 0);
    stored = decodeMeta(chip(), 1);
    c.tamper(stored);
    fwtest::writeTableBlock(chip(), 1, decodePartTable(chip(), 1), stored);
  }

  const size_t mark = b().console().size();
  SIVO_NAND_PART_META_s m;
  EXPECT_EQ(getMeta(&m), c.result);
  if (c.result == 0) {
    EXPECT_EQ(std::memcmp(&m, &stored, sizeof m), 0);
  } else {
    EXPECT_TRUE(allBytes(&m, sizeof m, 0xFF));
    EXPECT_NE(consoleSince(mark).find("\r\nGet meta failed"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MetaRead,
    ::testing::Values(
        MetaReadCase{"AsWritten", [](SIVO_NAND_PART_META_s&) {}, 0},
        MetaReadCase{"Erased", nullptr, -5},
        MetaReadCase{"RangeChangedCrcStale",
                     [](SIVO_NAND_PART_META_s& m) { m.PartInfo[9].NumBlks += 1; }, -5},
        MetaReadCase{"MagicWrongCrcMatching",
                     [](SIVO_NAND_PART_META_s& m) {
                       m.Magic ^= 1;
                       m.Crc32 = metaCrc(m);
                     },
                     -5},
        MetaReadCase{"ReservedBytesChanged",
                     [](SIVO_NAND_PART_META_s& m) { m.Rsv[100] = 0x42; }, 0}),
    [](const ::testing::TestParamInfo<MetaReadCase>& info) { return std::string(info.param.name); });

}  // namespace
