// Shared by the flash driver suites: register addresses of the flash path,
// the firmware's record layouts (ARM, 32-bit pointers), and helpers that set
// the device up and read the MMIO log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "fw_fixture.h"
#include "regfile.h"

namespace flashtest {

// ---- registers ----
constexpr uint32_t kFio = 0xe0001000, kNand = 0xe0001100, kFdma = 0xe0012000;
constexpr uint32_t kI2s = 0xe001a000, kRct = 0xec170000;

constexpr uint32_t kFioCtrl = kFio + 0x00, kFioDmaCtrl = kFio + 0x80, kFioDmaAddr = kFio + 0x84,
                   kFioDmaStatus = kFio + 0x8c, kFioDsmCtrl = kFio + 0xa0, kFioEccRpt = kFio + 0xa4;
constexpr uint32_t kNandCtrl = kNand + 0x20, kNandCmd = kNand + 0x24, kNandTiming0 = kNand + 0x28,
                   kNandStatus = kNand + 0x40, kNandId = kNand + 0x44, kNandInt = kNand + 0x50,
                   kNandExtCtrl = kNand + 0x5c, kNandId5 = kNand + 0x60;
constexpr uint32_t kFdmaSpareStatus = kFdma + 0x20c, kFdmaSpareDesc = kFdma + 0x280,
                   kFdmaMainCtrl = kFdma + 0x300, kFdmaMainStatus = kFdma + 0x30c,
                   kFdmaMainDesc = kFdma + 0x380, kFdmaDsmCtrl = kFdma + 0x3a0,
                   kFdmaIrqStatus = kFdma + 0x3f0;
constexpr uint32_t kI2sMode = kI2s + 0x50, kSoftReset1 = kRct + 0x74;
constexpr uint32_t kFifo = 0xe0000000;

// ---- firmware records (offsets fixed by static_asserts in the firmware headers) ----
// g_SivoRTSL_FioCtrl: FlagID, NandHost (from 8), FlashTx (from 472).
constexpr uint32_t kHostInFioCtrl = 8, kTxInFioCtrl = 472;
// SIVO_NAND_DEV_s
constexpr uint32_t kDevInfo = 0, kDevCtrl = 4, kDevId = 8, kDevName = 12, kDevPresent = 140,
                   kDevFormat = 144, kDevDsmDWAddr = 160, kDevLogic = 168, kDevTiming = 416,
                   kDevEccBits = 440;
// DevLogicInfo fields, in order, 16 bits each.
enum LogicField { kCap, kPlaneMap, kIntlve, kMainSize, kSpareSize, kPageSize, kSectorSize,
                  kPagesPerBlock, kSectorsPerPage, kSectorsPerBlock, kBlocksPerPlane,
                  kTotalBlocks, kTotalPlanes, kTotalZones, kLogicFields };
// SIVO_NAND_HOST_s after the device.
constexpr uint32_t kHostDWriteMain = 452, kHostDWriteSpare = 456;
// SIVO_FLASH_TX_s
constexpr uint32_t kTxFlashType = 0, kTxCmd = 4, kTxHost = 8, kTxDev = 12, kTxBank = 16,
                   kTxAddrHi = 20, kTxAddr = 24, kTxDest = 28, kTxMain = 32, kTxSpare = 36,
                   kTxMainLen = 40, kTxSpareLen = 44, kTxArea = 48, kTxDescXferId = 52,
                   kTxEccRpt = 56, kTxFioDmaStatus = 60;
// SIVO_NAND_DEV_INFO_s: 52 bytes.
constexpr uint32_t kInfoBytes = 52, kInfoChipSize = 4, kInfoPageSize = 6, kInfoSpareSize = 8,
                   kInfoIdCycles = 20, kInfoEccBits = 21, kInfoTimings = 28;
// Timing bytes in record order.
enum Timing { tCLS, tALS, tCS, tDS, tCLH, tALH, tCH, tDH, tWP, tWH, tWB, tRR, tRP, tREH, tRB,
              tCEH, tREA, tCLR, tWHR, tIR, tWW, tRHZ, tAR };
// SivoClkDomainCtrl.PllOutClkFreq[SIVO_PLL_CORE]
constexpr uint32_t kCorePllOutOffset = 44 + 4 * 5;

constexpr uint32_t kFioBufSpare = 0x20000;
constexpr uint32_t kBranchToSelf = 0xeafffffe;  // "b ." in ARM state
constexpr uint32_t kCorePll216 = 432000000;     // core clock 216 MHz, NAND clock 216 MHz

// Reads a register through whatever block answers at the address.
inline uint32_t reg(board::Board& b, uint32_t addr) { return b.readRegister(addr); }
inline void setReg(board::Board& b, uint32_t addr, uint32_t v) { b.writeRegister(addr, v); }

struct Write {
  uint32_t addr, value;
  bool operator==(const Write& o) const { return addr == o.addr && value == o.value; }
};
inline std::ostream& operator<<(std::ostream& os, const Write& w) {
  char text[40];
  std::snprintf(text, sizeof text, "[0x%08x <- 0x%08x]", w.addr, w.value);
  return os << text;
}

// The register writes of the MMIO log, in order.
inline std::vector<Write> writes(const board::Board& b) {
  std::vector<Write> out;
  for (const auto& a : b.mmioLog())
    if (a.write) out.push_back({a.addr, a.value});
  return out;
}

// Writes to one register, in order.
inline std::vector<uint32_t> writesTo(const board::Board& b, uint32_t addr) {
  std::vector<uint32_t> out;
  for (const auto& a : b.mmioLog())
    if (a.write && a.addr == addr) out.push_back(a.value);
  return out;
}

// Replaces the flash path's blocks (and the clock block, whose soft-reset
// register would otherwise reach models that are gone) by plain register
// files: every register reads back what was last written.
inline void installStandIns(board::Board& b) {
  b.addDevice(std::make_unique<board::RegisterFile>("rct", kRct));
  b.addDevice(std::make_unique<board::RegisterFile>("fio", kFio, 0x100));
  b.addDevice(std::make_unique<board::RegisterFile>("nand", kNand, 0xf00));
  b.addDevice(std::make_unique<board::RegisterFile>("fdma", kFdma));
  b.addDevice(std::make_unique<board::RegisterFile>("i2s", kI2s, 0x1000,
                                                    std::map<uint32_t, uint32_t>{{0x50, 0xA}}));
}

// Addresses of the firmware's flash driver state.
struct Fw {
  explicit Fw(board::Board& b)
      : b(b),
        fioCtrl(b.sym("g_SivoRTSL_FioCtrl")),
        host(fioCtrl + kHostInFioCtrl),
        dev(host),
        tx(fioCtrl + kTxInFioCtrl),
        fioBuf(b.sym("g_FioBuf")),
        devInfo(b.sym("SivoNAND_DevInfo")) {}

