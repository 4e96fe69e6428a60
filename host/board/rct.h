// The clock, reset and PLL block at 0xec170000.
//
// A register file: every word reads back what was last written. On top of it:
// - the ten PLLs. A PLL runs at the setting its control register's
//   write-enable pulse (bit 0 rising) latched: multiplier, reference
//   multiplier, output divider, fractional mode and the fraction register as
//   it stood at the pulse. A pre- or post-scaler takes its divider on its own
//   write-enable pulse. PowerDown, ForcePllReset and Bypass act at once on
//   every control write (they are level controls, not part of the setting).
//   pllOutputHz() decodes the running setting into the output frequency.
// - the soft-reset register 0x74: its bits are reset lines, each wired to
//   the blocks it holds where the board is assembled (FlashReset and
//   FioReset1 to the three flash blocks).
// External PLL references (the VIN and audio sources) are not modelled:
// every PLL runs from the 24 MHz crystal.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "regfile.h"

namespace board {

class ClockResetBlock : public RegisterFile {
 public:
  static constexpr uint32_t kBase = 0xec170000;
  static constexpr uint32_t kSize = 0x1000;
  static constexpr uint32_t kSoftReset1 = 0x74;
  // SoftReset1 bits.
  static constexpr uint32_t kFlashReset = 1u << 0, kCfReset = 1u << 1, kFioReset1 = 1u << 3;
  static constexpr uint64_t kCrystalHz = 24000000;
  static constexpr uint32_t kNone = 0xffffffff;  // a register the PLL does not have

  enum Pll : int { kVoutLcd, kSd, kSensor, kIdsp, kDdrio, kCore, kAudio, kHdmi, kCortex, kEnet,
                   kNumPlls };

  struct PllRegs {
    const char* name;
    uint32_t ctrl, ctrl2, ctrl3, fraction, prescaler, postscaler;  // offsets, or kNone
  };
  static const PllRegs& regs(int pll);

  // Power-on words of one PLL's registers (the setting the boot ROM left).
  struct PllResetValues { uint32_t ctrl, ctrl2, ctrl3, fraction, prescaler, postscaler; };
  static const PllResetValues& resetValues(int pll);

  // The setting a PLL runs at.
  struct Running {
    uint32_t ctrl = 0;        // control word at the last write-enable pulse
    uint32_t fraction = 0;    // fraction register at that pulse
    uint32_t prescaler = 0;   // scaler words at their last pulses
    uint32_t postscaler = 0;
  };

  // One write-enable pulse.
  struct Latch {
    enum Kind { kCtrl, kPrescaler, kPostscaler };
    int pll;
    Kind kind;
    uint32_t value;     // the register word written with the pulse
    uint32_t fraction;  // kCtrl: the fraction register at the pulse
  };

  ClockResetBlock();

  void write(uint32_t offset, uint32_t value) override;
  void reset() override;

  // A reset line: the block is held in reset while any of bits is set in
  // SoftReset1.
  void wireResetLine(uint32_t bits, Device* block) { reset_lines_.push_back({bits, block}); }

  // Puts a PLL into a setting as if the firmware had programmed and latched
  // it: registers and running setting alike (missing scalers are ignored).
  void setPll(int pll, uint32_t ctrl, uint32_t fraction = 0, uint32_t prescaler = 0,
              uint32_t postscaler = 0);

  const Running& running(int pll) const { return running_[pll]; }
  // Output and VCO (ahead of the output and post dividers) of a PLL as the
  // hardware runs it; 0 while powered down or held in reset, the crystal in
  // bypass.
  double pllOutputHz(int pll) const;
  double pllVcoHz(int pll) const;

  const std::vector<Latch>& latchLog() const { return latches_; }
  void clearLatchLog() { latches_.clear(); }

 private:
  // The running setting's frequency, computed exactly: the crystal times the
  // reference multiplier times the (fractional) multiplier over the
  // pre-scaler, and over the output divider and post-scaler when asked.
  double decode(int pll, bool with_output_dividers) const;

  struct ResetLine {
    uint32_t bits;
    Device* block;
  };

  std::vector<ResetLine> reset_lines_;
  std::array<Running, kNumPlls> running_{};
  std::vector<Latch> latches_;
};

}  // namespace board
