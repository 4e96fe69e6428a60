// NAND bring-up and the partition layout on the real image: the firmware and
// media layout records for the linked device, with bad blocks at the top and
// inside a media partition, and for devices too small for the board's sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "iomux.h"
#include "layout_fixture.h"

namespace {

using fwtest::FwLayout;
using fwtest::MediaLayout;
using fwtest::NandBringUpTest;

// Partitions 0-9 end to end from block 0, whole blocks of 128 KiB.
const FwLayout kFwLinked{{0, 1, 3, 5, 21, 277, 317, 701, 781, 1261},
                         {1, 2, 2, 16, 256, 40, 384, 80, 480, 240}};

// Media rows by partition id 10-14: Storage1, Storage2, video index, user settings, calibration.
const MediaLayout kMediaLinked{{1501, 3954, 3954, 4074, 4081},
                               {2453, 0, 120, 7, 13},
                               {24, 0, 24, 5, 5},
                               {3, 0, 1, 1, 1},
                               {16, 0, 16, 0, 0}};
const MediaLayout kMediaTopDown1{{1501, 3953, 3953, 4073, 4080},
                                 {2450, 0, 120, 7, 13},
                                 {24, 0, 24, 5, 5},
                                 {3, 0, 1, 1, 1},
                                 {16, 0, 16, 0, 0}};
const MediaLayout kMediaCalGrown{{1501, 3953, 3953, 4073, 4080},
                                 {2450, 0, 120, 7, 14},
                                 {24, 0, 24, 5, 5},
                                 {3, 0, 1, 1, 1},
                                 {16, 0, 16, 0, 0}};
const MediaLayout kMediaNone{};

const char kExceed1[] = "Exceed 1 blocks. No space for media partition!";
const char kOverlap[] = "Warning: This partition overlaps the next partition.";

struct LayoutCase {
  const char* name;
  std::vector<uint32_t> factory_bad;  // on the chip before the bring-up
  std::vector<uint32_t> late_bad;     // in the RAM table after it; the layout is then recomputed
  uint32_t total_blocks;              // 0: the linked device
  FwLayout fw;
  MediaLayout media;
  std::vector<std::string> messages;  // the layout's console lines, in order
  const char* why;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Layout : public NandBringUpTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, Records) {
  const LayoutCase& c = GetParam();
  SCOPED_TRACE(c.why);
  for (uint32_t blk : c.factory_bad) chip().markFactoryBad(blk);

  size_t mark = b().console().size();
  ASSERT_EQ(bringUp(c.total_blocks), 0);
  if (!c.late_bad.empty()) {
    for (uint32_t blk : c.late_bad) markLateBadInRam(blk);
    mark = b().console().size();
    const uint32_t dev = flashtest::Fw(b()).dev;
    call("SivoRTSL_NandCalFWPartInfo", {dev});
    call("NandCalNftlPart", {dev});
  }

  EXPECT_EQ(fwLayout(), c.fw);
  EXPECT_EQ(mediaLayout(), c.media);

  const std::string out = consoleSince(mark);
  size_t at = 0;
  for (const std::string& msg : c.messages) {
    const size_t found = out.find(msg, at);
    EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << msg << "\nconsole:\n" << out;
    if (found != std::string::npos) at = found + msg.size();
  }
  if (c.messages.empty()) {
    for (const char* text : {"Exceed", "Need", "Warning"})
      EXPECT_EQ(out.find(text), std::string::npos) << out;
  }

  // Whatever the device, no range reaches past its last block.
  const uint32_t total = totalBlocks();
  const FwLayout fw = fwLayout();
  const MediaLayout media = mediaLayout();
  for (int i = 0; i < 10; ++i) EXPECT_LE(uint64_t{fw.start[i]} + fw.num[i], total) << "id " << i;
  for (int m = 0; m < 5; ++m) EXPECT_LE(uint64_t{media.start[m]} + media.num[m], total) << "id " << 10 + m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        LayoutCase{"LinkedDeviceNoBadBlocks", {}, {}, 0, kFwLinked, kMediaLinked, {},
                   "the table keeps 4094-4095; Storage1 fills 1501-3953 exactly below the video index"},
        LayoutCase{"TopBlockFactoryBad", {4095}, {}, 0, kFwLinked, kMediaTopDown1, {},
                   "the table keeps three blocks, every media partition moves down one; "
                   "3953 mod 3 = 2 leaves 3951-3952 to no partition"},
        LayoutCase{"FactoryBadInsideCalibration", {4090}, {}, 0, kFwLinked, kMediaCalGrown, {},
                   "calibration grows over its bad block to 14 blocks from 4080, the rest moves down one"},
        LayoutCase{"TopBlockLateBad", {}, {4095}, 0, kFwLinked, kMediaTopDown1, {},
                   "a late-developed top block also widens the table's reserve"},
        LayoutCase{"LateBadInsideCalibration", {}, {4090}, 0, kFwLinked, kMediaLinked, {},
                   "a late-developed block inside a media range does not grow it"},
        LayoutCase{"Device1502Blocks", {}, {}, 1502, kFwLinked, kMediaNone, {kExceed1},
                   "the table's two blocks leave 1500, one short of the firmware area's 1501"},
        LayoutCase{"Device1503Blocks", {}, {}, 1503, kFwLinked, kMediaNone,
                   {"Exceed 0 blocks. No space for media partition!"},
                   "media space that ends where the firmware ends is no space"},
        LayoutCase{"Device1630Blocks", {}, {}, 1630, kFwLinked,
                   MediaLayout{{0, 0, 1488, 1608, 1615}, {0, 0, 120, 7, 13}, {0, 0, 24, 5, 5},
                               {0, 0, 1, 1, 1}, {0, 0, 16, 0, 0}},
                   {"Need 13 blocks (1703936 bytes) for IDX partition.", kOverlap},
                   "the video index runs 13 blocks into the firmware area and keeps its values; "
                   "the partitions after it stay empty"},
        LayoutCase{"Storage1GapEqualToReserve", {}, {}, 1667, kFwLinked,
                   MediaLayout{{0, 1525, 1525, 1645, 1652}, {0, 0, 120, 7, 13}, {0, 0, 24, 5, 5},
                               {0, 0, 1, 1, 1}, {0, 0, 16, 0, 0}},
                   {}, "a 24-block gap is all reserve: Storage1 stays empty"},
        LayoutCase{"Storage1GapOneAboveReserve", {}, {}, 1668, kFwLinked,
                   MediaLayout{{1501, 1526, 1526, 1646, 1653}, {25, 0, 120, 7, 13}, {24, 0, 24, 5, 5},
                               {1, 0, 1, 1, 1}, {16, 0, 16, 0, 0}},
                   {}, "a 25-block gap is one more than the reserve: Storage1 takes it"},
        LayoutCase{"DeviceSmallerThanFirmwareArea", {}, {}, 1000,
                   FwLayout{{0, 1, 3, 5, 21, 277, 317, 701, 781, 0},
                            {1, 2, 2, 16, 256, 40, 384, 80, 219, 0}},
                   kMediaNone, {"Exceed 503 blocks. No space for media partition!"},
                   "the root file system is cut at block 999, the hibernation image starts past the "
                   "end and gets no blocks; the message still counts the whole shortfall"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The device is reset and identified before anything is read from it, and
// identified again in the five-byte form once the controller is set up; the
// write-protect pin goes to the NAND controller.
TEST_F(NandBringUpTest, ResetAndIdentifyComeFirst) {
  chip().clearLog();
  ASSERT_EQ(bringUp(), 0);

  std::vector<board::NandOp> ops;
  for (const board::NandLogEntry& e : chip().log()) ops.push_back(e.op);
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0], board::NandOp::Reset);
  EXPECT_EQ(ops[1], board::NandOp::ReadId);
  EXPECT_EQ(ops[2], board::NandOp::ReadId);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), board::NandOp::ReadId), 2);
  const auto* iomux = b().device<board::IoMux>();
  ASSERT_NE(iomux, nullptr);
  EXPECT_EQ(iomux->function(54), 2u);
}