  uint16_t logic(LogicField f) const {
    uint16_t v;
    b.readBytes(dev + kDevLogic + 2 * f, &v, 2);
    return v;
  }
  uint32_t txWord(uint32_t off) const { return b.read32(tx + off); }
  void setCorePll(uint32_t hz) { b.write32(b.sym("SivoClkDomainCtrl") + kCorePllOutOffset, hz); }
  std::vector<uint8_t> linkedRecord() const { return b.bytes(devInfo, kInfoBytes); }

  board::Board& b;
  uint32_t fioCtrl, host, dev, tx, fioBuf, devInfo;
};

// Device set-up and controller set-up of the linked record at a 216 MHz NAND
// clock, as the bring-up does it.
inline void setUpLinkedDevice(board::Board& b) {
  Fw fw(b);
  fw.setCorePll(kCorePll216);
  const board::Board::Call set = b.call("SivoRTSL_NandSetDevInfo", {fw.dev, fw.devInfo});
  ASSERT_TRUE(set.ok()) << set.run.describe();
  ASSERT_EQ(set.r0, 0u);
  const board::Board::Call init = b.call("SivoRTSL_NandInit", {fw.host, fw.dev});
  ASSERT_TRUE(init.ok()) << init.run.describe();
  ASSERT_EQ(init.r0, 0u);
}

}  // namespace flashtest
