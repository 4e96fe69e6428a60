// One GPIO pin group: 32 pins, each with a level, a direction and a mask bit,
// and an interrupt status. Set-up registers read back what was written.
//
// Interrupts: a test raises pins' raw status with raise(); IntStatus reads
// the raw status through IntEnable; a 1 written to IntClear drops a pin's
// raw status. IntClear itself reads 0, so a read-modify-write of it clears
// only the bits written. The raw status is the IntStatusRaw word, read only
// for software.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "regfile.h"

namespace board {

class Gpio : public RegisterFile {
 public:
  static constexpr std::array<uint32_t, 4> kBases = {0xe8009000, 0xe800a000, 0xe800e000, 0xe8010000};

  // Register offsets.
  static constexpr uint32_t kPinLevel = 0x00, kPinDirection = 0x04, kIntType = 0x08,
                            kIntDualEdge = 0x0c, kIntPolarity = 0x10, kIntEnable = 0x14,
                            kReserved = 0x18, kIntStatusRaw = 0x1c, kIntStatus = 0x20,
                            kIntClear = 0x24, kPinMask = 0x28, kEnable = 0x2c;

  explicit Gpio(unsigned group);

  uint32_t read(uint32_t offset) override;
  void write(uint32_t offset, uint32_t value) override;

  unsigned group() const { return group_; }
  uint32_t level() const { return peek(kPinLevel); }
  uint32_t direction() const { return peek(kPinDirection); }
  uint32_t mask() const { return peek(kPinMask); }
  uint32_t enable() const { return peek(kEnable); }
  uint32_t reserved() const { return peek(kReserved); }
  uint32_t rawStatus() const { return peek(kIntStatusRaw); }

  // Pins whose interrupt condition has occurred.
  void raise(uint32_t pins) { poke(kIntStatusRaw, rawStatus() | pins); }

 private:
  unsigned group_;
};

}  // namespace board
