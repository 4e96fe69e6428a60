// A firmware board with handles on the clock block model and on the
// firmware's clock-domain record, for the PLL suites.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "SivoPll.h"
#include "fw_fixture.h"
#include "fw_layout.h"
#include "rct.h"

namespace plltest {

using Rct = board::ClockResetBlock;

// One PLL index serves both sides: tests pass the same number to firmware calls and to
// Rct::regs(). If these values drifted apart, a test would compare the wrong PLL's registers.
static_assert(int{Rct::kVoutLcd} == SIVO_PLL_VOUT_LCD && int{Rct::kCore} == SIVO_PLL_CORE &&
                  int{Rct::kHdmi} == SIVO_PLL_HDMI && int{Rct::kCortex} == SIVO_PLL_CORTEX &&
                  int{Rct::kEnet} == SIVO_PLL_ENET && int{Rct::kNumPlls} == SIVO_NUM_PLL,
              "the model and the firmware number the PLLs alike");

using namespace fwlayout;

constexpr uint32_t kRef = Rct::kCrystalHz;  // the board's reference clock

// Control word fields.
constexpr uint32_t kWe = 1u << 0, kBypass = 1u << 2, kFrac = 1u << 3, kReset = 1u << 4, kPd = 1u << 5,
                   kLock = 1u << 20;
// Nothing is masked, so int_prog must fit seven bits and sout and sdiv four each, or they spill
// into neighbouring fields. ctrlWord(32, 2, 0, kLock) gives 0x20120000.
constexpr uint32_t ctrlWord(uint32_t int_prog, uint32_t sout, uint32_t sdiv = 0, uint32_t flags = 0) {
  return (int_prog << 24) | (sout << 16) | (sdiv << 12) | flags;
}
// The field holds the multiplier less one: 17 stands for 18 * 24 MHz = 432 MHz.
inline uint32_t intProg(uint32_t ctrl) { return (ctrl >> 24) & 0x7f; }
// Also stored less one, so 2 divides the VCO by three.
inline uint32_t sout(uint32_t ctrl) { return (ctrl >> 16) & 0xf; }
inline uint32_t sdiv(uint32_t ctrl) { return (ctrl >> 12) & 0xf; }
// Bit 0 stays clear because the update sequence raises and lowers it around this word; a divider
// value of 10 gives 0xa0.
constexpr uint32_t scalerWord(uint32_t div_value) { return div_value << 4; }

class PllTest : public fwtest::FirmwareTest {
 protected:
  Rct& rct() { return *b().device<Rct>(); }
  const Rct::PllRegs& regs(int pll) { return Rct::regs(pll); }
  uint32_t reg(uint32_t offset) { return rct().peek(offset); }

  // SivoClkDomainCtrl in RAM.
  uint32_t field(size_t offset) { return b().read32(b().sym("SivoClkDomainCtrl") + static_cast<uint32_t>(offset)); }
  void setField(size_t offset, uint32_t v) {
    b().write32(b().sym("SivoClkDomainCtrl") + static_cast<uint32_t>(offset), v);
  }
  uint32_t clkRef() { return field(offsetof(SIVO_CLK_DOMAIN_CTRL_s, ClkRefFreq)); }
  // The index is scaled by four bytes per entry and not range-checked, so p must be a valid PLL
  // number.
  uint32_t ref(int p) { return field(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllRefFreq) + 4 * p); }
  uint32_t out(int p) { return field(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllOutClkFreq) + 4 * p); }
  // The record holds the float's bit pattern, so the word is copied bytewise instead of converted
  // as a number.
  float vco(int p) {
    const uint32_t w = field(offsetof(SIVO_CLK_DOMAIN_CTRL_s, fPllVcoFreq) + 4 * p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  void setRef(int p, uint32_t v) { setField(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllRefFreq) + 4 * p, v); }
  void setOut(int p, uint32_t v) { setField(offsetof(SIVO_CLK_DOMAIN_CTRL_s, PllOutClkFreq) + 4 * p, v); }
  void setVco(int p, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    setField(offsetof(SIVO_CLK_DOMAIN_CTRL_s, fPllVcoFreq) + 4 * p, w);
  }

  void pllInit(uint32_t ref = kRef, uint32_t ext_config = 0) {
    EXPECT_EQ(call("SivoRTSL_PllInit", {ref, ext_config}), 0u);
  }
  // The return register is reinterpreted as signed, which turns 0xffffffff into the -1 of a
  // refused request.
  int32_t setFreq(int pll, uint32_t hz) {
    return static_cast<int32_t>(call("SivoRTSL_PllSetFreq", {static_cast<uint32_t>(pll), hz}));
  }

  // Register writes to the clock block since the log was last cleared.
  std::vector<board::MmioAccess> rctWrites() {
    std::vector<board::MmioAccess> w;
    // Needs logging switched on beforehand; reads and other peripherals' writes are dropped, and
    // log order is kept.
    for (const auto& a : b().mmioLog())
      if (a.write && a.addr >= Rct::kBase && a.addr < Rct::kBase + Rct::kSize) w.push_back(a);
    return w;
  }
};

}  // namespace plltest
