/*
 * Keeps each PLL's register words in the register store and, beside them, the setting the PLL runs
 * at, from which its frequency is computed. A write reaches the store first; a rising bit 0 on a
 * control or scaler register then copies that word into the running setting and appends it to the
 * latch log. Direct setting and reset change store and running setting together and log nothing.
 * The frequency calculation therefore reads two sources: the stored control word for power-down,
 * reset and bypass, the running setting for the rest.
 */
#include "rct.h"

namespace board {

namespace {

constexpr uint32_t N = ClockResetBlock::kNone;

// Control register fields.
constexpr uint32_t kCtrlWriteEnable = 1u << 0;
constexpr uint32_t kCtrlBypass = 1u << 2;
constexpr uint32_t kCtrlFractional = 1u << 3;
constexpr uint32_t kCtrlReset = 1u << 4;
constexpr uint32_t kCtrlPowerDown = 1u << 5;
constexpr uint32_t kScalerWriteEnable = 1u << 0;

uint32_t field(uint32_t word, unsigned shift, unsigned bits) { return (word >> shift) & ((1u << bits) - 1); }

// Indexed by the Pll enum, so the rows must keep its order, as must the reset values below.
constexpr ClockResetBlock::PllRegs kPllRegs[ClockResetBlock::kNumPlls] = {
    {"vout_lcd", 0x0c0, 0x13c, 0x140, 0x0c4, 0x0c8, 0x0cc},
    {"sd", 0x4ac, 0x4b4, 0x4b8, 0x4b0, N, N},
    {"sensor", 0x024, 0x11c, 0x120, 0x028, 0x04c, 0x030},
    {"idsp", 0x0e4, 0x108, 0x10c, 0x0e8, N, 0x1f4},
    {"ddrio", 0x0dc, 0x110, 0x114, 0x0e0, N, N},
    {"core", 0x000, 0x100, 0x104, 0x004, N, N},
    {"audio", 0x054, 0x124, 0x12c, 0x058, 0x060, 0x05c},
    {"hdmi", 0x164, 0x150, 0x154, 0x168, 0x170, N},
    {"cortex", 0x264, 0x26c, 0x270, 0x268, N, N},
    {"enet", 0x520, 0x528, 0x52c, 0x524, N, 0x534},
};

// What the boot ROM leaves: the processor, core, DDR, IDSP, SD and Ethernet
// PLLs running in integer mode (Cortex 408 MHz, core PLL 288 MHz, DDR 528 MHz,
// IDSP 192 MHz, SD 99 MHz, Ethernet 100 MHz), the video, sensor and audio
// PLLs powered down. Scalers divide by one.
constexpr uint32_t kPd = kCtrlPowerDown;
// Fields hold one less than they mean: SD's 0x20070000 gives 24 MHz * 33 / 8 = 99 MHz.
constexpr ClockResetBlock::PllResetValues kResetValues[ClockResetBlock::kNumPlls] = {
    {kPd, 0x3f710000, 0x00068300, 0, 0, 0},
    {0x20070000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 32, Sout 7
    {kPd, 0x3f770000, 0x00068300, 0, 0, 0},
    {0x0f010000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 15, Sout 1
    {0x15000000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 21
    {0x0b000000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 11
    {kPd, 0x3f770000, 0x00068300, 0, 0, 0},
    {kPd, 0x3f710000, 0x00068300, 0, 0, 0},
    {0x10000000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 16
    {0x18050000, 0x3f770000, 0x00068300, 0, 0, 0},  // IntProg 24, Sout 5
};

}  // namespace

const ClockResetBlock::PllRegs& ClockResetBlock::regs(int pll) { return kPllRegs[pll]; }

const ClockResetBlock::PllResetValues& ClockResetBlock::resetValues(int pll) { return kResetValues[pll]; }

// The base constructor's own reset() call cannot reach this class's override, so the PLL values
// are loaded here.
ClockResetBlock::ClockResetBlock() : RegisterFile("rct", kBase, kSize) { reset(); }

void ClockResetBlock::reset() {
  // Must come first: it clears the whole store, including any PLL words already poked.
  RegisterFile::reset();
  latches_.clear();
  for (int p = 0; p < kNumPlls; ++p) {
    const PllRegs& r = kPllRegs[p];
    const PllResetValues& v = kResetValues[p];
    poke(r.ctrl2, v.ctrl2);
    poke(r.ctrl3, v.ctrl3);
    setPll(p, v.ctrl, v.fraction, v.prescaler, v.postscaler);
  }
}

void ClockResetBlock::setPll(int pll, uint32_t ctrl, uint32_t fraction, uint32_t prescaler,
                             uint32_t postscaler) {
  const PllRegs& r = kPllRegs[pll];
  Running& run = running_[pll];
  poke(r.ctrl, ctrl);
  poke(r.fraction, fraction);
  run.ctrl = ctrl;
  run.fraction = fraction;
  run.prescaler = run.postscaler = 0;
  // A scaler the PLL lacks stays 0 in the running setting, and no register word is touched.
  if (r.prescaler != kNone) { poke(r.prescaler, prescaler); run.prescaler = prescaler; }
  if (r.postscaler != kNone) { poke(r.postscaler, postscaler); run.postscaler = postscaler; }
}

void ClockResetBlock::write(uint32_t offset, uint32_t value) {
  // Read before the poke, or the rising edge would be lost. Writing 1 over 1 is no pulse; firmware
  // has to write bit 0 as 0 before it can latch again.
  const uint32_t before = peek(offset);
  poke(offset, value);
  const bool pulse = (before & 1u) == 0 && (value & 1u) != 0;

  if (offset == kSoftReset1) {
    // Reset lines follow the level, not a pulse, so each write passes the current state on to
    // every wired block.
    for (const ResetLine& line : reset_lines_) line.block->holdInReset((value & line.bits) != 0);
    return;
  }
  if (!pulse) return;
  for (int p = 0; p < kNumPlls; ++p) {
    const PllRegs& r = kPllRegs[p];
    Running& run = running_[p];
    if (offset == r.ctrl && (value & kCtrlWriteEnable)) {
      run.ctrl = value;
      // The fraction comes from the store, so it must be written before the control pulse; a later
      // fraction write waits for the next one.
      run.fraction = peek(r.fraction);
      latches_.push_back({p, Latch::kCtrl, value, run.fraction});
    } else if (offset == r.prescaler && (value & kScalerWriteEnable)) {
      run.prescaler = value;
      latches_.push_back({p, Latch::kPrescaler, value, 0});
    } else if (offset == r.postscaler && (value & kScalerWriteEnable)) {
      run.postscaler = value;
      latches_.push_back({p, Latch::kPostscaler, value, 0});
    }
  }
}

double ClockResetBlock::decode(int pll, bool with_output_dividers) const {
  const PllRegs& r = kPllRegs[pll];
  const uint32_t live = peek(r.ctrl);
  // Tested before bypass, so a PLL that is powered down or in reset gives 0 even with bypass set.
  if (live & (kCtrlPowerDown | kCtrlReset)) return 0.0;
  if (live & kCtrlBypass) return static_cast<double>(kCrystalHz);

  const Running& run = running_[pll];
  const uint32_t sdiv = field(run.ctrl, 12, 4) + 1;
  const uint32_t sout = field(run.ctrl, 16, 4) + 1;
  const uint32_t intprog = field(run.ctrl, 24, 7) + 1;
  // The fraction is signed: 0x80000000 means -0.5, so an intprog of 12 then multiplies by 11.5.
  const int64_t fraction = (run.ctrl & kCtrlFractional) ? static_cast<int32_t>(run.fraction) : 0;
  const uint32_t pre = r.prescaler == kNone ? 1 : field(run.prescaler, 4, 4) + 1;
  const uint32_t post = r.postscaler == kNone ? 1 : field(run.postscaler, 4, 4) + 1;

  // f = crystal * sdiv * (intprog + fraction / 2^32) / pre [/ (sout * post)],
  // kept as one exact fraction of integers until the final division.
  const __int128 multiplier_q32 = (static_cast<__int128>(intprog) << 32) + fraction;
  // Can need about 68 bits (24000000 * 16 * 128 * 2^32), hence the 128-bit arithmetic. The 2^32
  // scale cancels against the denominator's.
  const __int128 numerator = static_cast<__int128>(kCrystalHz) * sdiv * multiplier_q32;
  __int128 denominator = static_cast<__int128>(pre) << 32;
  if (with_output_dividers) denominator *= static_cast<__int128>(sout) * post;
  // Whole hertz are split off first, so only the remainder below 1 Hz goes through a rounded
  // division.
  const __int128 whole = numerator / denominator;
  const __int128 rest = numerator % denominator;
  return static_cast<double>(whole) +
         static_cast<double>(static_cast<long double>(rest) / static_cast<long double>(denominator));
}

double ClockResetBlock::pllOutputHz(int pll) const { return decode(pll, true); }

double ClockResetBlock::pllVcoHz(int pll) const { return decode(pll, false); }

}  // namespace board
