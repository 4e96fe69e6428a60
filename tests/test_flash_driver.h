// Shared by the flash driver suites: helpers that set the device up, stand in
// for the flash blocks and read the MMIO log. Addresses and record offsets
// come from fw_layout.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "fw_fixture.h"
#include "fw_layout.h"
#include "regfile.h"

namespace flashtest {

using namespace fwlayout;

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
  b.addDevice(std::make_unique<board::RegisterFile>("fio", kFio, FlashIo::kSize));
  b.addDevice(std::make_unique<board::RegisterFile>("nand", kNand, NandCtrl::kSize));
  b.addDevice(std::make_unique<board::RegisterFile>("fdma", kFdma));
  b.addDevice(std::make_unique<board::RegisterFile>(
      "i2s", kI2s, 0x1000, std::map<uint32_t, uint32_t>{{I2s::kBitmuxMode24, I2s::kModeReset}}));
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
  void setCorePll(uint32_t hz) { b.write32(b.sym("SivoClkDomainCtrl") + kCorePllOut, hz); }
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
