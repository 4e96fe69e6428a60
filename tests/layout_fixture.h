// A board taken to the point where main brings the NAND up (flash path set,
// clocks recorded, console open), with the bring-up one call away, and the
// firmware's layout records and device state read back from RAM.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "flash_records.h"
#include "nand_board_fixture.h"
#include "test_flash_driver.h"

namespace fwtest {

// The layout records: plain arrays of 32-bit words, firmware and media.
struct FwLayout {
  std::array<uint32_t, 10> start{}, num{};
  bool operator==(const FwLayout&) const = default;
};
struct MediaLayout {
  std::array<uint32_t, 5> start{}, num{}, rsv{}, zones{}, trl{};
  bool operator==(const MediaLayout&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const FwLayout& l) {
  for (int i = 0; i < 10; ++i) os << "\n  id " << i << ": start " << l.start[i] << ", blocks " << l.num[i];
  return os;
}
inline std::ostream& operator<<(std::ostream& os, const MediaLayout& l) {
  for (int m = 0; m < 5; ++m)
    os << "\n  id " << 10 + m << ": start " << l.start[m] << ", blocks " << l.num[m] << ", rsv "
       << l.rsv[m] << ", zones " << l.zones[m] << ", trl " << l.trl[m];
  return os;
}

// SIVO_NAND_DEV_INFO_s on the target (32-bit pointers): the geometry fields
// that decide the block count, TotalPlanes x BlocksPerPlane.
constexpr uint32_t kInfoBlocksPerPlane = 12, kInfoBlocksPerZone = 14, kInfoTotalZones = 16,
                   kInfoTotalPlanes = 17;

class NandBringUpTest : public NandBoardTest {
 protected:
  void SetUp() override {
    NandBoardTest::SetUp();
    if (HasFatalFailure()) return;
    // What main has done when it reaches the bring-up.
    startFlashPath();
    call("SivoNonOS_UartInit");
    flashtest::Fw(b()).setCorePll(flashtest::kCorePll216);
  }

  // The bring-up with the linked device record, or with a copy of it that
  // describes a device of total_blocks blocks (the chip stays as it is).
  int bringUp(uint32_t total_blocks = 0) {
    uint32_t record = b().sym("SivoNAND_DevInfo");
    if (total_blocks != 0) {
      std::vector<uint8_t> copy = b().bytes(record, flashtest::kInfoBytes);
      const uint16_t n = static_cast<uint16_t>(total_blocks);
      std::memcpy(&copy[kInfoBlocksPerPlane], &n, 2);
      std::memcpy(&copy[kInfoBlocksPerZone], &n, 2);
      copy[kInfoTotalZones] = 1;
      copy[kInfoTotalPlanes] = 1;
      record = b().putBytes(copy, 32);
    }
    return callInt("SivoNonOS_NandInit", {record});
  }

  uint32_t totalBlocks() { return flashtest::Fw(b()).logic(flashtest::kTotalBlocks); }

  FwLayout fwLayout() {
    FwLayout l;
    const uint32_t at = b().sym("SivoNAND_FwPartInfo");
    for (uint32_t i = 0; i < 10; ++i) {
      l.start[i] = b().read32(at + 4 * i);
      l.num[i] = b().read32(at + 40 + 4 * i);
    }
    return l;
  }

  MediaLayout mediaLayout() {
    MediaLayout l;
    const uint32_t at = b().sym("SivoNAND_NftlPartInfo");
    std::array<uint32_t, 5>* fields[] = {&l.start, &l.num, &l.rsv, &l.zones, &l.trl};
    for (uint32_t f = 0; f < 5; ++f)
      for (uint32_t m = 0; m < 5; ++m) (*fields[f])[m] = b().read32(at + 20 * f + 4 * m);
    return l;
  }

  // Marks a block late-developed bad in the RAM table only (two bits a block, 01).
  void markLateBadInRam(uint32_t block) {
    const uint32_t byte = b().sym("g_Bbt") + block / 4;
    uint8_t v;
    b().readBytes(byte, &v, 1);
    v = static_cast<uint8_t>(v | (1u << (2 * (block % 4))));
    b().writeBytes(byte, &v, 1);
  }

  // The partition-table calls, with the records in scratch RAM. The writer
  // repairs the caller's table in place: *t is what the firmware left in it.
  int setPartTable(SIVO_NAND_PART_TABLE_s* t) {
    const uint32_t at = b().putBytes(bytesOf(*t), 32);
    const int r = callInt("SivoNonOS_NandSetPartTable", {at});
    b().readBytes(at, t, sizeof *t);
    return r;
  }
  int getPartTable(SIVO_NAND_PART_TABLE_s* t) {
    const uint32_t at = b().alloc(sizeof *t, 32);
    const int r = callInt("SivoNonOS_NandGetPartTable", {at});
    b().readBytes(at, t, sizeof *t);
    return r;
  }
  int getMeta(SIVO_NAND_PART_META_s* m) {
    const uint32_t at = b().alloc(sizeof *m, 32);
    const int r = callInt("SivoNonOS_NandGetMeta", {at});
    b().readBytes(at, m, sizeof *m);
    return r;
  }

  template <typename T> static std::vector<uint8_t> bytesOf(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(p, p + sizeof v);
  }
};

}  // namespace fwtest