// Walks that count bad blocks downwards stop at block 0 instead of asking the
// table about block 0xFFFFFFFF (far outside the RAM table).
TEST_F(NandBringUpTest, BadBlockWalksStopAtBlockZero) {
  chip().markFactoryBad(1);
  chip().markFactoryBad(2);
  ASSERT_EQ(bringUp(), 0);

  // The three lowest blocks as a device: two bad, so a third good one does not exist.
  EXPECT_EQ(callInt("NandGetBbtRsvBlks", {3}), 3);

  const uint32_t num = b().alloc(4);
  b().write32(num, 5);
  call("NandCheckBlockAlloc", {2, num});
  EXPECT_EQ(b().read32(num), 7u) << "blocks 2 and 1 are factory-bad; the walk ends at block 0";
}

// A media partition that would need more than the whole device below it keeps
// the part that exists, from block 0, and the shortfall is reported.
TEST_F(NandBringUpTest, MediaPartitionLargerThanDeviceIsCutAtBlockZero) {
  const uint32_t sizes = b().sym("SivoFW_PartitionSize");
  b().write32(sizes + 4 * 14, 0x20000000);  // calibration: 4096 data blocks, 5 zones of 819

  const size_t mark = b().console().size();
  ASSERT_EQ(bringUp(), 0);

  const MediaLayout media = mediaLayout();
  EXPECT_EQ(media.start[4], 0u);
  EXPECT_EQ(media.num[4], 4094u) << "every block below the table's reserve";
  EXPECT_EQ(media.rsv[4], 20u);
  EXPECT_EQ(media.zones[4], 5u);
  for (int m = 0; m < 4; ++m) EXPECT_EQ(media.num[m], 0u) << "id " << 10 + m;
  const std::string out = consoleSince(mark);
  EXPECT_NE(out.find("Need 1603 blocks (210108416 bytes) for CAL partition." + std::string(kOverlap)),
            std::string::npos)
      << out;
}

