// The records the programmer leaves on flash, decoded from the chip's cells:
// the partition table and meta record in the partition-table partition, and
// the two bad block table copies at the top of the device.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "SivoNandPtb.h"
#include "flash_records.h"
#include "fwimg.h"
#include "nand_fixture.h"
#include "prog_fixture.h"

namespace progtest {

// The partition table's block: the first usable block of partition 1, which
// starts right after the one-block bootstrap partition.
inline std::optional<uint32_t> tableBlock(const NandChip& chip) {
  for (uint32_t block = 1; block <= 2; ++block)
    if (!markedBad(chip, block)) return block;
  return std::nullopt;
}

// The entry an image's header gives its partition.
inline SIVO_NAND_PART_s entryFor(const SIVO_IMG_HEADER& h) {
  return SIVO_NAND_PART_s{h.Crc32, h.VerNum, h.VerDate, h.ImgLen, h.MemAddr, h.Flag, SIVO_NAND_PTB_MAGIC};
}

inline SIVO_NAND_PART_s emptyEntry() { return SIVO_NAND_PART_s{0, 0, 0, 0, 0, 0, SIVO_NAND_PTB_MAGIC}; }

inline bool operator==(const SIVO_NAND_PART_s& a, const SIVO_NAND_PART_s& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline std::string describe(const SIVO_NAND_PART_s& e) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "{crc 0x%08x ver 0x%08x date 0x%08x len %u addr 0x%08x flag 0x%x magic 0x%08x}",
                e.Crc32, e.VerNum, e.VerDate, e.ImgLen, e.MemAddr, e.Flag, e.Magic);
  return buf;
}

// A bad block table copy as the cells hold it (page 0 of its block).
inline nandtest::TableCopy readBbtCopy(const NandChip& chip, uint32_t block) {
  nandtest::TableCopy c;
  c.block = block;
  c.page = pageCells(chip, block, 0);
  return c;
}

inline bool carriesPattern(const nandtest::TableCopy& c, const std::vector<uint8_t>& pattern) {
  return std::equal(pattern.begin(), pattern.end(), c.page.begin() + G::kMain + nandtest::kPatternOffset);
}

// Block ranges of a blank device's firmware partitions, ids 0-9.
struct Range {
  uint32_t start, count;
};
inline constexpr Range kBlankLayout[10] = {{0, 1},    {1, 2},    {3, 2},    {5, 16},   {21, 256},
                                           {277, 40}, {317, 384}, {701, 80}, {781, 480}, {1261, 240}};

}  // namespace progtest

namespace progtest {

inline std::vector<uint8_t> payloadOf(const std::vector<uint8_t>& file) {
  const SIVO_IMG_HEADER h = headerOf(file);
  return std::vector<uint8_t>(file.begin() + 256, file.begin() + 256 + h.ImgLen);
}

// The image lies bit-exact in the first usable blocks of the range, and every
// usable block after it in the range is erased.
inline void expectImageInRange(const NandChip& chip, const std::string& what,
                               const std::vector<uint8_t>& file, Range r) {
  const std::vector<uint8_t> payload = payloadOf(file);
  const Placement p = readImage(chip, r.start, r.count, static_cast<uint32_t>(payload.size()));
  ASSERT_FALSE(p.blocks.empty()) << what << ": no usable block in " << r.start << "+" << r.count;
  EXPECT_TRUE(p.bytes == payload) << what << ": flash differs from the image (" << p.bytes.size() << " of "
                                  << payload.size() << " bytes found)";
  for (uint32_t block = p.blocks.back() + 1; block < r.start + r.count; ++block)
    if (!markedBad(chip, block)) {
      EXPECT_TRUE(erased(chip, block)) << what << ": leftover block " << block;
    }
}

inline void expectRangeErased(const NandChip& chip, const std::string& what, Range r) {
  for (uint32_t block = r.start; block < r.start + r.count; ++block)
    if (!markedBad(chip, block)) {
      EXPECT_TRUE(erased(chip, block)) << what << ": block " << block;
    }
}

}  // namespace progtest
