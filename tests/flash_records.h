// The partition table and the meta record as the NAND cells hold them,
// decoded on the host from the chip model, never through the firmware. The
// record layouts are the firmware's own (SivoNandPtb.h: fixed-width fields,
// no pointers, the same on both sides); where the records sit in the table
// block is the on-flash format: the table in the main areas of pages 0 and
// 1, the meta record in the main area of page 2.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SivoNandPtb.h"
#include "fwimg.h"
#include "nand_chip.h"

namespace fwtest {

using board::NandChip;
using board::NandGeometry;

constexpr uint32_t kPtbFirstPage = 0, kPtbPages = SIVO_NAND_PTB_SIZE / NandGeometry::kMain;
constexpr uint32_t kMetaFirstPage = SIVO_NAND_META_OFFSET / NandGeometry::kMain;
constexpr uint32_t kMetaPages = SIVO_NAND_META_SIZE / NandGeometry::kMain;

// One page's cells, main then spare.
inline std::vector<uint8_t> pageCells(const NandChip& chip, uint32_t block, uint32_t page) {
  std::vector<uint8_t> cells(NandGeometry::kPageBytes);
  chip.readRaw(block, page, cells.data());
  return cells;
}

// Main-area bytes of consecutive pages of one block, straight from the cells.
inline std::vector<uint8_t> cellsMain(const NandChip& chip, uint32_t block, uint32_t first_page,
                                      uint32_t pages) {
  std::vector<uint8_t> out;
  uint8_t page[NandGeometry::kPageBytes];
  for (uint32_t p = first_page; p < first_page + pages; ++p) {
    chip.readRaw(block, p, page);
    out.insert(out.end(), page, page + NandGeometry::kMain);
  }
  return out;
}

inline bool pageErased(const NandChip& chip, uint32_t block, uint32_t page) {
  for (uint8_t c : pageCells(chip, block, page))
    if (c != 0xFF) return false;
  return true;
}

inline bool blockErased(const NandChip& chip, uint32_t block) {
  for (uint32_t p = 0; p < NandGeometry::kPagesPerBlock; ++p)
    if (!pageErased(chip, block, p)) return false;
  return true;
}

// A block's state (0 good, 1 initial, 2 late) from the markers of pages 0-3:
// the first that is not 0xFF decides, pages 0 and 1 from the factory, pages
// 2 and 3 written when the block failed in use.
inline int markerStateOf(const uint8_t markers[4]) {
  for (int p = 0; p < 4; ++p)
    if (markers[p] != 0xFF) return p < 2 ? 1 : 2;
  return 0;
}

inline int markerState(const NandChip& chip, uint32_t block) {
  uint8_t markers[4];
  for (uint32_t page = 0; page < 4; ++page)
    markers[page] = pageCells(chip, block, page)[NandGeometry::kBadBlockMarker];
  return markerStateOf(markers);
}

// A block the system treats as bad.
inline bool markedBad(const NandChip& chip, uint32_t block) { return markerState(chip, block) != 0; }

// A record that fills the main areas of `pages` pages from first_page on.
template <typename Record, uint32_t kRecordSize>
inline Record decodeRecord(const NandChip& chip, uint32_t block, uint32_t first_page, uint32_t pages) {
  static_assert(sizeof(Record) == kRecordSize);
  const std::vector<uint8_t> bytes = cellsMain(chip, block, first_page, pages);
  Record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

inline SIVO_NAND_PART_TABLE_s decodePartTable(const NandChip& chip, uint32_t block) {
  return decodeRecord<SIVO_NAND_PART_TABLE_s, SIVO_NAND_PTB_SIZE>(chip, block, kPtbFirstPage, kPtbPages);
}

inline SIVO_NAND_PART_META_s decodeMeta(const NandChip& chip, uint32_t block) {
  return decodeRecord<SIVO_NAND_PART_META_s, SIVO_NAND_META_SIZE>(chip, block, kMetaFirstPage, kMetaPages);
}

// What the meta record's Crc32 must be for its contents: taken with the field itself 0.
inline uint32_t metaCrc(SIVO_NAND_PART_META_s m) {
  m.Crc32 = 0;
  return fwimg::crc32(reinterpret_cast<const uint8_t*>(&m), SIVO_NAND_META_CRC_LEN);
}

// A block's state (0 good, 1 initial, 2 late) from page 0 of a bad block
// table copy: two bits a block, stored complemented (11 good, 00 initial,
// 10 or 01 late).
inline int tableCopyState(const std::vector<uint8_t>& page0, uint32_t block) {
  const uint32_t field = (page0[block / 4] >> (2 * (block % 4))) & 3u;
  return field == 3 ? 0 : field == 0 ? 1 : 2;
}

// A name field up to its first zero byte (all 32 bytes when there is none).
inline std::string metaName(const SIVO_NAND_PART_META_s& m, int id) {
  const char* name = m.PartInfo[id].Name;
  return std::string(name, strnlen(name, sizeof m.PartInfo[id].Name));
}

// Puts bytes into whole pages with the controller's ECC, as a firmware
// program of the main area leaves them (spare 0xFF plus parity). The block
// must be erased where the pages go.
inline void programMainPages(NandChip& chip, uint32_t block, uint32_t first_page, const void* data,
                             size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (uint32_t page = first_page; n > 0; ++page) {
    uint8_t cells[NandGeometry::kPageBytes];
    std::memset(cells, 0xFF, sizeof cells);
    const size_t take = n < NandGeometry::kMain ? n : NandGeometry::kMain;
    std::memcpy(cells, p, take);
    chip.program(block, page, cells, true);
    p += take;
    n -= take;
  }
}

// Rewrites a table block with the given records, as a table write would.
inline void writeTableBlock(NandChip& chip, uint32_t block, const SIVO_NAND_PART_TABLE_s& t,
                            const SIVO_NAND_PART_META_s& m) {
  chip.erase(block);
  programMainPages(chip, block, kPtbFirstPage, &t, sizeof t);
  programMainPages(chip, block, kMetaFirstPage, &m, sizeof m);
}

}  // namespace fwtest