struct RsvCase {
  const char* name;
  int blocks, min_rsv;
  int zones, rsv;
};

void PrintTo(const RsvCase& c, std::ostream* os) { *os << c.name; }

class MediaReserve : public fwtest::FirmwareTest, public ::testing::WithParamInterface<RsvCase> {};

TEST_P(MediaReserve, ZonesAndReservePerZone) {
  const RsvCase& c = GetParam();
  const uint32_t out = b().alloc(8);
  call("SivoRTSL_NandGetRsvBlks", {static_cast<uint32_t>(c.blocks), 1000, 24,
                                   static_cast<uint32_t>(c.min_rsv), out, out + 4});
  EXPECT_EQ(static_cast<int>(b().read32(out)), c.zones);
  EXPECT_EQ(static_cast<int>(b().read32(out + 4)), c.rsv);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaReserve,
    ::testing::Values(RsvCase{"OneBlockOneZone", 1, 5, 1, 5},      // 24/1000 rounds up to 1; the minimum wins
                      RsvCase{"ExactlyOneZone", 1000, 5, 1, 24},   // 24 per 1000
                      RsvCase{"OneOverAZone", 1001, 5, 2, 12},     // two zones of 500
                      RsvCase{"OneOverAZoneMinimum", 1001, 24, 2, 24},
                      RsvCase{"RoundedUpPerZone", 2453, 5, 3, 20}),  // 817 x 24 / 1000 = 19.6
    [](const ::testing::TestParamInfo<RsvCase>& info) { return std::string(info.param.name); });

}  // namespace
