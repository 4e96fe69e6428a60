#include "gpio.h"

namespace board {

Gpio::Gpio(unsigned group) : Device("gpio" + std::to_string(group), kBases.at(group), 0x1000), group_(group) {}

void Gpio::reset() { state_ = State{}; }

uint32_t Gpio::read(uint32_t offset) {
  switch (offset) {
    case kIntStatusRaw: return state_.raw;
    case kIntStatus: return state_.raw & state_.regs[kIntEnable / 4];
    case kIntClear: return 0;  // write-only
    default: return offset / 4 < state_.regs.size() ? state_.regs[offset / 4] : 0;
  }
}

void Gpio::write(uint32_t offset, uint32_t value) {
  switch (offset) {
    case kIntStatusRaw:
    case kIntStatus:
      break;  // read-only
    case kIntClear:
      state_.raw &= ~value;
      break;
    default:
      if (offset / 4 < state_.regs.size()) state_.regs[offset / 4] = value;
      break;
  }
}

}  // namespace board
